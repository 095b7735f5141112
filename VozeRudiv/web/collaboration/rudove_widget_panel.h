#pragma once

#include <memory>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/event.h>
#include <wx/panel.h>

#include "web/collaboration/collab_events.h"
#include "web/collaboration/collab_page_queries.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/rudove_loader.h"
#include "web/collaboration/widget_page.h"

class wxActivateEvent;

namespace mdl {
class IOneShotTimer;
class LogHandler;
class NotificationBase;
}  // namespace mdl

namespace gui {

class CollaborationDownloadNotifier;
class WebWidgetView;

// The collaboration service's page as a panel of the main window: its
// loader fetches credentials and loads the rooms page; the panel reloads it
// when the token is due (at once while the user is not looking, else when
// the panel is hidden or the program loses the focus), when the page
// reports a bad token or state, and when it does not answer a liveness
// check within 5 s. It keeps the unread counts the page reports and
// answers the page's queries. GUI thread.
class RudoveWidgetPanel : public wxPanel, public IWidgetPage {
 public:
  typedef boost::signals2::signal<void(RudoveWidgetPanel*)> UnreadSignal;
  static constexpr unsigned kAnswerMs = 5000;

  // The services must outlive the panel.
  RudoveWidgetPanel(wxWindow* parent, const CollabServices& services);
  ~RudoveWidgetPanel() override;

  void DoInitiateRudoveLoad(bool keepPage);
  RudoveLoader& GetRudoveLoader() { return *loader_; }
  void CheckRudoveAlive();
  bool Show(bool show = true) override;
  virtual boost::signals2::connection ConnectOnUnreadCountsChanged(const UnreadSignal::slot_type& slot);
  int GetUnreadChatCount() const { return queries_->UnreadChats(); }
  int GetUnreadFeedCount() const { return queries_->UnreadFeeds(); }
  // The page's own: what the main window runs in it.
  void LoadUrl(const std::wstring& url) override;
  void RunScript(const std::wstring& script) override;
  WebWidgetView& GetView() { return *view_; }
  bool IsAnswerPending() const { return answerTimer_ != nullptr; }

 private:
  mdl::JavascriptQueryResult HandleJavascriptQuery(const boost::property_tree::wptree& query);
  void HandleRequiresReload();
  void HandleActivateEvent(wxActivateEvent& event);
  void HandleNotification(const boost::shared_ptr<mdl::NotificationBase>& notification);
  void OnAnswerTimeout();

  const CollabServices& services_;
  WebWidgetView* view_ = nullptr;
  std::unique_ptr<mdl::LogHandler> logHandler_;
  std::unique_ptr<RudoveLoader> loader_;
  std::unique_ptr<CollabPageQueries> queries_;
  boost::shared_ptr<CollaborationDownloadNotifier> notifier_;
  boost::signals2::scoped_connection notificationConnection_;
  UnreadSignal unreadCounts_;
  std::unique_ptr<mdl::IOneShotTimer> answerTimer_;
};

}  // namespace gui
