#include "web/engine/browser_panel.h"

#include <algorithm>
#include <utility>

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/url_query.h"
#include "web/engine/page_bridge.h"
#include "web/engine/web_engine.h"
#include "web/engine/web_origin.h"
#include "web/engine/webkit_native.h"

namespace gui {

BrowserPanel::BrowserPanel(wxWindow* parent, wxWindowID id, const std::wstring& version,
                           WebClientHandler::Options options, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  WebEngine& engine = WebEngine::Instance();
  view_ = webkit::NewView(this, "BrowserView");
  if (!view_) {
    const std::wstring why = webkit::LoadEngine();
    BLOG_ERROR(brisol::log_channel::gui) << L"No web view could be made: the panel says so";
    // Where the page would be, the user reads why there is none.
    const wxString told = _("The page cannot be shown: ") +
                          (why.empty() ? _("the web engine made no view") : wxString(why)) + ".";
    auto* text = new wxStaticText(this, wxID_ANY, told, wxDefaultPosition, wxDefaultSize, 0, "WebEngineUnavailable");
    const int margin = FromDIP(12);
    sizer->Add(text, 0, wxALL | wxEXPAND, margin);
    // The reason holds a path: it wraps to the panel's width, whole.
    Bind(wxEVT_SIZE, [this, text, told, margin](wxSizeEvent& event) {
      text->SetLabel(told);
      text->Wrap(std::max(1, event.GetSize().GetWidth() - 2 * margin));
      Layout();
      event.Skip();
    });
    return;
  }
  sizer->Add(view_, 1, wxEXPAND);
  engine.PrepareView(*view_);
  bridge_ = std::make_unique<PageBridge>(*view_, version);
  client_ = std::make_unique<WebClientHandler>(*view_, *bridge_, options);
  engine.Register(this);
}

BrowserPanel::~BrowserPanel() {
  EndPage();
  cachedUrl_.clear();
}

void BrowserPanel::EndPage() {
  WebEngine::Instance().Unregister(this);
  if (!view_) return;
  pageEnd_();
  pageEnd_.disconnect_all_slots();
  webkit::DeleteCookiesOfUrl(view_->GetCurrentURL().ToStdWstring());
  client_.reset();
  bridge_.reset();
  wxWebView* view = std::exchange(view_, nullptr);
  if (wxSizer* sizer = GetSizer()) sizer->Detach(view);
  view->Destroy();
}

void BrowserPanel::LoadUrl(const std::wstring& url) {
  BLOG_INFO(brisol::log_channel::gui) << L"Load URL: (stripped) " << brisol::StripUrlQuery(url);
  if (!view_) {
    BLOG_INFO(brisol::log_channel::gui) << L"No browser yet. Cache the URL";
    cachedUrl_ = url;
    return;
  }
  if (url.empty()) return;
  cachedUrl_ = url;
  if (!originsFixed_) {
    const std::wstring origin = OriginOf(url);
    std::vector<std::wstring> origins = bridge_->GetAllowedOrigins();
    if (!origin.empty() && std::find(origins.begin(), origins.end(), origin) == origins.end()) {
      origins.push_back(origin);
      bridge_->SetAllowedOrigins(origins);
    }
  }
  client_->Load(url);
}

void BrowserPanel::SetAllowedOrigins(const std::vector<std::wstring>& origins) {
  originsFixed_ = true;
  if (bridge_) bridge_->SetAllowedOrigins(origins);
}

void BrowserPanel::SetCredentials(const std::wstring& user, const std::wstring& password) {
  if (client_) client_->SetCredentials(user, password);
}

void BrowserPanel::SetPage(const std::wstring& html, const std::wstring& baseUrl) {
  if (view_) view_->SetPage(html, baseUrl);
}

void BrowserPanel::SetFocus() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Focus ";
  if (view_) {
    view_->SetFocus();
  } else {
    wxPanel::SetFocus();
  }
}

}  // namespace gui
