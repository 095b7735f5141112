#include "web/widgets/widget_tab_page.h"

#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/remote_settings/iremote_settings.h"
#include "platform/platform_utils.h"
#include "ui/base/translate.h"
#include "ui/tabs/tab_control.h"
#include "web/widgets/reload_backoff.h"

namespace gui {

namespace {

bool TitleStartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

std::wstring Encoded(const std::wstring& value) { return brisol::UrlEscape(value, true); }

// From this failure on the loading page stops spinning.
constexpr int kSpinnerFailures = 5;

}  // namespace

std::wstring TabLoadingPageUrl(unsigned port, const std::wstring& localPage, const std::wstring& message, long status,
                               const std::wstring& locale, const std::wstring& timeZone, bool spinner,
                               const std::wstring& href) {
  std::wstring url = port != 0 ? L"http://127.0.0.1:" + std::to_wstring(port) + L"/loading.html" : localPage;
  url += L"?message=" + Encoded(message);
  url += L"&status=" + std::to_wstring(status);
  url += L"&locale=" + Encoded(locale);
  url += L"&timezone=" + Encoded(timeZone);
  url += std::wstring(L"&spinner=") + (spinner ? L"1" : L"0");
  url += L"&href=" + Encoded(href);
  return url;
}

WidgetTabPage::WidgetTabPage(TabControl* tabs, const std::wstring& inactiveImage, const std::wstring& activeImage,
                             const std::wstring& url, const std::wstring& pageKey, WidgetServices services)
    : TabPage(tabs, Tr("Loading..."), wxVERTICAL, pageKey, inactiveImage, activeImage, 15) {
  panel_ = new WidgetPanel(this, url, false, std::move(services));
  GetMainSizer()->Add(panel_, 1, wxEXPAND);
  connections_[0] = panel_->ConnectOnDownloadBegin([this] { OnDownloadBegin(); });
  connections_[1] = panel_->ConnectOnDownloadEnd([this] { OnDownloadEnd(); });
  connections_[2] =
      panel_->ConnectOnDownloadFailed([this](long code, const std::wstring& text) { OnDownloadFailed(code, text); });
  connections_[3] = panel_->ConnectOnTitleChange([this](const std::wstring& title) { OnTitleChange(title); });
}

WidgetTabPage::~WidgetTabPage() {
  reloadTimer_.reset();
  for (auto& connection : connections_) connection.reset();
  failedUrl_.clear();
}

void WidgetTabPage::LoadUrl(const std::wstring& url) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tab loads " << UrlForLog(url);
  // A new address: the retry of the one that failed would only replace it.
  reloadTimer_.reset();
  retryOnActivate_ = false;
  failures_ = 0;
  failedUrl_.clear();
  panel_->LoadUrl(url);
}

void WidgetTabPage::RunScript(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Run script in widget tab: " << script.substr(0, 200);
  panel_->RunScript(script);
}

WidgetWindow::ScriptCallbackSignal::Connection WidgetTabPage::ConnectOnScriptCallback(
    const WidgetWindow::ScriptCallbackSignal::Slot& slot) {
  return panel_->ConnectOnScriptCallback(slot);
}

void WidgetTabPage::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tab activated";
  panel_->Show(true);
  if (retryOnActivate_ && !failedUrl_.empty()) {
    retryOnActivate_ = false;
    panel_->LoadUrl(failedUrl_);
  }
  TabPage::OnActivated();
}

void WidgetTabPage::OnDeactivated() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tab deactivated";
  panel_->Show(false);
  TabPage::OnDeactivated();
}

void WidgetTabPage::SetFocus() {
  if (panel_) {
    panel_->SetFocus();
  } else {
    BLOG_ERROR(brisol::log_channel::gui) << L"Fails to Set Focus on Browser Panel where WidgetPanel is NULL";
    TabPage::SetFocus();
  }
}

void WidgetTabPage::OnDownloadBegin() { titleOfLoad_.clear(); }

void WidgetTabPage::OnDownloadFailed(long code, const std::wstring& text) {
  if (failures_ == 0) failedUrl_ = panel_->GetFailedUrl();
  ++failures_;
  panel_->CancelReload();
  panel_->ShowLoadingPage(GetLoadingPageUrl(code, text));
  reloadTimer_.reset();
  retryOnActivate_ = false;
  if (ReloadBackoff::NeedsTheUser(code)) {
    retryOnActivate_ = true;
    return;
  }
  const unsigned delay = ReloadBackoff::DelayAfter(failures_);
  BLOG_INFO(brisol::log_channel::gui) << L"Widget tab page failed " << failures_ << L" times, next try in " << delay
                                      << L" ms";
  reloadTimer_ = (panel_->GetServices().timers ? *panel_->GetServices().timers : mdl::GlibTimerSource())
                     .StartOneShot(delay, [this] { OnReloadTimer(); });
}

void WidgetTabPage::OnReloadTimer() {
  reloadTimer_.reset();
  if (!panel_->IsShown() || !IsTheSelectedTab()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tab not shown: it tries again when shown";
    retryOnActivate_ = true;
    return;
  }
  panel_->LoadUrl(failedUrl_);
}

bool WidgetTabPage::IsTheSelectedTab() const {
  // A tab added behind the selected one was never deactivated: its panel
  // still counts as shown, while nobody sees it.
  const auto* tabs = dynamic_cast<const TabControl*>(GetParent());
  return !tabs || tabs->GetCurrentTabPage() == this;
}

std::wstring WidgetTabPage::GetLoadingPageUrl(long status, const std::wstring& message) const {
  const WidgetServices& services = panel_->GetServices();
  const auto settings = services.remoteSettings ? services.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  std::wstring locale;
  if (settings) {
    locale = settings->GetLanguage();
    if (!settings->GetCountry().empty()) locale += L"-" + settings->GetCountry();
  }
  const unsigned port = services.webServerPort ? services.webServerPort() : 0;
  const std::wstring zone = services.timeZone ? services.timeZone() : GetCurrentTimeZoneId();
  return TabLoadingPageUrl(port, panel_->GetLoadingPageUrl(), message, status, locale, zone,
                           failures_ < kSpinnerFailures, failedUrl_);
}

void WidgetTabPage::OnDownloadEnd() {
  if (failures_ >= 1 && panel_->GetUrl() == failedUrl_) {
    failures_ = 0;
    failedUrl_.clear();
    retryOnActivate_ = false;
    // Told while the page still counted as failing: the tab kept
    // "Loading..." over the page that came back.
    if (!titleOfLoad_.empty()) SetTabText(titleOfLoad_);
  }
  Layout();
}

void WidgetTabPage::OnTitleChange(const std::wstring& title) {
  if (TitleStartsWith(title, L"https://") || TitleStartsWith(title, L"http://") || title == L"about:blank" ||
      title.empty()) {
    return;
  }
  titleOfLoad_ = title;
  // No failure's title (the loading page's, or the failed page's own).
  if (failures_ >= 1) return;
  SetTabText(title);
}

void WidgetTabPage::SetTabText(const std::wstring& text) {
  auto* tabs = dynamic_cast<TabControl*>(GetParent());
  if (!tabs) return;
  for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
    if (tabs->GetPage(i) && tabs->GetPage(i)->GetId() == GetId()) {
      tabs->SetPageText(i, text);
      return;
    }
  }
}

RudoveTabPage::RudoveTabPage(TabControl* tabs, const std::wstring& url, const std::wstring& pageKey,
                             WidgetServices services)
    : WidgetTabPage(tabs, L"tab_rudove_n.png", L"tab_rudove_n.png", url, pageKey, std::move(services)) {
  WidgetTabPage::OnTitleChange(Tr("Rudove"));
}

void RudoveTabPage::OnTitleChange(const std::wstring&) {}

}  // namespace gui
