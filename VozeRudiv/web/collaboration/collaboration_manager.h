#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/moxtra/imoxtra.h"
#include "web/collaboration/collab_page_queries.h"
#include "web/collaboration/collab_urls.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

class CollaborationDownloadNotifier;
class IWidgetPage;
struct CollabServices;

// The collaboration tab's page: the waiting page while the shared access
// fetches credentials and a token, then the page with them; restarts every
// 10 s while no good result comes; at 90 % of the token's life it waits
// for the user to leave the tab (an hour at most) and fetches again; and it
// answers the page's queries. GUI thread.
class CollaborationManager : private boost::noncopyable {
 public:
  static constexpr unsigned kRetryMs = 10000;
  static constexpr unsigned kRefreshGraceMs = 3600000;

  // isTabSelected: the tab is the selected one of its tab control.
  CollaborationManager(IWidgetPage& page, const CollabServices& services, std::wstring pageName,
                       std::function<bool()> isTabSelected,
                       boost::shared_ptr<CollaborationDownloadNotifier> notifier);
  virtual ~CollaborationManager();

  virtual void Start();
  virtual void Stop();
  virtual void ShowMessage(const std::wstring& message);
  mdl::JavascriptQueryResult OnJavascriptQuery(const boost::property_tree::wptree& query);
  void OnTabPageActivated(bool activated);

  bool IsRetryPending() const { return retryTimer_ != nullptr; }
  bool IsRefreshPending() const { return refreshPending_; }
  const CollabUrls& Urls() const { return urls_; }

 private:
  void OnMoxtraCredsFetchCompleted(const mdl::moxtra::IMoxtra::Result& result);
  void OnTokenFetchRetryTimerFired();
  void OnTokenRefreshTimerFired();
  void Fetch();
  void ArmRetry();

  IWidgetPage& page_;
  const CollabServices& services_;
  const std::wstring pageName_;
  std::function<bool()> isTabSelected_;
  boost::shared_ptr<CollaborationDownloadNotifier> notifier_;
  CollabUrls urls_;
  CollabPageQueries queries_;
  boost::signals2::scoped_connection resultConnection_;
  std::unique_ptr<mdl::IOneShotTimer> refreshTimer_;
  std::unique_ptr<mdl::IOneShotTimer> retryTimer_;
  bool refreshPending_ = false;
  bool asked_ = false;
  bool showingPage_ = false;
  mdl::moxtra::IMoxtra::Result lastResult_;
};

// The manager of the collaboration tab's rooms page.
class RudoveManager : public CollaborationManager {
 public:
  RudoveManager(IWidgetPage& page, const CollabServices& services, std::function<bool()> isTabSelected,
                boost::shared_ptr<CollaborationDownloadNotifier> notifier);
};

}  // namespace gui
