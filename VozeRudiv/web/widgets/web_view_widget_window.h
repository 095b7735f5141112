#pragma once

#include <string>

#include <boost/signals2/connection.hpp>

#include "web/widgets/widget_window.h"

class wxWebView;

namespace gui {

class BrowserPanel;

// The widget window over the program's web engine: a browser panel (its
// page bridge answers only the top frame of the origins the window loaded,
// with the view's token), whose load outcomes, titles and page queries
// become the window's signals. A failure is told on the next turn of the
// loop, after the engine has started its error page, so that what the
// owner loads in answer (its loading page) replaces that page and not the
// other way round. When the engine ends the page (at exit) the window lets
// go of the view's signals first and shows nothing from then on; the panel
// goes with the window.
class WebViewWidgetWindow : public WidgetWindow {
 public:
  WebViewWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                      const wxSize& size, long style, const wxString& name);
  ~WebViewWidgetWindow() override;

  void LoadUrl(const std::wstring& url) override;
  void SetCredentials(const std::wstring& userName, const std::wstring& password) override;
  void EnableWidgetHTML(bool enable) override;
  void RunScript(const std::wstring& script) override;
  void SetFocus() override;
  bool AcceptsFocusRecursively() const override { return true; }

  BrowserPanel* GetBrowserPanel() const { return panel_; }
  // The engine cancelled a load of `url` (from its own signal).
  void OnCancelledLoad(const std::wstring& url);
  wxWebView* GetWebView() const;

 private:
  void OnLoadFailed(long code, const std::wstring& text);
  void OnClose(wxCloseEvent& event);
  void ForgetEngine();

  BrowserPanel* panel_ = nullptr;
  unsigned generation_ = 0;
  std::wstring requested_;
  unsigned long loadFailedHandler_ = 0;
  boost::signals2::scoped_connection connections_[5];
  // Declared last: gone first, before the panel (a child) ends its page.
  boost::signals2::scoped_connection pageEnd_;
};

}  // namespace gui
