#pragma once

#include <functional>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "web/collaboration/collab_urls.h"

namespace gui {

class IWidgetPage;
struct CollabServices;

// The collaboration page's queries ("eventType"), shared by the side panel
// and the tab: unread counts and message alerts, meeting and clip pages in
// the desktop's browser, conference calls, the meeting dialog, the
// clipboard. What differs between the two comes in as hooks. A required
// member that is missing or does not convert answers 1 "Got json parse
// exception for doc". GUI thread.
class CollabPageQueries {
 public:
  struct Hooks {
    // The page's view is the one the user looks at (the panel shown, the
    // tab selected).
    std::function<bool()> isViewShown;
    // New unread counts (the chat count -1 when the page sent none).
    std::function<void(int feeds, int chats)> countsReported;
    std::function<void()> invalidToken;
    // The panel's own: the liveness answer and the page's log lines.
    std::function<void(const std::wstring& status)> statusReported;
    std::function<mdl::JavascriptQueryResult(const boost::property_tree::wptree&)> log;
  };

  CollabPageQueries(IWidgetPage& page, const CollabServices& services, const CollabUrls& urls,
                    CollabUrls::Flavour flavour, Hooks hooks);

  mdl::JavascriptQueryResult Handle(const boost::property_tree::wptree& query);

  // The page's last reports.
  int UnreadFeeds() const { return unreadFeeds_; }
  int UnreadChats() const { return unreadChats_; }

  // The result the meeting and clip pages are built from.
  std::function<mdl::moxtra::IMoxtra::Result()> result;

 private:
  bool Dispatch(const std::wstring& type, const boost::property_tree::wptree& query,
                mdl::JavascriptQueryResult& answer);
  void ReceiveFeed(const boost::property_tree::wptree& query);
  void Open(const std::wstring& base, const std::wstring& page, const std::wstring& extra);

  IWidgetPage& page_;
  const CollabServices& services_;
  const CollabUrls& urls_;
  const CollabUrls::Flavour flavour_;
  Hooks hooks_;
  int unreadFeeds_ = 0;
  int unreadChats_ = 0;
};

}  // namespace gui
