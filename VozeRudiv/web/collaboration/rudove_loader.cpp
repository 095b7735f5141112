#include "web/collaboration/rudove_loader.h"

#include <algorithm>

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/widget_page.h"

namespace gui {

namespace {
brisol::LogChannel s_rudoveLoaderLog(L"rudove");
}

unsigned RudoveLoader::RefreshPeriodMs(long lifetimeSeconds) {
  return static_cast<unsigned>(std::max(0L, std::min(lifetimeSeconds, kLifetimeCapSeconds)) * 900);
}

RudoveLoader::RudoveLoader(IWidgetPage& page, const CollabServices& services)
    : page_(page), services_(services), urls_(services, CollabUrls::Flavour::Panel) {}

RudoveLoader::~RudoveLoader() = default;

boost::signals2::connection RudoveLoader::ConnectOnRequiresReload(const ReloadSignal::slot_type& slot) {
  return requiresReload_.connect(slot);
}

void RudoveLoader::LoadInitPage(const std::wstring& message, bool keepPage) {
  BLOG_INFO(s_rudoveLoaderLog) << L"RudoveLoader::LoadInitPage: " << message << L" keep page " << keepPage;
  needsReload_ = false;
  if (!keepPage) {
    ShowMessage(message);
    shown_ = Shown::Waiting;
  }
  const boost::shared_ptr<mdl::moxtra::IMoxtra> access = services_.moxtra ? services_.moxtra() : nullptr;
  if (!access) {
    BLOG_WARNING(s_rudoveLoaderLog) << L"No collaboration access: nothing to fetch";
    return;
  }
  resultConnection_ = access->ConnectResult(
      [this](const boost::shared_ptr<mdl::moxtra::IMoxtra>& a, const mdl::moxtra::IMoxtra::Result& r) {
        OnMoxtraCredsFetchCompleted(a, r);
      });
  asked_ = true;
  access->FetchAccessToken();
}

void RudoveLoader::ShowMessage(const std::wstring& message) {
  BLOG_INFO(s_rudoveLoaderLog) << L"RudoveLoader::ShowMessage: " << message;
  page_.LoadUrl(urls_.LoadingUrl(message));
}

void RudoveLoader::OnMoxtraCredsFetchCompleted(const boost::shared_ptr<mdl::moxtra::IMoxtra>&,
                                               const mdl::moxtra::IMoxtra::Result& result) {
  const bool asked = asked_;
  asked_ = false;
  BLOG_INFO(s_rudoveLoaderLog) << L"Collaboration credentials fetched: token " << result.hasToken << L" credentials "
                   << result.hasCredentials << (asked ? L"" : L" (asked for elsewhere)");
  lastResult_ = result;
  if (IsGoodResult(result)) {
    retryTimer_.reset();
    if (services_.timers) {
      refreshTimer_ = services_.timers->StartOneShot(RefreshPeriodMs(result.token.lifetime),
                                                     [this] { OnTokenRefreshTimerFired(); });
    }
    // The user may be working in the rooms page: a fetch another component
    // asked for only refreshes what later pages get.
    if (asked || shown_ != Shown::Rooms) {
      const std::wstring url = urls_.PageUrl(L"rooms.html", result);
      BLOG_INFO(s_rudoveLoaderLog) << L"Loading the rooms page " << WithoutQuery(url);
      page_.LoadUrl(url);
      shown_ = Shown::Rooms;
    }
    return;
  }
  if (!asked && shown_ == Shown::Rooms) return;
  ShowMessage(wxGetTranslation(L"Something went wrong while fetching session credentials. Trying again...")
                  .ToStdWstring());
  shown_ = Shown::Error;
  if (services_.timers) {
    retryTimer_ = services_.timers->StartOneShot(kRetryMs, [this] { OnTokenFetchRetryTimerFired(); });
  }
}

void RudoveLoader::OnTokenFetchRetryTimerFired() {
  BLOG_INFO(s_rudoveLoaderLog) << L"The retry timer fired";
  LoadInitPage(wxGetTranslation(L"Requesting session credentials, please wait...").ToStdWstring(), false);
}

void RudoveLoader::OnTokenRefreshTimerFired() {
  BLOG_INFO(s_rudoveLoaderLog) << L"The refresh timer fired";
  needsReload_ = true;
  requiresReload_(*this);
}

}  // namespace gui
