#pragma once

#include <string>

#include "browserframe/browser_frame.h"

class wxWebView;
class wxWebViewEvent;

namespace gui {

// The browser frame with the desktop's web engine (WebKitGTK) inside. A page
// talks to the program with
//   window.vozerudivEvent.postMessage(JSON.stringify({eventType: "CallUri", uri: "sip:..."}))
// or {eventType: "CloseWindow"}; anything else, and anything unreadable, is
// logged and dropped.
class WebViewBrowserFrame : public BrowserFrame {
 public:
  static constexpr char kMessageHandler[] = "vozerudivEvent";

  WebViewBrowserFrame(wxWindow* parent, const wxString& title, BrowserFrameServices services);

  void LoadUrl(const std::wstring& url) override;
  // Kept for the pages that ask; the toolkit's web view has no way to answer
  // an authentication request with them yet.
  void SetCredentials(const std::wstring& userName, const std::wstring& password) override;

  wxWebView* GetWebView() const { return view_; }
  // A page's message, as the web view hands it over.
  void HandlePageMessage(const std::wstring& pageUrl, const std::wstring& message);

 private:
  void OnScriptMessage(wxWebViewEvent& event);

  wxWebView* view_ = nullptr;
  std::wstring userName_;
  std::wstring password_;
};

}  // namespace gui
