/*
 * Puts a web view into the browser frame and turns the JSON messages of its pages into calls or a
 * closing of the window. A message goes from the view's event to HandlePageMessage, which reads
 * its type and leaves the origin check and the question to the base class.
 */
#include "browserframe/web_view_browser_frame.h"

#include <exception>

#include <boost/property_tree/ptree.hpp>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace gui {

WebViewBrowserFrame::WebViewBrowserFrame(wxWindow* parent, const wxString& title, BrowserFrameServices services)
    : BrowserFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(900, 700), wxDEFAULT_FRAME_STYLE, "frame",
                   std::move(services)) {
  view_ = wxWebView::New(this, wxID_ANY);
  // A failure is only logged: pages still load, but their messages don't arrive.
  if (!view_->AddScriptMessageHandler(kMessageHandler)) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The web view takes no messages from its pages";
  }
  view_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &WebViewBrowserFrame::OnScriptMessage, this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
}

void WebViewBrowserFrame::LoadUrl(const std::wstring& url) { view_->LoadURL(url); }

void WebViewBrowserFrame::SetCredentials(const std::wstring& userName, const std::wstring& password) {
  userName_ = userName;
  password_ = password;
}

void WebViewBrowserFrame::OnScriptMessage(wxWebViewEvent& event) {
  // The page's address comes from the view and not from the message, because the base class
  // compares it with the server's.
  HandlePageMessage(view_->GetCurrentURL().ToStdWstring(), event.GetString().ToStdWstring());
}

void WebViewBrowserFrame::HandlePageMessage(const std::wstring& pageUrl, const std::wstring& message) {
  try {
    const boost::property_tree::wptree request = brisol::ReadJsonTree(message);
    const std::wstring type = request.get<std::wstring>(L"eventType", L"");
    if (type == L"CallUri") {
      // Read without a default, so a missing uri throws and ends in the log below, whereas a
      // missing eventType just counts as an unknown kind.
      OnPageCallRequest(pageUrl, request.get<std::wstring>(L"uri"));
    } else if (type == L"CloseWindow") {
      // Sends the close event, so the window ends through BrowserFrame::OnClose and its listeners
      // are told.
      Close();
    } else {
      BLOG_DEBUG(brisol::log_channel::gui) << L"A page's message of no known kind: " << type;
    }
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"A page's message can't be read: " << brisol::Utf8ToWide(e.what());
  }
}

}  // namespace gui
