#pragma once

#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>
#include <wx/panel.h>

#include "web/engine/web_client_handler.h"

class wxWebView;

namespace gui {

class PageBridge;

// The panel that holds one web view, its page bridge and its client
// handler, laid out by a vertical sizer so the page fills the panel. The
// view exists from construction on (wxWebView is made at once); a panel
// whose view could not be made keeps the last address asked for and shows
// nothing. Ending the page (EndPage; the engine ends every page at exit,
// destroying the panel ends its own) deletes the cookies of the host it
// showed and goes in one order: the owners hear of it while the view still
// exists, then the client handler and the bridge go, then the view. The
// panel itself stays, empty, until its parent destroys it: whoever holds
// it may go on calling it. GUI thread.
class BrowserPanel : public wxPanel {
 public:
  BrowserPanel(wxWindow* parent, wxWindowID id, const std::wstring& version, WebClientHandler::Options options,
               const wxString& name = "BrowserPanel");
  ~BrowserPanel() override;

  typedef boost::signals2::signal<void()> PageEndSignal;
  // Before the page ends: what an owner holds of the view, its bridge or
  // its client handler goes now. A connection must not outlive its slot's
  // object (the panel ends its page in its destructor too).
  boost::signals2::connection ConnectOnPageEnd(const PageEndSignal::slot_type& slot) { return pageEnd_.connect(slot); }
  // Ends the page: the view, its bridge and its client handler go; the
  // panel shows nothing from now on. A second call does nothing.
  void EndPage();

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

  // Null once the page ended (or when no view could be made); Bridge()
  // and Client() exist only while it is not.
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
  PageEndSignal pageEnd_;
};

}  // namespace gui
