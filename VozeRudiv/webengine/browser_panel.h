#pragma once

#include <memory>
#include <string>

#include <wx/panel.h>

#include "webengine/web_client_handler.h"

class wxWebView;

namespace gui {

class PageBridge;

// The panel that holds one web view, its page bridge and its client
// handler, laid out by a vertical sizer so the page fills the panel. The
// view exists from construction on (wxWebView is made at once); a panel
// whose view could not be made keeps the last address asked for and shows
// nothing. Destroying the panel ends the page and deletes the cookies of
// the host it showed. GUI thread.
class BrowserPanel : public wxPanel {
 public:
  BrowserPanel(wxWindow* parent, wxWindowID id, const std::wstring& version, WebClientHandler::Options options,
               const wxString& name = "BrowserPanel");
  ~BrowserPanel() override;

  // Loads the address; its origin joins those the bridge serves unless the
  // owner fixed them (SetAllowedOrigins). An empty address does nothing.
  virtual void LoadUrl(const std::wstring& url);
  // The origins whose top frame gets the bridge, fixed by the owner: a
  // load no longer adds its own.
  void SetAllowedOrigins(const std::vector<std::wstring>& origins);
  void SetCredentials(const std::wstring& user, const std::wstring& password);
  // A page of the program's own (text), under the given address.
  void SetPage(const std::wstring& html, const std::wstring& baseUrl);
  void SetFocus() override;

  wxWebView* GetWebView() const { return view_; }
  PageBridge& Bridge() { return *bridge_; }
  WebClientHandler& Client() { return *client_; }
  const std::wstring& GetCachedUrl() const { return cachedUrl_; }

 private:
  wxWebView* view_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<WebClientHandler> client_;
  std::wstring cachedUrl_;
  bool originsFixed_ = false;
};

}  // namespace gui
