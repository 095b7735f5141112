#include "web/collaboration/rudove_widget_panel.h"

#include <map>

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/webquery/log_handler.h"
#include "web/collaboration/collaboration_download_notifier.h"
#include "web/collaboration/web_widget_view.h"

namespace gui {

namespace {
brisol::LogChannel s_rudovePanelLog(L"rudove");

std::wstring WaitingMessage() {
  return wxGetTranslation(L"Requesting session credentials, please wait...").ToStdWstring();
}
}  // namespace

RudoveWidgetPanel::RudoveWidgetPanel(wxWindow* parent, const CollabServices& services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "rudove-widget"),
      services_(services),
      logHandler_(std::make_unique<mdl::LogHandler>()) {
  view_ = new WebWidgetView(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
  loader_ = std::make_unique<RudoveLoader>(*view_, services_);
  CollabPageQueries::Hooks hooks;
  hooks.isViewShown = [this] { return IsShownOnScreen(); };
  hooks.countsReported = [this](int, int) { unreadCounts_(this); };
  hooks.invalidToken = [this] { DoInitiateRudoveLoad(true); };
  hooks.statusReported = [this](const std::wstring& status) {
    BLOG_INFO(s_rudovePanelLog) << L"The collaboration page's status: " << status;
    answerTimer_.reset();
    if (status != L"true") DoInitiateRudoveLoad(false);
  };
  hooks.log = [this](const boost::property_tree::wptree& query) { return logHandler_->handleRequest(query); };
  queries_ = std::make_unique<CollabPageQueries>(*view_, services_, loader_->Urls(), CollabUrls::Flavour::Panel,
                                                 std::move(hooks));
  queries_->result = [this] { return loader_->LastResult(); };
  DoInitiateRudoveLoad(false);
  loader_->ConnectOnRequiresReload([this](RudoveLoader&) { HandleRequiresReload(); });
  if (wxTheApp) wxTheApp->Bind(wxEVT_ACTIVATE_APP, &RudoveWidgetPanel::HandleActivateEvent, this);
  notifier_ = CollaborationDownloadNotifier::GetInstance();
  notificationConnection_ = mdl::NotificationCentre::Instance()->Connect(
      [this](const boost::shared_ptr<mdl::NotificationBase>& n) { HandleNotification(n); });
  view_->AddConsumer([this](const boost::property_tree::wptree& query) { return HandleJavascriptQuery(query); });
}

RudoveWidgetPanel::~RudoveWidgetPanel() {
  if (wxTheApp) wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &RudoveWidgetPanel::HandleActivateEvent, this);
  if (notifier_) notifier_->Clear();
  answerTimer_.reset();
  notificationConnection_.disconnect();
}

void RudoveWidgetPanel::DoInitiateRudoveLoad(bool keepPage) {
  BLOG_INFO(s_rudovePanelLog) << L"Initiating the collaboration page's load, keep page " << keepPage;
  loader_->LoadInitPage(WaitingMessage(), keepPage);
}

void RudoveWidgetPanel::RunScript(const std::wstring& script) { view_->RunScript(script); }

void RudoveWidgetPanel::LoadUrl(const std::wstring& url) { view_->LoadUrl(url); }

boost::signals2::connection RudoveWidgetPanel::ConnectOnUnreadCountsChanged(const UnreadSignal::slot_type& slot) {
  return unreadCounts_.connect(slot);
}

void RudoveWidgetPanel::CheckRudoveAlive() {
  BLOG_INFO(s_rudovePanelLog) << L"Checking that the collaboration page is alive";
  if (services_.timers) answerTimer_ = services_.timers->StartOneShot(kAnswerMs, [this] { OnAnswerTimeout(); });
  view_->RunScript(L"rudoveCheckStatus();");
}

void RudoveWidgetPanel::OnAnswerTimeout() {
  BLOG_WARNING(s_rudovePanelLog) << L"The collaboration page did not answer the liveness check";
  DoInitiateRudoveLoad(false);
}

bool RudoveWidgetPanel::Show(bool show) {
  BLOG_DEBUG(s_rudovePanelLog) << L"RudoveWidgetPanel::Show " << show;
  if (!show && loader_->NeedsReload()) DoInitiateRudoveLoad(false);
  return wxPanel::Show(show);
}

void RudoveWidgetPanel::HandleRequiresReload() {
  const bool active = services_.appActive ? services_.appActive() : (wxTheApp && wxTheApp->IsActive());
  BLOG_INFO(s_rudovePanelLog) << L"The collaboration token is due; program active " << active << L" shown "
                              << IsShown();
  if (active && IsShown()) return;
  DoInitiateRudoveLoad(false);
}

void RudoveWidgetPanel::HandleActivateEvent(wxActivateEvent& event) {
  BLOG_DEBUG(s_rudovePanelLog) << L"Program activation " << event.GetActive();
  if (!event.GetActive() && loader_->NeedsReload()) DoInitiateRudoveLoad(false);
  event.Skip();
}

void RudoveWidgetPanel::HandleNotification(const boost::shared_ptr<mdl::NotificationBase>& notification) {
  if (notification->GetName() != L"COLLAB_ACTIVATE_TAB") return;
  const boost::any payload = notification->GetData();
  const auto* map = boost::any_cast<std::map<std::wstring, std::wstring>>(&payload);
  if (!map) return;
  wxCommandEvent event(wxEVT_SHOW_STREAM, GetId());
  const auto binder = map->find(L"binderId");
  event.SetString(binder != map->end() ? binder->second : std::wstring());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

mdl::JavascriptQueryResult RudoveWidgetPanel::HandleJavascriptQuery(const boost::property_tree::wptree& query) {
  return queries_->Handle(query);
}

}  // namespace gui
