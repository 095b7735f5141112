#pragma once
// What the program and its web engine module (libvozerudiv-webkit.so) share.
// The module holds wx's web view and WebKitGTK (with JavaScriptCore and the
// libraries WebKit brings: GL, speech, media), over 20 MiB resident, so the
// program maps none of it until its first page is made (web_module.cpp
// loads it). Only virtual calls and plain data cross: the module resolves no
// symbol of the program's, and the program none of the module's but its
// entry, so every program and test that makes a page can load it.

#include <memory>
#include <string>

#include <wx/event.h>

#include "web/engine/webkit_native.h"

class wxString;
class wxWebView;
class wxWindow;

namespace gui::webkit {

// Changes whenever the interface below does: a module of another build is
// refused with a clear reason instead of being called wrongly.
inline constexpr int kModuleInterfaceVersion = 2;

// What the module may use of the program's.
struct ModuleServices {
  enum Level { kDebug, kInfo, kWarning, kError };
  void (*log)(int level, const std::wstring& text) = nullptr;
};

class INativeView {
 public:
  virtual ~INativeView() = default;
  virtual void LoadErrorPage(const std::wstring& html, const std::wstring& url) = 0;
  virtual int MainResourceStatus() const = 0;
  virtual void ShowInspector() = 0;
  virtual void CloseInspector() = 0;
};

class IWebKitModule {
 public:
  // A web view of wx's default engine (WebKitGTK), child of the parent;
  // null when none could be made.
  virtual wxWebView* NewView(wxWindow* parent, const wxString& name) = 0;
  // wx's web view event types: their values are the module's, given out
  // once it is loaded.
  virtual ViewEventTypes EventTypes() const = 0;
  virtual std::unique_ptr<INativeView> Watch(wxWebView& view, NativeView::Handlers handlers) = 0;
  virtual void SetDownloadEvents(DownloadEvents events) = 0;
  virtual wxWebView* ViewOfNative(void* native) = 0;
  virtual void ConfigureEngine(bool sandbox, const std::wstring& language) = 0;
  virtual std::wstring CacheFolder() = 0;
  virtual void DeleteCookiesOfUrl(const std::wstring& url) = 0;
  virtual std::wstring RuntimeVersion() = 0;
  virtual void RunScriptUnanswered(wxWebView& view, const std::wstring& script) = 0;
  virtual std::wstring UserAgentOf(wxWebView& view) = 0;
  virtual bool AddMessageHandler(wxWebView& view, const std::string& name) = 0;
  virtual bool IsCancelledLoad(const void* error) = 0;

 protected:
  ~IWebKitModule() = default;
};

}  // namespace gui::webkit

// The module's one entry: its engine (which lives until the process ends),
// or null when the interface version is not its own.
extern "C" gui::webkit::IWebKitModule* vozerudiv_webkit_module(int interfaceVersion,
                                                              const gui::webkit::ModuleServices* services);
