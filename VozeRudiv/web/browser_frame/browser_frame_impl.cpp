#include "web/browser_frame/browser_frame_impl.h"

#include <exception>

#include <boost/property_tree/ptree.hpp>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_query.h"
#include "web/engine/browser_panel.h"
#include "web/engine/page_bridge.h"
#include "web/engine/web_engine.h"
#include "web/engine/web_origin.h"

namespace gui {

BrowserFrameImpl::BrowserFrameImpl(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name,
                                   BrowserFrameServices services)
    : BrowserFrame(parent, id, title, pos, size, style, name, std::move(services)) {
  WebClientHandler::Options options;
  panel_ = new BrowserPanel(this, wxID_ANY, WebEngine::Instance().Settings().version, options, "WidgetWindow");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  queries_ = panel_->Bridge().ConnectOnScriptQuery(
      [this](const boost::property_tree::wptree& query) { return OnScriptCallback(query); });
  title_ = panel_->Client().ConnectOnTitleChange([this](const std::wstring& pageTitle) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Title Change " << pageTitle;
    if (panel_->IsShownOnScreen()) panel_->SetFocus();
  });
  Bind(wxEVT_SET_FOCUS, &BrowserFrameImpl::OnSetFocus, this);
  // The page's own copy and paste work; the menu's would reach nothing.
  Bind(wxEVT_MENU, &BrowserFrameImpl::OnCopyOrPaste, this, wxID_COPY);
  Bind(wxEVT_MENU, &BrowserFrameImpl::OnCopyOrPaste, this, wxID_PASTE);
}

BrowserFrameImpl::~BrowserFrameImpl() {
  queries_.disconnect();
  title_.disconnect();
}

void BrowserFrameImpl::LoadUrl(const std::wstring& url) {
  BLOG_INFO(brisol::log_channel::gui) << L"Load URL " << brisol::StripUrlQuery(url);
  std::vector<std::wstring> origins;
  const std::wstring server = Services().serverAddress ? Services().serverAddress() : std::wstring();
  if (!OriginOf(server).empty()) origins.push_back(OriginOf(server));
  if (!OriginOf(url).empty()) origins.push_back(OriginOf(url));
  panel_->SetAllowedOrigins(origins);
  panel_->LoadUrl(url);
}

void BrowserFrameImpl::SetCredentials(const std::wstring& userName, const std::wstring& password) {
  BLOG_INFO(brisol::log_channel::gui) << L"Set Credentials";
  panel_->SetCredentials(userName, password);
}

mdl::JavascriptQueryResult BrowserFrameImpl::OnScriptCallback(const boost::property_tree::wptree& query) {
  const std::wstring page = panel_->GetWebView() ? panel_->GetWebView()->GetCurrentURL().ToStdWstring() : L"";
  return HandlePageQuery(page, query);
}

mdl::JavascriptQueryResult BrowserFrameImpl::HandlePageQuery(const std::wstring& page,
                                                             const boost::property_tree::wptree& query) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Script Callback";
  try {
    const std::wstring type = query.get<std::wstring>(L"eventType");
    if (type == L"CallUri") {
      OnPageCallRequest(page, query.get<std::wstring>(L"uri"));
    } else if (type == L"CloseWindow") {
      // After the query's handling: closing destroys the bridge.
      CallAfter([this] { Close(false); });
    }
  } catch (const std::exception&) {
    // A query without "eventType", or a call without "uri": ignored.
  }
  return mdl::JavascriptQueryResult();
}

void BrowserFrameImpl::OnSetFocus(wxFocusEvent&) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Focus";
  panel_->SetFocus();
}

void BrowserFrameImpl::OnCopyOrPaste(wxCommandEvent&) {}

BrowserFrame* CreateBrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name, bool, bool,
                                 BrowserFrameServices services) {
  BLOG_INFO(brisol::log_channel::gui) << L"Create browser frame " << title.ToStdWstring() << L" / "
                                      << name.ToStdWstring();
  return new BrowserFrameImpl(parent, id, title, pos, size, style, name, std::move(services));
}

}  // namespace gui
