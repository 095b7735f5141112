#include "web/collaboration/collaboration_manager.h"

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/collaboration_download_notifier.h"
#include "web/collaboration/rudove_loader.h"
#include "web/collaboration/widget_page.h"

namespace gui {

namespace {
brisol::LogChannel s_collaborationManagerLog(L"rudove");
}

CollaborationManager::CollaborationManager(IWidgetPage& page, const CollabServices& services, std::wstring pageName,
                                           std::function<bool()> isTabSelected,
                                           boost::shared_ptr<CollaborationDownloadNotifier> notifier)
    : page_(page),
      services_(services),
      pageName_(std::move(pageName)),
      isTabSelected_(std::move(isTabSelected)),
      notifier_(std::move(notifier)),
      urls_(services, CollabUrls::Flavour::Tab),
      queries_(page, services, urls_, CollabUrls::Flavour::Tab,
               CollabPageQueries::Hooks{[this] { return isTabSelected_ && isTabSelected_(); }, {},
                                        [this] {
                                          Stop();
                                          Start();
                                        },
                                        {}, {}}) {
  queries_.result = [this] { return lastResult_; };
}

CollaborationManager::~CollaborationManager() {
  if (notifier_) notifier_->Clear();
}

void CollaborationManager::Start() {
  BLOG_INFO(s_collaborationManagerLog) << L"CollaborationManager::Start " << pageName_;
  Fetch();
  ShowMessage(wxGetTranslation(L"Requesting session credentials, please wait...").ToStdWstring());
  ArmRetry();
}

void CollaborationManager::Stop() {
  BLOG_INFO(s_collaborationManagerLog) << L"CollaborationManager::Stop " << pageName_;
  retryTimer_.reset();
  resultConnection_.disconnect();
  if (notifier_) notifier_->Clear();
  refreshTimer_.reset();
  refreshPending_ = false;
  asked_ = false;
}

void CollaborationManager::Fetch() {
  const boost::shared_ptr<mdl::moxtra::IMoxtra> access = services_.moxtra ? services_.moxtra() : nullptr;
  if (!access) return;
  if (!resultConnection_.connected()) {
    resultConnection_ = access->ConnectResult(
        [this](const boost::shared_ptr<mdl::moxtra::IMoxtra>&, const mdl::moxtra::IMoxtra::Result& r) {
          OnMoxtraCredsFetchCompleted(r);
        });
  }
  asked_ = true;
  access->FetchAccessToken();
}

void CollaborationManager::ArmRetry() {
  if (services_.timers) retryTimer_ = services_.timers->StartOneShot(kRetryMs, [this] { OnTokenFetchRetryTimerFired(); });
}

void CollaborationManager::ShowMessage(const std::wstring& message) {
  showingPage_ = false;
  page_.LoadUrl(urls_.LoadingUrl(message));
}

void CollaborationManager::OnMoxtraCredsFetchCompleted(const mdl::moxtra::IMoxtra::Result& result) {
  const bool asked = asked_;
  asked_ = false;
  lastResult_ = result;
  if (IsGoodResult(result)) {
    retryTimer_.reset();
    if (services_.timers) {
      refreshTimer_ = services_.timers->StartOneShot(RudoveLoader::RefreshPeriodMs(result.token.lifetime),
                                                     [this] { OnTokenRefreshTimerFired(); });
    }
    // A fetch another component asked for does not take the page from a
    // user working in it.
    if (asked || !showingPage_ || !isTabSelected_ || !isTabSelected_()) {
      const std::wstring url = urls_.PageUrl(pageName_, result);
      BLOG_INFO(s_collaborationManagerLog) << L"Loading the collaboration tab " << WithoutQuery(url);
      page_.LoadUrl(url);
      showingPage_ = true;
    }
    return;
  }
  if (!asked && showingPage_) return;
  ShowMessage(wxGetTranslation(L"Something went wrong while fetching session credentials. Trying again...")
                  .ToStdWstring());
  ArmRetry();
}

void CollaborationManager::OnTokenFetchRetryTimerFired() {
  BLOG_INFO(s_collaborationManagerLog) << L"The collaboration tab's retry timer fired";
  Stop();
  Start();
}

void CollaborationManager::OnTokenRefreshTimerFired() {
  if (!refreshPending_) {
    refreshPending_ = true;
    if (services_.timers)
      refreshTimer_ = services_.timers->StartOneShot(kRefreshGraceMs, [this] { OnTokenRefreshTimerFired(); });
    return;
  }
  refreshPending_ = false;
  Fetch();
}

void CollaborationManager::OnTabPageActivated(bool activated) {
  if (activated) return;
  if (refreshPending_) {
    refreshTimer_.reset();
    refreshPending_ = false;
    Fetch();
    return;
  }
  page_.RunScript(L"markCurrentStreamBinderAsReadUsingService();");
}

mdl::JavascriptQueryResult CollaborationManager::OnJavascriptQuery(const boost::property_tree::wptree& query) {
  return queries_.Handle(query);
}

RudoveManager::RudoveManager(IWidgetPage& page, const CollabServices& services, std::function<bool()> isTabSelected,
                             boost::shared_ptr<CollaborationDownloadNotifier> notifier)
    : CollaborationManager(page, services, L"rooms.html", std::move(isTabSelected), std::move(notifier)) {}

}  // namespace gui
