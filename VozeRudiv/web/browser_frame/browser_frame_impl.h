#pragma once

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "web/browser_frame/browser_frame.h"

class wxFocusEvent;

namespace gui {

class BrowserPanel;

// The browser frame with the web engine inside. Its pages (of the server's
// origin and of the origin of the address loaded) get the page bridge and
// may ask for two things: "CallUri" (placed only for the server's own pages
// and after the user said yes) and "CloseWindow"; neither is answered. A
// page's title never replaces the frame's. GUI thread.
class BrowserFrameImpl : public BrowserFrame {
 public:
  BrowserFrameImpl(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                   long style, const wxString& name, BrowserFrameServices services);
  ~BrowserFrameImpl() override;

  void LoadUrl(const std::wstring& url) override;
  void SetCredentials(const std::wstring& userName, const std::wstring& password) override;

  mdl::JavascriptQueryResult OnScriptCallback(const boost::property_tree::wptree& query);
  // The same for a query of the page at `pageUrl`.
  mdl::JavascriptQueryResult HandlePageQuery(const std::wstring& pageUrl, const boost::property_tree::wptree& query);
  BrowserPanel* GetBrowserPanel() const { return panel_; }

 private:
  void OnSetFocus(wxFocusEvent& event);
  void OnCopyOrPaste(wxCommandEvent& event);

  BrowserPanel* panel_ = nullptr;
  boost::signals2::scoped_connection queries_;
  boost::signals2::scoped_connection title_;
};

// How the program makes browser frames; the two flags mean nothing here.
BrowserFrame* CreateBrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name, bool, bool,
                                 BrowserFrameServices services);

}  // namespace gui
