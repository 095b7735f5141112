#include "web/widgets/web_view_widget_window.h"

#include <boost/property_tree/ptree.hpp>
#include <glib-object.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "web/engine/browser_panel.h"
#include "web/engine/page_bridge.h"
#include "web/engine/web_engine.h"
#include "web/engine/webkit_native.h"

namespace gui {

namespace {

// Runs after the web engine's handler of "load-failed" and ends the signal
// there, so no error page loads at all: one that loaded while the widget
// panel's loading page was asked for took that page's place, or its start
// was taken for the loading page's.
gboolean OnEngineLoadFailed(gpointer, int, char* uri, GError* error, gpointer data) {
  // A cancelled load of the address asked for last was cancelled by nobody
  // here: the engine gave up on an authentication nobody could answer (the
  // web engine answers none it refused once). Loads this window replaced
  // carry their own, older address.
  if (uri && webkit::IsCancelledLoad(error)) {
    static_cast<WebViewWidgetWindow*>(data)->OnCancelledLoad(brisol::Utf8ToWide(uri));
  }
  return TRUE;
}

}  // namespace

WebViewWidgetWindow::WebViewWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style,
                                         const wxString& name)
    : WidgetWindow(parent, id, title, position, size, style, name) {
  WebClientHandler::Options options;
  options.showErrorPage = false;  // the widget panel shows its loading page
  panel_ = new BrowserPanel(this, wxID_ANY, WebEngine::Instance().Settings().version, options, "WidgetBrowserPanel");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND | wxALL, 0);
  SetSizer(sizer, true);
  Bind(wxEVT_CLOSE_WINDOW, &WebViewWidgetWindow::OnClose, this);
  if (!panel_->GetWebView()) return;
  pageEnd_ = panel_->ConnectOnPageEnd([this] { ForgetEngine(); });
  if (void* native = panel_->GetWebView()->GetNativeBackend()) {
    loadFailedHandler_ = g_signal_connect(G_OBJECT(native), "load-failed", G_CALLBACK(OnEngineLoadFailed), this);
  }
  WebClientHandler& client = panel_->Client();
  connections_[0] = client.ConnectOnLoadBegin([this] { downloadBegin_(); });
  connections_[1] = client.ConnectOnLoadEnd([this](int) {
    if (!IsBeingDeleted()) downloadEnd_();
  });
  connections_[2] = client.ConnectOnLoadFailed(
      [this](long code, const std::wstring& text, const std::wstring&) { OnLoadFailed(code, text); });
  connections_[3] = client.ConnectOnTitleChange([this](const std::wstring& title) {
    if (!title.empty() && !IsBeingDeleted()) titleChange_(title);
  });
  connections_[4] = panel_->Bridge().ConnectOnScriptQuery(
      [this](const boost::property_tree::wptree& query) -> mdl::JavascriptQueryResult {
        const boost::optional<mdl::JavascriptQueryResult> answer = AnswerQuery(query);
        return answer ? *answer : mdl::JavascriptQueryResult();
      });
}

WebViewWidgetWindow::~WebViewWidgetWindow() {
  // The panel (a child) outlives this body and its view, unless its page
  // ended already, may still fail a load.
  ForgetEngine();
}

void WebViewWidgetWindow::ForgetEngine() {
  pageEnd_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
  wxWebView* view = GetWebView();
  if (loadFailedHandler_ != 0 && view && view->GetNativeBackend()) {
    g_signal_handler_disconnect(G_OBJECT(view->GetNativeBackend()), loadFailedHandler_);
  }
  loadFailedHandler_ = 0;
}

void WebViewWidgetWindow::OnCancelledLoad(const std::wstring& url) {
  if (url != requested_) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Widget page's authentication went unanswered: " << UrlForLog(url);
  OnLoadFailed(401, L"Authentication required");
}

wxWebView* WebViewWidgetWindow::GetWebView() const { return panel_ ? panel_->GetWebView() : nullptr; }

void WebViewWidgetWindow::LoadUrl(const std::wstring& url) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget window loads " << UrlForLog(url);
  ++generation_;  // a failure still to be told is of the page replaced
  requested_ = url;
  if (panel_) panel_->LoadUrl(url);
}

void WebViewWidgetWindow::SetCredentials(const std::wstring& userName, const std::wstring& password) {
  if (panel_) panel_->SetCredentials(userName, password);
}

void WebViewWidgetWindow::EnableWidgetHTML(bool enable) { RunScript(EnableWidgetScript(enable)); }

void WebViewWidgetWindow::RunScript(const std::wstring& script) {
  // Neither the toolkit's synchronous form (it runs a nested loop) nor its
  // asynchronous one: its answer reaches the view even after the view was
  // destroyed, and a tab removed while a script ran took the process down.
  if (wxWebView* view = GetWebView()) webkit::RunScriptUnanswered(*view, script);
}

void WebViewWidgetWindow::SetFocus() {
  if (panel_) {
    panel_->SetFocus();
  } else {
    wxWindow::SetFocus();
  }
}

void WebViewWidgetWindow::OnLoadFailed(long code, const std::wstring& text) {
  const unsigned generation = generation_;
  CallAfter([this, generation, code, text] {
    if (generation == generation_ && !IsBeingDeleted()) downloadFailed_(code, text);
  });
}

void WebViewWidgetWindow::OnClose(wxCloseEvent& event) {
  if (panel_) {
    ForgetEngine();
    GetSizer()->Detach(panel_);
    panel_->Destroy();
    panel_ = nullptr;
  }
  event.Skip();  // the base tells the owner
}

WidgetWindow* CreateWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                 const wxSize& size, long style, const wxString& name) {
  return new WebViewWidgetWindow(parent, id, title, position, size, style, name);
}

}  // namespace gui
