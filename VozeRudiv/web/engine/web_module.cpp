// The program's side of the web engine module: it is loaded when the first
// page needs it, and every WebKit call goes through it.
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <wx/string.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "web/engine/webkit_module.h"
#include "web/engine/webkit_native.h"

namespace gui::webkit {

namespace {

// Finds the engine's shared library, opens it and keeps the single outcome, loaded or failed, in
// Slot(). The free functions and NativeView forward to the engine found there. Of the forwarding
// calls only NewView loads the library, through LoadEngine; the others do nothing or give an empty
// answer while no engine is there. A setting such as ConfigureEngine or SetDownloadEvents must
// therefore follow a successful LoadEngine, as an earlier call is dropped and not repeated later.
constexpr char kModuleFile[] = "libvozerudiv-webkit.so";

// The module gets this as ModuleServices::log. A level outside the enum is logged as an error, so
// no line is lost.
void LogFromModule(int level, const std::wstring& text) {
  switch (level) {
    case ModuleServices::kDebug:
      BLOG_DEBUG(brisol::log_channel::gui) << text;
      break;
    case ModuleServices::kInfo:
      BLOG_INFO(brisol::log_channel::gui) << text;
      break;
    case ModuleServices::kWarning:
      BLOG_WARNING(brisol::log_channel::gui) << text;
      break;
    default:
      BLOG_ERROR(brisol::log_channel::gui) << text;
      break;
  }
}

// The dlopen handle. Opened with RTLD_NODELETE: WebKit cannot be unloaded
// safely (its threads, GObject types and atexit handlers stay behind), so
// the close at exit leaves the module mapped until the process ends.
class ModuleHandle {
 public:
  ModuleHandle() = default;
  explicit ModuleHandle(void* handle) : handle_(handle) {}
  ~ModuleHandle() {
    if (handle_) dlclose(handle_);
  }
  // The source is left null, so its destructor does not close the handle a second time.
  ModuleHandle(ModuleHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ModuleHandle& operator=(ModuleHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ModuleHandle(const ModuleHandle&) = delete;
  ModuleHandle& operator=(const ModuleHandle&) = delete;
  // The null test matters: glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the
  // whole process instead.
  void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

struct LoadedModule {
  ModuleHandle handle;
  // Not owned: it points to a static object inside the module. Null means that loading failed.
  IWebKitModule* engine = nullptr;
  ViewEventTypes events;
  // Empty once loaded, else why not.
  std::wstring failure;
};

std::optional<std::string>& ChosenPath() {
  static std::optional<std::string> path;
  return path;
}

// Three states: no value means not tried yet, a value with a null engine means tried and failed, a
// value with an engine means loaded for good.
std::optional<LoadedModule>& Slot() {
  static std::optional<LoadedModule> loaded;
  return loaded;
}

// Beside the program (a build's folder), then where an installed program
// keeps its modules, then the build's own output.
std::vector<std::filesystem::path> Candidates() {
  // A path set by UseModuleAt replaces the search; there is no fallback to the usual places.
  if (ChosenPath()) return {*ChosenPath()};
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  // The link names the running binary: /opt/x/bin/prog gives /opt/x/bin first, then
  // /opt/x/lib/vozerudiv.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    candidates.push_back(program.parent_path() / kModuleFile);
    candidates.push_back(program.parent_path().parent_path() / "lib" / "vozerudiv" / kModuleFile);
  }
#ifdef VOZERUDIV_WEBKIT_MODULE_BUILT
  candidates.emplace_back(VOZERUDIV_WEBKIT_MODULE_BUILT);
#endif
  return candidates;
}

LoadedModule Load() {
  LoadedModule loaded;
  std::string path;
  for (const std::filesystem::path& candidate : Candidates()) {
    std::error_code error;
    // The first file that exists is final: if it then fails to open, later candidates are not
    // tried.
    if (std::filesystem::exists(candidate, error)) {
      path = candidate.string();
      break;
    }
  }
  if (path.empty()) {
    loaded.failure = std::wstring(L"the web engine module ") + brisol::Utf8ToWide(kModuleFile) + L" is not installed";
    return loaded;
  }
  // Clears any older error, so that the text read after dlopen belongs to this call.
  dlerror();
  // RTLD_NOW makes an unresolved function fail here, with a reason, and not at its first call;
  // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
  loaded.handle = ModuleHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!loaded.handle) {
    const char* why = dlerror();
    loaded.failure = L"the web engine module did not load (" + brisol::Utf8ToWide(why ? why : path) + L")";
    return loaded;
  }
  using Entry = IWebKitModule* (*)(int, const ModuleServices*);
  auto entry = reinterpret_cast<Entry>(loaded.handle.Symbol("vozerudiv_webkit_module"));
  // A local is enough, as the entry copies the struct before it returns.
  ModuleServices services;
  services.log = &LogFromModule;
  // Null covers both a library without the entry and one that refuses the interface version; both
  // get the same message.
  loaded.engine = entry ? entry(kModuleInterfaceVersion, &services) : nullptr;
  if (!loaded.engine) {
    loaded.failure = L"the web engine module " + brisol::Utf8ToWide(path) + L" is of another build";
    return loaded;
  }
  loaded.events = loaded.engine->EventTypes();
  BLOG_INFO(brisol::log_channel::gui) << L"Web engine module loaded: " << brisol::Utf8ToWide(path);
  return loaded;
}

// The engine when it is loaded; never loads it.
IWebKitModule* Engine() { return Slot() ? Slot()->engine : nullptr; }

}  // namespace

// A failure is kept as well: later calls return the same text without opening or logging again,
// until UseModuleAt clears it. An empty answer means the engine is ready.
std::wstring LoadEngine() {
  if (!Slot()) {
    Slot() = Load();
    if (!Slot()->failure.empty()) BLOG_ERROR(brisol::log_channel::gui) << L"No web pages: " << Slot()->failure;
  }
  return Slot()->failure;
}

bool EngineLoaded() { return Engine() != nullptr; }

void UseModuleAt(const std::string& path) {
  ChosenPath() = path;
  // A module that failed may be tried again at another path; a loaded one
  // stays.
  if (Slot() && !Slot()->engine) Slot().reset();
}

wxWebView* NewView(wxWindow* parent, const wxString& name) {
  if (!LoadEngine().empty()) return nullptr;
  return Engine()->NewView(parent, name);
}

// The reference depends on when it is taken: one taken before loading stays bound to the empty
// set, so ask again once the engine is loaded.
const ViewEventTypes& EventTypes() {
  static const ViewEventTypes none;
  return Slot() ? Slot()->events : none;
}

NativeView::NativeView(wxWebView& view, Handlers handlers) {
  // A view exists only from a loaded module.
  if (IWebKitModule* engine = Engine()) impl_ = engine->Watch(view, std::move(handlers));
}

// Destroying the module's watcher disconnects its signals from the native view, so that view must
// still be alive here.
NativeView::~NativeView() = default;

void NativeView::LoadErrorPage(const std::wstring& html, const std::wstring& url) {
  if (impl_) impl_->LoadErrorPage(html, url);
}

// 0 stands for no watcher as well as for a page without a response yet.
int NativeView::MainResourceStatus() const { return impl_ ? impl_->MainResourceStatus() : 0; }

void NativeView::ShowInspector() {
  if (impl_) impl_->ShowInspector();
}

void NativeView::CloseInspector() {
  if (impl_) impl_->CloseInspector();
}

// Replaces the whole earlier set of handlers, which all views share.
void SetDownloadEvents(DownloadEvents events) {
  if (IWebKitModule* engine = Engine()) engine->SetDownloadEvents(std::move(events));
}

wxWebView* ViewOfNative(void* native) { return Engine() ? Engine()->ViewOfNative(native) : nullptr; }

void ConfigureEngine(bool sandbox, const std::wstring& language) {
  if (IWebKitModule* engine = Engine()) engine->ConfigureEngine(sandbox, language);
}

std::wstring CacheFolder() { return Engine() ? Engine()->CacheFolder() : std::wstring(); }

void DeleteCookiesOfUrl(const std::wstring& url) {
  if (IWebKitModule* engine = Engine()) engine->DeleteCookiesOfUrl(url);
}

std::wstring RuntimeVersion() { return Engine() ? Engine()->RuntimeVersion() : std::wstring(); }

void RunScriptUnanswered(wxWebView& view, const std::wstring& script) {
  if (IWebKitModule* engine = Engine()) engine->RunScriptUnanswered(view, script);
}

std::wstring UserAgentOf(wxWebView& view) { return Engine() ? Engine()->UserAgentOf(view) : std::wstring(); }

bool AddMessageHandler(wxWebView& view, const std::string& name) {
  return Engine() && Engine()->AddMessageHandler(view, name);
}

// The pointer is a GError, passed untyped so that callers need no GLib header; null answers false.
bool IsCancelledLoad(const void* error) { return Engine() && Engine()->IsCancelledLoad(error); }

}  // namespace gui::webkit
