#pragma once
// The few WebKitGTK calls that wxWebView does not make: load outcomes of the
// main frame with their HTTP status, navigation and response decisions,
// authentication, downloads, cookies, the inspector and the engine-wide
// set-up. They, and the web view itself, live in the web engine module,
// loaded when the first of them is needed (web_module.cpp); all of WebKit's
// headers stay in the module's webkit_native.cpp. Everything here runs on
// the GUI thread: WebKitGTK calls back on the GLib loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>

class wxString;
class wxWebView;
class wxWebViewEvent;
class wxWindow;

namespace gui::webkit {

// A main-frame load that ended without its page.
struct LoadFailure {
  std::wstring url;
  std::wstring text;
  int code = 0;
  // Stopped by a newer navigation or by the program (no failure to show).
  bool cancelled = false;
  // Interrupted because the answer became a download (no failure either).
  bool download = false;
};

// A navigation WebKit asks about.
struct Navigation {
  std::wstring url;
  // Aimed at a new window (a link with a target, a form).
  bool newWindow = false;
  // The user held Ctrl or pressed the middle button on a link.
  bool outsideGesture = false;
};

// An HTTP answer to the main frame's main resource, before it is shown.
struct MainResponse {
  std::wstring url;
  int status = 0;
};

// A main-frame load that failed on the server's certificate, as the
// desktop's trust (WebKit's own) judged it.
struct TlsFailure {
  std::wstring url;
  // The failed address's host, an IPv6 address without brackets.
  std::string host;
  // The server's certificate first, then the ones it sent towards its
  // authority, as PEM text.
  std::vector<std::string> chainPem;
};

struct AuthChallenge {
  // scheme "://" host [":" port] of the server asking.
  std::wstring origin;
  std::wstring realm;
  bool proxy = false;
  bool retry = false;
};

// The developer's entries of a page's menu, by their labels ("&" marks the
// key of an entry).
struct DeveloperMenu {
  std::wstring showInspector;
  std::wstring closeInspector;
  std::wstring inspectElement;
};

struct Credentials {
  std::wstring user;
  std::wstring password;
};

class INativeView;

// One view's native side. Each handler may be empty (WebKit's own default).
class NativeView {
 public:
  struct Handlers {
    std::function<void()> loadStarted;
    // The main frame's load finished; the main resource's HTTP status (0
    // when none, as for a page set from text).
    std::function<void(int status)> loadFinished;
    // True: the program shows its own page for the failure (LoadErrorPage),
    // WebKit's is not shown.
    std::function<bool(const LoadFailure&)> loadFailed;
    // True: WebKit must not navigate (the program took the navigation).
    std::function<bool(const Navigation&)> navigation;
    std::function<bool(const MainResponse&)> mainResponse;
    // Empty: the request is cancelled.
    std::function<std::optional<Credentials>(const AuthChallenge&)> authenticate;
    std::function<void()> webProcessTerminated;
    // The program's own page for a failure (LoadErrorPage) has loaded, or
    // its load ended otherwise.
    std::function<void()> errorPageEnded;
    // True: the program trusts this certificate for the host. WebKit is
    // then told to accept exactly it for exactly that host, and the address
    // loads again (once: should it fail on the same certificate again, the
    // failure is reported). False: the load fails as WebKit decided, told
    // with the reason the handler puts in `why` (when it puts one).
    std::function<bool(const TlsFailure&, std::wstring& why)> tlsFailure;
    // The user pressed a key or a mouse button in the view.
    std::function<void()> userPressed;
    // The page's menu opens: it holds the developer's entries alone, or
    // when none comes, it does not open. Empty: WebKit's own menu.
    std::function<std::optional<DeveloperMenu>()> contextMenu;
  };

  // The view is one NewView made.
  NativeView(wxWebView& view, Handlers handlers);
  ~NativeView();
  NativeView(const NativeView&) = delete;
  NativeView& operator=(const NativeView&) = delete;

  // Shows a page of the program's for a failed load, under the failed
  // address (back and reload keep working); its load is no new navigation.
  void LoadErrorPage(const std::wstring& html, const std::wstring& url);
  int MainResourceStatus() const;
  void ShowInspector();
  void CloseInspector();

 private:
  std::unique_ptr<INativeView> impl_;
};

// Loads the web engine module on the first call; empty when it is loaded,
// else why it cannot be (the same text on every later call: a module that
// failed is not tried again).
std::wstring LoadEngine();
// Whether the module is loaded in this process (nothing is loaded to tell).
bool EngineLoaded();
// Where LoadEngine looks for the module, instead of beside the program,
// in ../lib/vozerudiv and the build's own: for tests. Forgets a load that
// failed; a loaded module stays.
void UseModuleAt(const std::string& path);

// A web view of WebKitGTK, child of the parent, or null when the module
// could not be loaded (LoadEngine tells why) or made none.
wxWebView* NewView(wxWindow* parent, const wxString& name);

// wx's web view event types, known once the module is loaded (a view exists).
struct ViewEventTypes {
  wxEventType scriptMessage = wxEVT_NULL;
  wxEventType scriptResult = wxEVT_NULL;
  wxEventType titleChanged = wxEVT_NULL;
  wxEventType newWindow = wxEVT_NULL;
};
const ViewEventTypes& EventTypes();
inline wxEventTypeTag<wxWebViewEvent> ViewEvent(wxEventType ViewEventTypes::*which) {
  return wxEventTypeTag<wxWebViewEvent>(EventTypes().*which);
}

// The engine-wide download watcher: every download any view starts.
struct DownloadEvents {
  // The full path to save the suggested file under; empty cancels.
  std::function<std::wstring(wxWebView* view, const std::wstring& suggestedName)> destination;
  std::function<void(wxWebView* view, double progress)> progress;
  std::function<void(wxWebView* view, const std::wstring& path)> finished;
  std::function<void(wxWebView* view, const std::wstring& text)> failed;
};
// Replaces the watcher's handlers; before the first view or at any time.
void SetDownloadEvents(DownloadEvents events);
// The view whose native widget is `native` among those watched (for
// downloads); views register themselves through NativeView.
wxWebView* ViewOfNative(void* native);

// Engine-wide set-up, before the first view: the web processes' sandbox and
// the languages pages are offered. Later calls change nothing WebKit has
// started with.
void ConfigureEngine(bool sandbox, const std::wstring& language);
// The folder WebKit keeps its HTTP cache in (empty when unknown).
std::wstring CacheFolder();
// Removes every cookie set for the host of the address (asynchronous).
void DeleteCookiesOfUrl(const std::wstring& url);
// The WebKitGTK version that runs, "major.minor.micro".
std::wstring RuntimeVersion();
// Runs the script in the view's page and asks for no answer: the toolkit's
// asynchronous form delivers its answer to the view even after the view
// was destroyed (a crash), its synchronous one runs a nested loop.
void RunScriptUnanswered(wxWebView& view, const std::wstring& script);
// The user agent the view's pages are sent with, read from its settings: the
// toolkit's own getter asks the page (navigator.userAgent) in a nested loop
// that waits without a bound for a web process that may not answer.
std::wstring UserAgentOf(wxWebView& view);
// Lets the view's pages post to window.webkit.messageHandlers.<name>; each
// message reaches the view as the toolkit's script message event (its text
// the posted value as a string). The toolkit's own form runs a script in a
// nested loop to make a second name for the handler, and so waits without a
// bound on the web process too. False when WebKit refused the name.
bool AddMessageHandler(wxWebView& view, const std::string& name);
// Whether a GError of a view's "load-failed" signal is a cancelled load.
bool IsCancelledLoad(const void* error);

}  // namespace gui::webkit
