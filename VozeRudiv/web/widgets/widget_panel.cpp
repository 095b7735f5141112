#include "web/widgets/widget_panel.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <boost/property_tree/ptree.hpp>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/translate.h"
#include "web/widgets/reload_backoff.h"

namespace gui {

namespace {

// Compared with failures_ after it was raised: failures 1 to 3 each arm a timer, the fourth arms
// none and the loading page stays until the panel is shown again.
constexpr int kLimitedReloads = 3;

}  // namespace

// url_ is set before CreateControls runs, which loads it at once. The other constructor leaves it
// empty, so that panel loads nothing until LoadUrl is called.
WidgetPanel::WidgetPanel(wxWindow* parent, const std::wstring& url, bool limitReloads, WidgetServices services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      services_(std::move(services)),
      url_(url),
      limitReloads_(limitReloads) {
  CreateControls();
}

WidgetPanel::WidgetPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                         const wxString& name, bool limitReloads, WidgetServices services)
    : wxPanel(parent, id, position, size, style, name), services_(std::move(services)), limitReloads_(limitReloads) {
  CreateControls();
}

// The window is a child, destroyed by the base class only after this body, and the timer and
// signal callbacks hold `this`. They are cut here so that none runs on a panel half gone.
WidgetPanel::~WidgetPanel() {
  reloadTimer_.reset();
  failedUrl_.clear();
  for (auto& connection : windowConnections_) connection.reset();
}

void WidgetPanel::CreateControls() {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* inner = new wxBoxSizer(wxVERTICAL);
  outer->Add(inner, 1, wxEXPAND | wxALL, 0);
  SetSizer(outer, true);
  window_ = services_.createWindow ? services_.createWindow(this)
                                   : CreateWidgetWindow(this, wxID_ANY, Tr("Loading..."), wxDefaultPosition,
                                                        wxDefaultSize, wxDEFAULT_FRAME_STYLE, "WidgetWindow");
  // A factory may give no window. The panel then stays empty, which is why the other methods test
  // window_ before using it.
  if (!window_) return;
  windowConnections_[0] = window_->ConnectOnDownloadBegin([this] { OnDownloadBegin(); });
  windowConnections_[1] =
      window_->ConnectOnDownloadFailed([this](long code, const std::wstring& text) { OnDownloadFailed(code, text); });
  windowConnections_[2] = window_->ConnectOnDownloadEnd([this] { OnDownloadEnd(); });
  windowConnections_[3] = window_->ConnectOnTitleChange([this](const std::wstring& title) { OnTitleChange(title); });
  inner->Add(window_, 1, wxEXPAND | wxALL, 0);
  // Loaded only after the load and title handlers are connected, so that an outcome told early is
  // not missed.
  if (!url_.empty()) window_->LoadUrl(url_);
  windowConnections_[4] =
      window_->ConnectOnScriptCallback([this](const boost::property_tree::wptree& query) { return OnScriptQuery(query); });
}

// A new request takes the place of a pending retry. The failure count and failedUrl_ stay, because
// retries come through here too and their delay has to go on growing from one failure to the next.
void WidgetPanel::LoadUrl(const std::wstring& url) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget panel loads " << UrlForLog(url);
  reloadTimer_.reset();
  retryOnShow_ = false;
  showingLoadingPage_ = false;
  url_ = url;
  LoadUrl();
}

void WidgetPanel::ShowLoadingPage(const std::wstring& url) {
  url_ = url;
  showingLoadingPage_ = true;
  LoadUrl();
}

void WidgetPanel::CancelReload() { reloadTimer_.reset(); }

// Asks again for the current address without touching the retry state, which both callers above
// set first.
void WidgetPanel::LoadUrl() const {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Load " << UrlForLog(url_);
  if (window_) window_->LoadUrl(url_);
}

void WidgetPanel::RunScript(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Run script in widget: " << script.substr(0, 200);
  if (window_) window_->RunScript(script);
}

bool WidgetPanel::Show(bool show) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show " << show;
  if (window_) window_->EnableWidgetHTML(show);
  const bool result = wxPanel::Show(show);
  // With limitReloads_ each showing tries the failed page, even after the timed tries ran out.
  // Without it, a retry still on the timer is left to the timer, and only one put off by
  // retryOnShow_ is made here.
  if (show && !failedUrl_.empty() && (retryOnShow_ || limitReloads_)) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Reloading the failed page on Show, failed url :"
                                         << UrlForLog(failedUrl_);
    LoadUrl(failedUrl_);
  }
  return result;
}

void WidgetPanel::SetFocus() {
  if (window_) {
    window_->SetFocus();
  } else {
    wxPanel::SetFocus();
  }
}

// A query without "eventType" throws in get and is answered with code 1. An event type not known
// here gets the same empty answer as a handled one.
mdl::JavascriptQueryResult WidgetPanel::OnScriptQuery(const boost::property_tree::wptree& query) {
  std::wstring type;
  try {
    type = query.get<std::wstring>(L"eventType");
  } catch (const std::exception&) {
    BLOG_ERROR(brisol::log_channel::gui) << L"Got json parse exception for doc";
    return mdl::JavascriptQueryResult(1, L"Exception occurred while handling json event");
  }
  if (type == L"CallUri") {
    try {
      const std::wstring uri = query.get<std::wstring>(L"uri");
      if (services_.callManager) {
        // A number or "tel:" link is a user of the account's domain.
        const auto settings = services_.remoteSettings ? services_.remoteSettings() : nullptr;
        services_.callManager->Create(mdl::MakeDialUri(uri, settings ? settings->GetDomain(L"") : std::wstring()));
      }
    } catch (const std::exception& e) {
      // Reached when "uri" is missing or when building or placing the call throws. The page still
      // gets the ordinary answer below; only the user is told.
      BLOG_INFO(brisol::log_channel::gui) << L"A page's call was not placed: " << brisol::Utf8ToWide(e.what());
      if (services_.tellNotPlaced) services_.tellNotPlaced(_("That is no number or address to call.").ToStdWstring());
    }
  }
  return mdl::JavascriptQueryResult(std::wstring());
}

void WidgetPanel::OnDownloadBegin() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Download Begin";
  downloadBegin_();
}

void WidgetPanel::OnDownloadFailed(long code, const std::wstring& text) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Download Failed. ErrorCode=" << code << L" Message=" << text;
  if (showingLoadingPage_) {
    // The loading page itself failed (the local web server's): the file
    // beside the program stands in; its own failure ends it. The failed
    // page's retry stays as it was.
    const std::wstring local = GetLoadingPageUrl();
    // The loading page is normally asked for with a "?message=" query, so its address differs from
    // the plain one and the plain file gets one try. If that fails too, the addresses are equal
    // and nothing more is loaded, which keeps this from going round for ever.
    if (url_ != local) ShowLoadingPage(local);
    return;
  }
  // Must come before ShowLoadingPage, which overwrites url_. Later failures in the same run keep
  // the address noted at the first.
  if (failures_ == 0) failedUrl_ = url_;
  ++failures_;
  reloadTimer_.reset();
  retryOnShow_ = false;
  // The page says what failed (a certificate the program does not trust
  // and why, a status), as the tabs' loading page does: it said only that
  // the page could not be loaded. Only an HTTP status is a status to show
  // (WebKit's own error numbers say nothing to the user).
  ShowLoadingPage(GetLoadingPageUrl() + L"?message=" + brisol::UrlEscape(text, true) + L"&status=" +
                  std::to_wstring(code >= 100 ? code : 0));
  // Trying again by the clock would not help with such a failure, so no timer is armed and the
  // next Show makes the try.
  if (ReloadBackoff::NeedsTheUser(code)) {
    retryOnShow_ = true;
  } else if (!limitReloads_ || failures_ <= kLimitedReloads) {
    reloadTimer_ = (services_.timers ? *services_.timers : mdl::GlibTimerSource())
                       .StartOneShot(ReloadBackoff::DelayAfter(failures_), [this] { OnReloadTimer(); });
  }
  // Told last, when the loading page is asked for and the timer armed, so a listener that calls
  // CancelReload or ShowLoadingPage overrides what was done here.
  downloadFailed_(code, text);
}

std::wstring WidgetPanel::GetLoadingPageUrl() const {
  namespace fs = std::filesystem;
  const boost::shared_ptr<mdl::IRemoteSettings> settings =
      services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  fs::path page = fs::path(services_.localesFolder);
  if (settings && !settings->GetLanguage().empty()) page /= settings->GetLanguage();
  page /= L"loading.html";
  // With an error code, exists does not throw; a folder that cannot be read counts as a missing
  // page and leads to the resources' copy.
  std::error_code error;
  if (!fs::exists(page, error)) page = fs::path(services_.resourcesFolder) / L"html" / L"loading.html";
  return L"file://" + page.wstring();
}

void WidgetPanel::OnReloadTimer() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Reload the failed widget page";
  if (!IsShown()) {
    // Nobody sees it: the retry waits until the panel is shown.
    reloadTimer_.reset();
    // The timer has fired and was dropped, so IsReloadPending is false from here on; this flag is
    // what hands the retry over to Show.
    retryOnShow_ = true;
    return;
  }
  LoadUrl(failedUrl_);
}

void WidgetPanel::OnDownloadEnd() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Download End";
  // The loading page's end leaves the count alone, since url_ is then a file address. After two
  // failures failures_ stays 2 while the loading page shows, and goes to 0 when the failed page
  // itself ends its load.
  if (failures_ >= 1 && url_ == failedUrl_) {
    failures_ = 0;
    failedUrl_.clear();
    retryOnShow_ = false;
  }
  Layout();
  downloadEnd_();
}

void WidgetPanel::OnTitleChange(const std::wstring& title) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Title Change " << title;
  titleChange_(title);
  // A script acts on the document in the view at that moment, so a page that came after the last
  // Show has to be told here whether it is visible.
  if (window_) window_->EnableWidgetHTML(IsShown());
}

WidgetWindow::DownloadBeginSignal::Connection WidgetPanel::ConnectOnDownloadBegin(
    const WidgetWindow::DownloadBeginSignal::Slot& slot) {
  return downloadBegin_.Connect(slot);
}

WidgetWindow::DownloadEndSignal::Connection WidgetPanel::ConnectOnDownloadEnd(
    const WidgetWindow::DownloadEndSignal::Slot& slot) {
  return downloadEnd_.Connect(slot);
}

WidgetWindow::DownloadFailedSignal::Connection WidgetPanel::ConnectOnDownloadFailed(
    const WidgetWindow::DownloadFailedSignal::Slot& slot) {
  return downloadFailed_.Connect(slot);
}

WidgetWindow::TitleChangeSignal::Connection WidgetPanel::ConnectOnTitleChange(
    const WidgetWindow::TitleChangeSignal::Slot& slot) {
  return titleChange_.Connect(slot);
}

// Goes straight to the window, unlike the connections above, because the slot's result has to get
// back to the page. Without a window the connection is an empty one.
WidgetWindow::ScriptCallbackSignal::Connection WidgetPanel::ConnectOnScriptCallback(
    const WidgetWindow::ScriptCallbackSignal::Slot& slot) {
  return window_ ? window_->ConnectOnScriptCallback(slot) : WidgetWindow::ScriptCallbackSignal::Connection();
}

}  // namespace gui
