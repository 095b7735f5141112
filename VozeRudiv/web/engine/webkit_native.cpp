// The web engine module (libvozerudiv-webkit.so): wx's web view and every
// WebKitGTK call of the program's. It links nothing of the program's own
// (its log comes in ModuleServices), so whatever process loads it gets the
// same engine.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include "web/engine/webkit_module.h"

namespace gui::webkit {

namespace {

ModuleServices& Services() {
  static ModuleServices services;
  return services;
}

// One log line through the program's log.
class Log {
 public:
  explicit Log(int level) : level_(level) {}
  ~Log() {
    if (Services().log) Services().log(level_, text_.str());
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  template <typename T>
  Log& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  int level_;
  std::wostringstream text_;
};

// UTF-8 from WebKit and GLib, an invalid sequence replaced, never dropped
// whole.
std::wstring Wide(const char* text) {
  if (!text) return std::wstring();
  gchar* valid = g_utf8_make_valid(text, -1);
  glong length = 0;
  gunichar* wide = g_utf8_to_ucs4_fast(valid, -1, &length);
  std::wstring out(wide, wide + length);
  g_free(wide);
  g_free(valid);
  return out;
}

// The libraries the environment preloads (LD_PRELOAD: absolute paths,
// apart by colons or blanks) that the web engine's sandbox does not show
// its processes already. They inherit the program's environment,
// LD_PRELOAD with it, and the dynamic loader could not open a library from
// anywhere else in there: the process went on without it, saying so on the
// standard error (the date matrix's sleep library from the build folder,
// beside libfaketime from /usr). Each library alone is shown, never its
// folder: that may be the user's home.
std::vector<std::string> PreloadedLibraries(const char* preload) {
  static const char* const kShown[] = {"/usr/", "/lib/", "/lib32/", "/lib64/", "/bin/", "/sbin/"};
  // WebKit refuses these.
  static const char* const kRefused[] = {"/proc/", "/sys/", "/dev/"};
  std::vector<std::string> libraries;
  std::string all = preload ? preload : "";
  std::replace(all.begin(), all.end(), ':', ' ');
  std::istringstream entries(all);
  for (std::string entry; entries >> entry;) {
    const auto under = [&](const char* root) { return entry.rfind(root, 0) == 0; };
    if (entry.front() != '/' || std::any_of(std::begin(kShown), std::end(kShown), under) ||
        std::any_of(std::begin(kRefused), std::end(kRefused), under) ||
        std::find(libraries.begin(), libraries.end(), entry) != libraries.end()) {
      continue;
    }
    libraries.push_back(entry);
  }
  return libraries;
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    gchar bytes[6];
    const auto code = static_cast<gunichar>(c);
    const gint length = g_unichar_validate(code) ? g_unichar_to_utf8(code, bytes) : g_unichar_to_utf8(0xFFFD, bytes);
    out.append(bytes, static_cast<std::size_t>(length));
  }
  return out;
}

// An address for the log: no query or fragment (they may hold tokens).
std::wstring WithoutQuery(const std::wstring& url) { return url.substr(0, url.find_first_of(L"?#")); }

std::map<void*, wxWebView*>& Views() {
  static std::map<void*, wxWebView*> views;
  return views;
}

// The certificates WebKit was told to accept, each with its host (leaf PEM,
// host): the program's judgement of them stands for the process's life.
std::set<std::pair<std::string, std::string>>& AllowedCertificates() {
  static std::set<std::pair<std::string, std::string>> allowed;
  return allowed;
}

std::vector<std::string> ChainOf(GTlsCertificate* certificate) {
  std::vector<std::string> chain;
  // A chain longer than this is nobody's server.
  for (int depth = 0; certificate && depth < 10; ++depth) {
    gchar* pem = nullptr;
    g_object_get(certificate, "certificate-pem", &pem, nullptr);
    if (!pem) break;
    chain.emplace_back(pem);
    g_free(pem);
    certificate = g_tls_certificate_get_issuer(certificate);
  }
  return chain;
}

std::string HostOf(const gchar* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!parsed) return std::string();
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

DownloadEvents& Downloads() {
  static DownloadEvents events;
  return events;
}

WebKitWebView* NativeOf(wxWebView& view) { return WEBKIT_WEB_VIEW(view.GetNativeBackend()); }

// The file names the response's Content-Disposition suggests ("filename"
// and "filename*", unquoted and %-decoded), read here: libsoup's reader
// (soup_message_headers_get_content_disposition, which WebKit's
// webkit_uri_response_get_suggested_filename and its network process use)
// frees a pointer it does not own for a name with "/", which ends the
// process that reads it.
std::vector<std::string> SuggestedNames(WebKitURIResponse* response) {
  std::vector<std::string> names;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!value) return names;
  const std::string text(value);
  // A "/" anywhere after the first "filename", quoted ';' or not, is what
  // libsoup would find in the name: it stands for the whole.
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  if (const std::size_t named = lower.find("filename"); named != std::string::npos) {
    const std::size_t slash = text.find_first_of("/\\", named);
    if (slash != std::string::npos) names.push_back(text.substr(named));
  }
  std::size_t at = text.find(';');
  while (at != std::string::npos) {
    const std::size_t next = text.find(';', at + 1);
    std::string param = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    at = next;
    const std::size_t equals = param.find('=');
    if (equals == std::string::npos) continue;
    std::string key = param.substr(0, equals);
    std::erase_if(key, [](char c) { return c == ' ' || c == '\t'; });
    for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
    if (key != "filename" && key != "filename*") continue;
    std::string name = param.substr(equals + 1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '"')) name.erase(name.begin());
    while (!name.empty() && (name.back() == ' ' || name.back() == '"')) name.pop_back();
    if (key == "filename*") {
      // charset'language'value
      const std::size_t quote = name.rfind('\'');
      if (quote != std::string::npos) name = name.substr(quote + 1);
    }
    if (char* decoded = g_uri_unescape_string(name.c_str(), nullptr)) {
      name = decoded;
      g_free(decoded);
    }
    names.push_back(name);
  }
  return names;
}

// A suggested name that holds folder parts or is one: WebKit's network
// process ends on a download named so (nothing is told, no file lands), and
// no such name is saved under anyway.
bool IsUnsafeSuggestedName(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
         name == "..";
}

std::wstring OriginText(WebKitSecurityOrigin* origin) {
  if (!origin) return std::wstring();
  std::wstring text = Wide(webkit_security_origin_get_protocol(origin)) + L"://" +
                      Wide(webkit_security_origin_get_host(origin));
  if (const guint16 port = webkit_security_origin_get_port(origin)) text += L":" + std::to_wstring(port);
  return text;
}

// Download signals: the download's view may be gone by the time it ends.
wxWebView* ViewOfDownload(WebKitDownload* download) {
  WebKitWebView* native = webkit_download_get_web_view(download);
  if (!native) return nullptr;
  const auto found = Views().find(native);
  return found == Views().end() ? nullptr : found->second;
}

gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  const DownloadEvents& events = Downloads();
  const std::wstring path = events.destination ? events.destination(ViewOfDownload(download), Wide(suggested))
                                               : std::wstring();
  if (path.empty()) {
    Log(ModuleServices::kInfo) << L"Download cancelled: no place to save it";
    webkit_download_cancel(download);
    return TRUE;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(Utf8(path).c_str(), nullptr, &error);
  if (!uri) {
    Log(ModuleServices::kError) << L"Download cancelled: " << Wide(error->message);
    g_error_free(error);
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void OnDownloadData(WebKitDownload* download, guint64, gpointer) {
  if (Downloads().progress) Downloads().progress(ViewOfDownload(download), webkit_download_get_estimated_progress(download));
}

void OnDownloadFailed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), "vozerudiv-failed", GINT_TO_POINTER(1));
  if (Downloads().failed) Downloads().failed(ViewOfDownload(download), Wide(error ? error->message : nullptr));
}

void OnDownloadFinished(WebKitDownload* download, gpointer) {
  // "finished" follows "failed" too.
  if (g_object_get_data(G_OBJECT(download), "vozerudiv-failed")) return;
  std::wstring path;
  if (const gchar* uri = webkit_download_get_destination(download)) {
    if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
      path = Wide(file);
      g_free(file);
    }
  }
  if (Downloads().finished) Downloads().finished(ViewOfDownload(download), path);
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  Log(ModuleServices::kInfo) << L"Before Download";
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(OnDownloadData), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(OnDownloadFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinished), nullptr);
}

void WatchDownloads() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  g_signal_connect(webkit_web_context_get_default(), "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

// One view's signals, for as long as the program's NativeView holds it.
struct Impl final : INativeView {
  wxWebView* view = nullptr;
  WebKitWebView* native = nullptr;
  NativeView::Handlers handlers;
  std::vector<gulong> signals;
  // The next load is our own error page: it is no navigation of the page's.
  bool errorPageNext = false;
  bool errorPageLoading = false;
  // The load under way failed: its finish is part of the failure.
  bool failed = false;
  // The address to load again once the load that failed on a certificate
  // the program trusts has finished; that load starts unannounced (it
  // continues the one the owner knows of).
  std::string tlsRetry;
  // Why the program refused the page's certificate: the text of the load's
  // failure that follows (WebKit's own says only that it was unacceptable).
  std::wstring tlsRefusal;
  bool retryStarting = false;
  // The certificates (as AllowedCertificates) the owner's load under way
  // told WebKit of once more, as it still refused them.
  std::set<std::pair<std::string, std::string>> toldAgain;

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      self->errorPageLoading = self->errorPageNext;
      self->errorPageNext = false;
      self->failed = false;
      if (!self->errorPageLoading) self->tlsRefusal.clear();
      const bool retry = self->retryStarting;
      self->retryStarting = false;
      if (!retry) self->toldAgain.clear();
      if (!self->errorPageLoading && !retry && self->handlers.loadStarted) self->handlers.loadStarted();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      if (self->errorPageLoading) {
        self->errorPageLoading = false;
        if (self->handlers.errorPageEnded) self->handlers.errorPageEnded();
        return;
      }
      if (!self->tlsRetry.empty()) {
        const std::string uri = std::move(self->tlsRetry);
        self->tlsRetry.clear();
        self->retryStarting = true;
        webkit_web_view_load_uri(self->native, uri.c_str());
        return;
      }
      if (self->failed) return;
      if (self->handlers.loadFinished) self->handlers.loadFinished(self->Status());
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->errorPageLoading) return FALSE;
    LoadFailure failure;
    failure.url = Wide(uri);
    failure.text = Wide(error ? error->message : nullptr);
    if (!self->tlsRefusal.empty()) failure.text = std::move(self->tlsRefusal);
    self->tlsRefusal.clear();
    failure.code = error ? error->code : 0;
    failure.cancelled = error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    failure.download = error && g_error_matches(error, WEBKIT_POLICY_ERROR,
                                                WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    self->failed = true;
    return self->handlers.loadFailed && self->handlers.loadFailed(failure) ? TRUE : FALSE;
  }

  // Whether WebKit is now told to accept the certificate of `failure`: the
  // program trusts it (`why` says why not), or it did before and WebKit
  // refused it all the same. The acceptance travels to WebKit's network
  // process on a channel of its own, the load on the page's, and a network
  // process started anew knows none: WebKit is told once more, once in a
  // load for each. A second refusal is WebKit's own, and no loop.
  bool Accept(const TlsFailure& failure, GTlsCertificate* certificate, std::wstring& why) {
    const auto allowed = std::make_pair(failure.chainPem.front(), failure.host);
    if (AllowedCertificates().count(allowed)) {
      if (!toldAgain.insert(allowed).second) return false;
      Log(ModuleServices::kWarning) << L"The web engine refused again the certificate of " << Wide(failure.host.c_str())
                                    << L" the program trusts: it is told once more";
    } else {
      if (!handlers.tlsFailure(failure, why)) return false;
      AllowedCertificates().insert(allowed);
    }
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(native), certificate,
                                                      failure.host.c_str());
    return true;
  }

  static gboolean OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                              gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->errorPageLoading || !certificate || !self->handlers.tlsFailure) return FALSE;
    TlsFailure failure;
    failure.url = Wide(uri);
    failure.host = HostOf(uri);
    failure.chainPem = ChainOf(certificate);
    if (failure.host.empty() || failure.chainPem.empty()) return FALSE;
    if (!self->Accept(failure, certificate, self->tlsRefusal)) return FALSE;
    self->tlsRefusal.clear();
    // This load still finishes (as a failure nobody is told of); the
    // address then loads again.
    self->failed = true;
    self->tlsRetry = uri;
    return TRUE;
  }

  // The views' handlers by their native view: a resource may report after
  // its view's handlers went, and then finds none.
  static std::map<WebKitWebView*, Impl*>& Handlers() {
    static std::map<WebKitWebView*, Impl*> handlers;
    return handlers;
  }

  static void OnResourceLoadStarted(WebKitWebView* native, WebKitWebResource* resource, WebKitURIRequest*,
                                    gpointer) {
    g_signal_connect_object(resource, "failed-with-tls-errors", G_CALLBACK(OnResourceTlsErrors), native,
                            GConnectFlags(0));
  }

  // A resource of the page from another server (a frame above all) whose
  // certificate the desktop does not trust: WebKit says nothing of it to
  // the page's load, and the frame stayed blank. The program's judgement is
  // asked as for the page's own server; when it accepts, WebKit is told to
  // accept exactly that certificate for exactly that host and the page
  // loads again, unannounced (during the page's load: once it is in).
  static void OnResourceTlsErrors(WebKitWebResource* resource, GTlsCertificate* certificate, GTlsCertificateFlags,
                                  gpointer data) {
    auto* native = static_cast<WebKitWebView*>(data);
    const auto found = Handlers().find(native);
    if (found == Handlers().end()) return;
    Impl* self = found->second;
    // The page's own failure is told by load-failed-with-tls-errors.
    if (resource == webkit_web_view_get_main_resource(native)) return;
    if (self->errorPageLoading || !certificate || !self->handlers.tlsFailure) return;
    const gchar* uri = webkit_web_resource_get_uri(resource);
    TlsFailure failure;
    failure.url = Wide(uri);
    failure.host = HostOf(uri);
    failure.chainPem = ChainOf(certificate);
    if (failure.host.empty() || failure.chainPem.empty()) return;
    std::wstring why;
    if (!self->Accept(failure, certificate, why)) return;
    const gchar* page = webkit_web_view_get_uri(native);
    if (!page) return;
    if (webkit_web_view_is_loading(native)) {
      self->tlsRetry = page;
    } else {
      self->retryStarting = true;
      webkit_web_view_reload(native);
    }
  }

  static gboolean OnPressed(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->handlers.userPressed) self->handlers.userPressed();
    // The page gets the press as ever.
    return FALSE;
  }

  // wx's "&" of an entry's key is GTK's "_".
  static std::string MenuLabel(const std::wstring& label) {
    std::wstring gtk;
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (label[i] != L'&') {
        gtk += label[i] == L'_' ? L"__" : std::wstring(1, label[i]);
      } else if (i + 1 < label.size() && label[i + 1] == L'&') {
        gtk += L'&';
        ++i;
      } else {
        gtk += L'_';
      }
    }
    return Utf8(gtk);
  }

  static void OnShowInspector(GSimpleAction*, GVariant*, gpointer view) {
    const auto found = Handlers().find(WEBKIT_WEB_VIEW(view));
    if (found == Handlers().end()) return;
    Log(ModuleServices::kInfo) << L"Show the page's developer tools";
    found->second->ShowInspector();
  }

  static void OnCloseInspector(GSimpleAction*, GVariant*, gpointer view) {
    const auto found = Handlers().find(WEBKIT_WEB_VIEW(view));
    if (found == Handlers().end()) return;
    Log(ModuleServices::kInfo) << L"Close the page's developer tools";
    found->second->CloseInspector();
  }

  static void AppendAction(WebKitContextMenu* menu, WebKitWebView* native, const char* name, GCallback activate,
                           const std::wstring& label) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    // Tied to the view: an entry chosen as the view goes reaches nothing.
    g_signal_connect_object(action, "activate", activate, native, GConnectFlags(0));
    webkit_context_menu_append(menu,
                               webkit_context_menu_item_new_from_gaction(G_ACTION(action), MenuLabel(label).c_str(), nullptr));
    g_object_unref(action);
  }

  static gboolean OnContextMenu(WebKitWebView* native, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->handlers.contextMenu) return FALSE;
    const std::optional<DeveloperMenu> entries = self->handlers.contextMenu();
    // WebKit's own entries (back, reload, a link's) are never the program's.
    webkit_context_menu_remove_all(menu);
    if (!entries) return TRUE;
    AppendAction(menu, native, "show-inspector", G_CALLBACK(OnShowInspector), entries->showInspector);
    AppendAction(menu, native, "close-inspector", G_CALLBACK(OnCloseInspector), entries->closeInspector);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    // WebKit's own entry inspects the element under the click.
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                         WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
                                         MenuLabel(entries->inspectElement).c_str()));
    return FALSE;
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
      const std::vector<std::string> names = SuggestedNames(answer);
      const auto unsafe = std::find_if(names.begin(), names.end(), IsUnsafeSuggestedName);
      if (unsafe != names.end()) {
        const std::string suggested = *unsafe;
        Log(ModuleServices::kWarning) << L"Download refused: the suggested name " << Wide(suggested.c_str())
                                               << L" holds folder parts";
        webkit_policy_decision_ignore(decision);
        if (Downloads().failed) {
          Downloads().failed(self->view, L"The file's name is not one to save under: " + Wide(suggested.c_str()));
        }
        return TRUE;
      }
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      MainResponse main{Wide(webkit_uri_response_get_uri(answer)),
                        static_cast<int>(webkit_uri_response_get_status_code(answer))};
      if (self->handlers.mainResponse && self->handlers.mainResponse(main)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    Navigation asked;
    asked.url = Wide(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    asked.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    asked.outsideGesture = link && ((webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0 ||
                                    webkit_navigation_action_get_mouse_button(action) == 2);
    if (self->handlers.navigation && self->handlers.navigation(asked)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    AuthChallenge challenge;
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    challenge.origin = OriginText(origin);
    if (origin) webkit_security_origin_unref(origin);
    challenge.realm = Wide(webkit_authentication_request_get_realm(request));
    challenge.proxy = webkit_authentication_request_is_for_proxy(request);
    challenge.retry = webkit_authentication_request_is_retry(request);
    const std::optional<Credentials> answer =
        self->handlers.authenticate ? self->handlers.authenticate(challenge) : std::nullopt;
    if (!answer) {
      webkit_authentication_request_cancel(request);
      return TRUE;
    }
    WebKitCredential* credential =
        webkit_credential_new(Utf8(answer->user).c_str(), Utf8(answer->password).c_str(),
                              WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
    return TRUE;
  }

  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Log(ModuleServices::kError) << L"The page's web process ended";
    if (self->handlers.webProcessTerminated) self->handlers.webProcessTerminated();
  }

  Impl(wxWebView& view, NativeView::Handlers handlers)
      : view(&view), native(NativeOf(view)), handlers(std::move(handlers)) {
    Views()[native] = &view;
    Handlers()[native] = this;
    WatchDownloads();
    signals = {
        g_signal_connect(native, "load-changed", G_CALLBACK(OnLoadChanged), this),
        g_signal_connect(native, "load-failed", G_CALLBACK(OnLoadFailed), this),
        g_signal_connect(native, "decide-policy", G_CALLBACK(OnDecidePolicy), this),
        g_signal_connect(native, "authenticate", G_CALLBACK(OnAuthenticate), this),
        g_signal_connect(native, "web-process-terminated", G_CALLBACK(OnTerminated), this),
        g_signal_connect(native, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this),
        g_signal_connect(native, "resource-load-started", G_CALLBACK(OnResourceLoadStarted), nullptr),
        g_signal_connect(native, "button-press-event", G_CALLBACK(OnPressed), this),
        g_signal_connect(native, "key-press-event", G_CALLBACK(OnPressed), this),
        g_signal_connect(native, "context-menu", G_CALLBACK(OnContextMenu), this),
    };
  }

  ~Impl() override {
    for (gulong id : signals) g_signal_handler_disconnect(native, id);
    Views().erase(native);
    Handlers().erase(native);
  }

  void LoadErrorPage(const std::wstring& html, const std::wstring& url) override {
    errorPageNext = true;
    webkit_web_view_load_alternate_html(native, Utf8(html).c_str(), Utf8(url).c_str(), nullptr);
  }

  int MainResourceStatus() const override { return Status(); }

  void ShowInspector() override {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(native), TRUE);
    webkit_web_inspector_show(webkit_web_view_get_inspector(native));
  }

  void CloseInspector() override { webkit_web_inspector_close(webkit_web_view_get_inspector(native)); }

  int Status() const {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(native);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
  }
};

void OnCookieDeleted(GObject* manager, GAsyncResult* result, gpointer) {
  webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
}

void OnCookiesFetched(GObject* manager, GAsyncResult* result, gpointer) {
  auto* cookies = WEBKIT_COOKIE_MANAGER(manager);
  GList* list = webkit_cookie_manager_get_cookies_finish(cookies, result, nullptr);
  for (GList* item = list; item; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    webkit_cookie_manager_delete_cookie(cookies, cookie, nullptr, OnCookieDeleted, nullptr);
  }
  g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}


// The engine, for the process's life: WebKit cannot be unloaded safely
// (its threads, its GObject types and atexit handlers stay behind).
class Module final : public IWebKitModule {
 public:
  wxWebView* NewView(wxWindow* parent, const wxString& name) override {
    return wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize,
                          wxWebViewBackendDefault, 0, name);
  }

  ViewEventTypes EventTypes() const override {
    ViewEventTypes types;
    types.scriptMessage = wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED;
    types.scriptResult = wxEVT_WEBVIEW_SCRIPT_RESULT;
    types.titleChanged = wxEVT_WEBVIEW_TITLE_CHANGED;
    types.newWindow = wxEVT_WEBVIEW_NEWWINDOW;
    return types;
  }

  std::unique_ptr<INativeView> Watch(wxWebView& view, NativeView::Handlers handlers) override {
    return std::make_unique<Impl>(view, std::move(handlers));
  }

  void SetDownloadEvents(DownloadEvents events) override { Downloads() = std::move(events); }

  wxWebView* ViewOfNative(void* native) override {
    const auto found = Views().find(native);
    return found == Views().end() ? nullptr : found->second;
  }

  void ConfigureEngine(bool sandbox, const std::wstring& language) override {
    WebKitWebContext* context = webkit_web_context_get_default();
    if (sandbox) {
      webkit_web_context_set_sandbox_enabled(context, TRUE);
      for (const std::string& library : PreloadedLibraries(g_getenv("LD_PRELOAD"))) {
        if (!g_file_test(library.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
        webkit_web_context_add_path_to_sandbox(context, library.c_str(), TRUE);
        Log(ModuleServices::kDebug) << L"The web processes see the preloaded " << Wide(library.c_str());
      }
    }
    if (!language.empty()) {
      const std::string lang = Utf8(language);
      const gchar* const languages[] = {lang.c_str(), nullptr};
      webkit_web_context_set_preferred_languages(context, languages);
    }
  }

  std::wstring CacheFolder() override {
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
    return data ? Wide(webkit_website_data_manager_get_disk_cache_directory(data)) : std::wstring();
  }

  void DeleteCookiesOfUrl(const std::wstring& url) override {
    if (url.empty()) return;
    Log(ModuleServices::kDebug) << L"Delete the cookies of " << WithoutQuery(url);
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(webkit_web_context_get_default());
    webkit_cookie_manager_get_cookies(cookies, Utf8(url).c_str(), nullptr, OnCookiesFetched, nullptr);
  }

  std::wstring RuntimeVersion() override {
    return std::to_wstring(webkit_get_major_version()) + L"." + std::to_wstring(webkit_get_minor_version()) + L"." +
           std::to_wstring(webkit_get_micro_version());
  }

  void RunScriptUnanswered(wxWebView& view, const std::wstring& script) override {
    auto* native = static_cast<WebKitWebView*>(view.GetNativeBackend());
    if (!native) return;
    const std::string text = Utf8(script);
    webkit_web_view_evaluate_javascript(native, text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  std::wstring UserAgentOf(wxWebView& view) override {
    WebKitWebView* native = NativeOf(view);
    if (!native) return std::wstring();
    const gchar* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(native));
    return agent ? Wide(agent) : std::wstring();
  }

  bool AddMessageHandler(wxWebView& view, const std::string& name) override {
    WebKitWebView* native = NativeOf(view);
    if (!native) return false;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(native);
    if (!webkit_user_content_manager_register_script_message_handler(content, name.c_str())) return false;
    // Tied to the native view: a message after it is gone reaches no one.
    g_signal_connect_object(content, ("script-message-received::" + name).c_str(), G_CALLBACK(OnScriptMessage),
                            native, G_CONNECT_DEFAULT);
    return true;
  }

  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer native) {
    // A view not watched (being made or ended) has no one to hear it.
    const auto found = Views().find(native);
    if (found == Views().end()) return;
    wxWebView* view = found->second;
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    wxWebViewEvent event(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, view->GetId(), view->GetCurrentURL(), "");
    event.SetEventObject(view);
    event.SetString(wxString::FromUTF8(text ? text : ""));
    g_free(text);
    view->HandleWindowEvent(event);
  }

  bool IsCancelledLoad(const void* error) override {
    return error && g_error_matches(static_cast<const GError*>(error), WEBKIT_NETWORK_ERROR,
                                    WEBKIT_NETWORK_ERROR_CANCELLED);
  }
};

}  // namespace

}  // namespace gui::webkit

extern "C" __attribute__((visibility("default"))) gui::webkit::IWebKitModule* vozerudiv_webkit_module(
    int interfaceVersion, const gui::webkit::ModuleServices* services) {
  if (interfaceVersion != gui::webkit::kModuleInterfaceVersion) return nullptr;
  if (services) gui::webkit::Services() = *services;
  static gui::webkit::Module module;
  return &module;
}
