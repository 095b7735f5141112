#include "widgets/web_view_widget_window.h"

#include <webkit2/webkit2.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"

namespace gui {

namespace {

// Runs after the toolkit's own handler of the engine's "load-failed" and ends
// the signal there, so the engine loads no error page of its own: its
// "loaded" came at no foreseeable moment and sometimes replaced the loading
// page the owner had asked for in the meantime.
gboolean KeepEngineErrorPageAway(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer) { return TRUE; }

bool IsWebAddress(const std::wstring& url) {
  return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}

}  // namespace

WebViewWidgetWindow::WebViewWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style,
                                         const wxString& name)
    : WidgetWindow(parent, id, title, position, size, style, name) {
  view_ = wxWebView::New(this, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault,
                         0, "WidgetWebView");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (view_) {
    sizer->Add(view_, 1, wxEXPAND | wxALL, 0);
    view_->EnableContextMenu(false);
    if (void* native = view_->GetNativeBackend()) {
      g_signal_connect(G_OBJECT(native), "load-failed", G_CALLBACK(KeepEngineErrorPageAway), nullptr);
    }
    view_->Bind(wxEVT_WEBVIEW_ERROR, &WebViewWidgetWindow::OnError, this);
    view_->Bind(wxEVT_WEBVIEW_LOADED, &WebViewWidgetWindow::OnLoaded, this);
    view_->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &WebViewWidgetWindow::OnTitle, this);
    view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebViewWidgetWindow::OnNewWindow, this);
  } else {
    BLOG_ERROR(brisol::log_channel::gui) << L"No web engine for the widget window";
  }
  SetSizer(sizer, true);
}

WebViewWidgetWindow::~WebViewWidgetWindow() {
  // Credentials never outlive the window in memory longer than needed.
  std::fill(password_.begin(), password_.end(), L'\0');
  password_.clear();
  userName_.clear();
}

void WebViewWidgetWindow::LoadUrl(const std::wstring& url) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget window loads " << UrlForLog(url);
  requested_ = url;
  failed_ = false;
  ++generation_;
  if (view_) view_->LoadURL(url);
}

void WebViewWidgetWindow::SetCredentials(const std::wstring& userName, const std::wstring& password) {
  userName_ = userName;
  password_ = password;
}

void WebViewWidgetWindow::EnableWidgetHTML(bool enable) { RunScript(EnableWidgetScript(enable)); }

void WebViewWidgetWindow::RunScript(const std::wstring& script) {
  // Neither the toolkit's synchronous form (it runs a nested loop) nor its
  // asynchronous one, whose answer reaches the view after a page that was
  // closed in the meantime: the engine runs it and tells nobody.
  if (view_ && view_->GetNativeBackend()) {
    const std::string text = brisol::WideToUtf8(script);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_->GetNativeBackend()), text.c_str(),
                                        static_cast<gssize>(text.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void WebViewWidgetWindow::SetFocus() {
  if (view_) {
    view_->SetFocus();
  } else {
    wxWindow::SetFocus();
  }
}

void WebViewWidgetWindow::OnError(wxWebViewEvent& event) {
  // The engine ends every failed load with a "loaded" too, carrying the
  // address it shows then: not a page that loaded.
  ++endsOfFailedLoads_;
  HandleLoadError(event.GetURL().ToStdWstring(), event.GetInt(), event.GetString().ToStdWstring());
}

void WebViewWidgetWindow::OnLoaded(wxWebViewEvent& event) { HandleLoaded(event.GetURL().ToStdWstring()); }

void WebViewWidgetWindow::OnTitle(wxWebViewEvent& event) { HandleTitle(event.GetString().ToStdWstring()); }

void WebViewWidgetWindow::OnNewWindow(wxWebViewEvent& event) {
  // A page's pop-up goes to the user's browser, and only a web address does.
  const std::wstring url = event.GetURL().ToStdWstring();
  if (IsWebAddress(url)) {
    wxLaunchDefaultBrowser(url);
  } else {
    BLOG_WARNING(brisol::log_channel::gui) << L"Widget pop-up refused: " << UrlForLog(url);
  }
}

void WebViewWidgetWindow::HandleLoadError(const std::wstring& url, int kind, const std::wstring& text) {
  BLOG_INFO(brisol::log_channel::gui) << L"Widget load error " << kind << L" " << text << L" for "
                                      << UrlForLog(url);
  if (failed_) return;  // reported already
  // A load this window replaced by a newer one.
  if (url != requested_ && !url.empty() && !requested_.empty()) return;
  // A download leaves the page as it was: not a failure.
  if (text.find(L"Frame load interrupted") != std::wstring::npos) return;
  long code = kind;
  std::wstring what = text;
  if (kind == wxWEBVIEW_NAV_ERR_USER_CANCELLED) {
    // Nobody here cancelled the page asked for: the engine gave up on an
    // authentication nobody answered.
    code = 401;
    if (what.empty()) what = L"Authentication required";
  }
  failed_ = true;
  RaiseFailure(code, what);
}

void WebViewWidgetWindow::HandleMainStatus(const std::wstring& url, int status, const std::wstring& statusText) {
  if (status < 400 || failed_ || (url != requested_ && !requested_.empty())) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Widget page answered " << status;
  failed_ = true;
  RaiseFailure(status, statusText);
}

void WebViewWidgetWindow::RaiseFailure(long code, const std::wstring& text) {
  // After the engine has started its own error page, so that what the owner
  // loads in answer replaces it rather than the other way round.
  const unsigned generation = generation_;
  CallAfter([this, generation, code, text] {
    if (generation == generation_ && !IsBeingDeleted()) downloadFailed_(code, text);
  });
}

void WebViewWidgetWindow::HandleLoaded(const std::wstring& url) {
  if (endsOfFailedLoads_ > 0) {
    --endsOfFailedLoads_;
    return;
  }
  if (IsBeingDeleted()) return;
  if (failed_) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Error page of a failed widget load, not a page";
    return;
  }
  if (url == L"about:blank" && requested_ != L"about:blank") return;  // the window's first page
  downloadEnd_();
}

void WebViewWidgetWindow::HandleTitle(const std::wstring& title) {
  if (title.empty() || IsBeingDeleted()) return;  // a navigation starting
  titleChange_(title);
}

WidgetWindow* CreateWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                 const wxSize& size, long style, const wxString& name) {
  return new WebViewWidgetWindow(parent, id, title, position, size, style, name);
}

}  // namespace gui
