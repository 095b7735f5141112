#pragma once

#include <string>

#include "widgets/widget_window.h"

class wxWebView;
class wxWebViewEvent;

namespace gui {

// The widget window over the desktop's web engine (wxWebView on WebKitGTK).
// What the engine reports is sorted before the owner hears of it: a load that
// failed is reported once (the engine's own error page and its "loaded" that
// follow are not a page), a download or a load this window replaced is no
// failure, and an empty title (a new navigation starting) is no title.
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

  wxWebView* GetWebView() const { return view_; }
  // The address asked for last (the page, not the engine's error page).
  const std::wstring& GetRequestedUrl() const { return requested_; }
  // What the engine says of a load of the main frame; the events' own
  // handlers call them, and so may the engine's native layer.
  void HandleLoadError(const std::wstring& url, int kind, const std::wstring& text);
  void HandleLoaded(const std::wstring& url);
  void HandleTitle(const std::wstring& title);
  // The main resource's HTTP status once its answer arrived (400 and above
  // is a failure as the engine's own errors are).
  void HandleMainStatus(const std::wstring& url, int status, const std::wstring& statusText);

 private:
  void OnError(wxWebViewEvent& event);
  void OnLoaded(wxWebViewEvent& event);
  void OnTitle(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  void RaiseFailure(long code, const std::wstring& text);

  wxWebView* view_ = nullptr;
  std::wstring requested_;
  // The load of `requested_` failed already: a "loaded" now is the page
  // shown before.
  bool failed_ = false;
  unsigned endsOfFailedLoads_ = 0;
  unsigned generation_ = 0;
  std::wstring userName_;
  std::wstring password_;
};

}  // namespace gui
