/*
 * Turns the native view's callbacks and two wx events into load, failure and title signals for the
 * owner, and decides what leaves the view for the user's browser. One load of the program's own is
 * under way at a time: Load either navigates or parks the address, and Settle ends the wait and
 * starts the parked one. The load callbacks call Settle before they report, so a superseded load
 * stays silent. The blank load that comes with the view is filtered out through madeLoad_ until a
 * load of the program's replaces it.
 */
#include "web/engine/web_client_handler.h"

#include <optional>

#include <wx/intl.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/url_query.h"
#include "web/engine/outside_browser.h"
#include "web/engine/page_bridge.h"
#include "web/engine/page_scripts.h"
#include "web/engine/web_engine.h"
#include "web/engine/web_origin.h"
#include "web/engine/webkit_native.h"

namespace gui {

WebClientHandler::WebClientHandler(wxWebView& view, PageBridge& bridge, Options options)
    : view_(view), bridge_(bridge), options_(options) {
  webkit::NativeView::Handlers handlers;
  handlers.loadStarted = [this] { OnLoadStarted(); };
  handlers.loadFinished = [this](int status) { OnLoadFinished(status); };
  handlers.loadFailed = [this](const webkit::LoadFailure& failure) { return OnLoadFailed(failure); };
  handlers.navigation = [this](const webkit::Navigation& navigation) { return OnNavigation(navigation); };
  handlers.mainResponse = [this](const webkit::MainResponse& response) { return OnMainResponse(response); };
  handlers.authenticate = [this](const webkit::AuthChallenge& challenge) { return OnAuthenticate(challenge); };
  handlers.webProcessTerminated = [this] {
    // WebKit leaves the view empty: the user is told, and the error page's
    // load gives the view a new process (a widget's reload then recovers it).
    if (Settle()) return;
    const std::wstring url = view_.GetCurrentURL().ToStdWstring();
    Fail(-1, L"The page's process ended", url);
    if (options_.showErrorPage) ShowErrorPage(pagescripts::ErrorPage(url, L"The page's process ended", -1), url);
  };
  // The error page is also a load under way, so its end has to release an address that was asked
  // for meanwhile.
  handlers.errorPageEnded = [this] { Settle(); };
  handlers.tlsFailure = [](const webkit::TlsFailure& failure, std::wstring& why) {
    return WebEngine::Instance().TrustsServer(failure, &why);
  };
  handlers.userPressed = [this] { bridge_.UserPressed(); };
  // The page's menu is the developer's, and only with remote debugging.
  handlers.contextMenu = []() -> std::optional<webkit::DeveloperMenu> {
    // The setting is read each time a menu is asked for, not once when the handler is built.
    if (!WebEngine::Instance().Settings().remoteDebug) return std::nullopt;
    return webkit::DeveloperMenu{wxGetTranslation("&Show DevTools").ToStdWstring(),
                                 wxGetTranslation("Close DevTools").ToStdWstring(),
                                 wxGetTranslation("Inspect Element").ToStdWstring()};
  };
  native_ = std::make_unique<webkit::NativeView>(view_, std::move(handlers));
  view_.Bind(webkit::ViewEvent(&webkit::ViewEventTypes::titleChanged), &WebClientHandler::OnTitle, this);
  view_.Bind(webkit::ViewEvent(&webkit::ViewEventTypes::newWindow), &WebClientHandler::OnNewWindow, this);
  // The view's blank load is already running, so the first Load usually parks its address until
  // that load ends or kLoadSettleMs has passed.
  AwaitOwnLoad();
}

WebClientHandler::~WebClientHandler() {
  // The timer's callback holds this, so it goes before anything else is taken down.
  settleTimer_.reset();
  view_.Unbind(webkit::ViewEvent(&webkit::ViewEventTypes::titleChanged), &WebClientHandler::OnTitle, this);
  view_.Unbind(webkit::ViewEvent(&webkit::ViewEventTypes::newWindow), &WebClientHandler::OnNewWindow, this);
}

// Replaces an earlier pair and sends nothing; OnAuthenticate reads it at the next challenge.
void WebClientHandler::SetCredentials(const std::wstring& user, const std::wstring& password) {
  BLOG_INFO(brisol::log_channel::gui) << L"Set Credentials";
  credentials_.emplace(user, password);
}

void WebClientHandler::ShowDevTools() {
  BLOG_INFO(brisol::log_channel::gui) << L"Showing dev tools";
  native_->ShowInspector();
}

void WebClientHandler::CloseDevTools() {
  BLOG_INFO(brisol::log_channel::gui) << L"Closing dev tools now";
  native_->CloseInspector();
}

void WebClientHandler::Load(const std::wstring& url) {
  if (ownLoadUnderWay_) {
    BLOG_INFO(brisol::log_channel::gui) << (madeLoad_ ? L"The view's own blank load ends first"
                                                      : L"The load under way ends first");
    // Only the newest address is kept: with A loading, Load(B) and then Load(C) lead to C alone.
    waitingUrl_ = url;
    return;
  }
  Navigate(url);
}

// Storing the new timer drops the previous one, so each load gets its full 10000 ms. If no event
// ends the load by then, the timer settles it and a parked address can go.
void WebClientHandler::AwaitOwnLoad() {
  ownLoadUnderWay_ = true;
  settleTimer_ = WebEngine::Instance().Timers().StartOneShot(kLoadSettleMs, [this] {
    BLOG_INFO(brisol::log_channel::gui) << L"The load under way has had its time: the newer address loads";
    Settle();
  });
}

void WebClientHandler::Navigate(const std::wstring& url) {
  // From here on the view's events belong to the program's load and are no longer swallowed as the
  // blank load's.
  madeLoad_ = false;
  AwaitOwnLoad();
  view_.LoadURL(url);
}

void WebClientHandler::ShowErrorPage(const std::wstring& html, const std::wstring& url) {
  madeLoad_ = false;
  AwaitOwnLoad();
  native_->LoadErrorPage(html, url);
}

// True means another load has just begun, and callers then skip their own report. An empty
// waitingUrl_ stands for nothing waiting.
bool WebClientHandler::Settle() {
  settleTimer_.reset();
  ownLoadUnderWay_ = false;
  if (waitingUrl_.empty()) return false;
  const std::wstring url = std::move(waitingUrl_);
  // A moved-from string has no guaranteed content, and it must be empty before Navigate so that
  // the next Settle does not load the address again.
  waitingUrl_.clear();
  Navigate(url);
  return true;
}

void WebClientHandler::OnLoadStarted() {
  if (madeLoad_) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Load Start";
  loading_ = true;
  // A refusal belongs to one load; left set, it would turn a later plain cancellation into a 401
  // failure.
  authRefused_ = false;
  bridge_.PageChanged();
  begin_();
}

void WebClientHandler::OnLoadFinished(int status) {
  if (madeLoad_) {
    BLOG_INFO(brisol::log_channel::gui) << L"The view's own blank load has ended";
    madeLoad_ = false;
    Settle();
    return;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"Load End. StatusCode=" << status;
  // loading_ stays true when a waiting address takes over, since the owner is still waiting for a
  // page.
  if (Settle()) return;
  // WebKit counts an HTTP error as a finished load, so it becomes a failure here: 404 goes to
  // Fail, while 200 and a status of 0 reach end_. The server's own error page stays in view.
  if (status >= 400) {
    Fail(status, L"HTTP status " + std::to_wstring(status), view_.GetCurrentURL().ToStdWstring());
    return;
  }
  loading_ = false;
  lastFailed_ = false;
  end_(status);
}

// True only when the program's error page has been put in place of the failed one.
bool WebClientHandler::OnLoadFailed(const webkit::LoadFailure& failure) {
  if (madeLoad_) {
    BLOG_INFO(brisol::log_channel::gui) << L"The view's own blank load failed: " << failure.text;
    madeLoad_ = false;
    Settle();
    return false;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"Load Error. ErrorCode=" << failure.code << L" Message: " << failure.text;
  // A load cancelled by a newer navigation leaves that one under way.
  if ((!failure.cancelled || authRefused_) && Settle()) {
    loading_ = false;
    return false;
  }
  if (failure.cancelled && authRefused_) {
    // An authentication the program did not (or no longer) answer ends the
    // load as cancelled: the page is not shown, so it failed.
    Fail(401, L"Authentication refused", failure.url);
    if (!options_.showErrorPage) return false;
    ShowErrorPage(pagescripts::ErrorPage(failure.url, L"Authentication refused", 401), failure.url);
    return true;
  }
  if (failure.cancelled || failure.download) {
    // A newer navigation, the program's own refusal or a download: the page
    // asked for is not lost, nothing to report.
    loading_ = false;
    return false;
  }
  Fail(failure.code, failure.text, failure.url);
  if (!options_.showErrorPage) return false;
  ShowErrorPage(pagescripts::ErrorPage(failure.url, failure.text, failure.code), failure.url);
  return true;
}

void WebClientHandler::Fail(long code, const std::wstring& text, const std::wstring& url) {
  // Both flags are set before the signal, so a slot that asks IsLoading or LastLoadFailed gets the
  // new state.
  loading_ = false;
  lastFailed_ = true;
  failed_(code, text, url);
}

bool WebClientHandler::OnNavigation(const webkit::Navigation& navigation) {
  // New windows come as wx's NEWWINDOW event.
  if (navigation.newWindow) return false;
  // True means the link has been handed to the user's browser and the view should not follow it.
  if (options_.ctrlClickOutside && navigation.outsideGesture) {
    OpenInUserBrowser(navigation.url);
    return true;
  }
  return false;
}

bool WebClientHandler::OnMainResponse(const webkit::MainResponse& response) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Resource Response: " << response.status;
  // The page stays in the view if any of these holds: the option is off, the address is not a web
  // one, no origins are listed, or its origin is allowed. With an empty list nothing is sent
  // outside.
  if (!options_.keepToAllowedOrigins || !IsWebAddress(response.url) || bridge_.GetAllowedOrigins().empty() ||
      bridge_.IsAllowed(response.url)) {
    return false;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"A page of another origin goes to the user's browser: "
                                      << brisol::StripUrlQuery(response.url);
  // The browser gets the whole address; only the log line above leaves out the query.
  OpenInUserBrowser(response.url);
  return true;
}

std::optional<webkit::Credentials> WebClientHandler::OnAuthenticate(const webkit::AuthChallenge& challenge) {
  if (challenge.proxy || challenge.retry || !credentials_ || !bridge_.IsAllowed(challenge.origin)) {
    BLOG_INFO(brisol::log_channel::gui) << L"Authentication refused for " << challenge.origin
                                        << (challenge.proxy ? L" (a proxy)" : L"")
                                        << (challenge.retry ? L" (the answer was rejected)" : L"");
    // WebKit reports the refused load as cancelled, and this flag lets OnLoadFailed tell it from a
    // load replaced by a newer one.
    authRefused_ = true;
    return std::nullopt;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"Authentication answered for " << challenge.origin;
  return webkit::Credentials{credentials_->first, credentials_->second};
}

void WebClientHandler::OnTitle(wxWebViewEvent& event) {
  // Lets other handlers of the same event run too.
  event.Skip();
  const std::wstring title = event.GetString().ToStdWstring();
  // A navigation that starts clears the title first: that is no new title.
  if (title.empty()) return;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Title Change: " << title;
  title_(title);
}

// Links aimed at a new window arrive here after OnNavigation has let them pass. The view itself
// opens nothing; a refused link is dropped without a report.
void WebClientHandler::OnNewWindow(wxWebViewEvent& event) {
  const std::wstring url = event.GetURL().ToStdWstring();
  // A link aimed at a new window that a script clicks is the page's wish,
  // not the user's: as for window.open, one window per press.
  if (bridge_.AllowWindow(url)) OpenInUserBrowser(url);
}

}  // namespace gui
