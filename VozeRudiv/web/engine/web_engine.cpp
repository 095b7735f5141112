/*
 * Holds the one web engine of the process, its settings, the list of live browser panels and the
 * handling of downloads. Configure fills the settings, and the first Instance call builds the
 * engine, which loads the WebKit module, clears the old cache and sets up sandbox, language and
 * download callbacks. Because those steps run once, Configure has to come before that first call
 * for them to take effect; other settings are read at each use. Panels register themselves, and
 * ShutDown ends their pages and detaches the download callbacks.
 */
#include "web/engine/web_engine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <glib.h>
#include <wx/filedlg.h>
#include <wx/webview.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/url_query.h"
#include "web/engine/browser_panel.h"
#include "web/engine/webkit_native.h"

namespace gui {

namespace {

// A local static is made at first use, so the settings can be stored before an engine exists and
// do not depend on the order in which globals are built.
WebEngineSettings& StoredSettings() {
  static WebEngineSettings settings;
  return settings;
}

// Empty until Instance is first called. ShutDown leaves the engine in place, so a late Instance
// call gets the same object and not a new one.
std::unique_ptr<WebEngine>& Slot() {
  static std::unique_ptr<WebEngine> engine;
  return engine;
}

bool& ShutDownDone() {
  static bool done = false;
  return done;
}

// The partner token servers look for, after WebKit's own description (a
// made-up browser would lie to the server about the platform).
constexpr wchar_t kUserAgentToken[] = L" VURarazirOzurovIve";

// "/home/me/docs/a.pdf" gives "/home/me/docs".
std::wstring FolderOf(const std::wstring& path) {
  return std::filesystem::path(path).parent_path().wstring();
}

// The error_code overload does not throw for a path that cannot be examined; such a path, like an
// empty one, is simply no folder.
bool IsFolder(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

void WebEngine::Configure(WebEngineSettings settings) { StoredSettings() = std::move(settings); }

const WebEngineSettings& WebEngine::Settings() const { return StoredSettings(); }

// Asked when the desktop has already refused the certificate. Without a check from the program
// that refusal stands. On refusal why, if given, gets the sentence for the page, with the problem
// in brackets when the check names one; on success it is left untouched.
bool WebEngine::TrustsServer(const webkit::TlsFailure& failure, std::wstring* why) const {
  const auto& whyUntrusted = StoredSettings().whyUntrusted;
  const std::wstring host = brisol::Utf8ToWide(failure.host);
  // What the page that did not load says: the words the sign-in uses for
  // the same refusal.
  const std::wstring refused = L"The certificate of " + host + L" is not trusted.";
  if (!whyUntrusted) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The desktop does not trust the certificate of " << host
                                           << L": the page does not load";
    if (why) *why = refused;
    return false;
  }
  const std::wstring problem = whyUntrusted(failure.chainPem, failure.host);
  // An empty answer from the check means the certificate is trusted.
  if (!problem.empty()) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The certificate of " << host << L" is not trusted (" << problem
                                           << L"): the page does not load";
    if (why) *why = refused + L" (" + problem + L")";
    return false;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"The program trusts the certificate of " << host
                                      << L" (the desktop does not): the page loads again";
  return true;
}

// The program's own timer source if one was configured, else the GLib one.
mdl::ITimerSource& WebEngine::Timers() const {
  return StoredSettings().timers ? *StoredSettings().timers : mdl::GlibTimerSource();
}

WebEngine& WebEngine::Instance() {
  // The slot is filled only after the constructor returns, so nothing the constructor runs may
  // call Instance: it would find the slot empty and start a second engine.
  if (!Slot()) Slot().reset(new WebEngine());
  return *Slot();
}

WebEngine::WebEngine() {
  // WebKit comes with its module, loaded here for the first page; without
  // it the engine exists and its panels say why they show nothing.
  if (!webkit::LoadEngine().empty()) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Creating new web engine (WebKitGTK " << webkit::RuntimeVersion() << L")";
  const WebEngineSettings& settings = StoredSettings();
  // Whatever pages stored in the HTTP cache in earlier runs is gone at
  // every start.
  const std::wstring cache = webkit::CacheFolder();
  std::error_code error;
  // Runs before ConfigureEngine, while the engine is not yet set up to use the folder. A failed
  // removal is logged and the start goes on.
  if (IsFolder(cache)) {
    std::filesystem::remove_all(cache, error);
    if (error) {
      BLOG_WARNING(brisol::log_channel::gui) << L"Failed to remove \"" << cache << L"\" ("
                                             << brisol::Utf8ToWide(error.message()) << L")";
    }
  }
  if (settings.remoteDebug) {
    const int port = settings.remoteDebugPort > 0 ? settings.remoteDebugPort : 9056;
    // Loopback only: the inspector can read and change every page.
    g_setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), TRUE);
    BLOG_INFO(brisol::log_channel::gui) << L"Remote inspector on 127.0.0.1:" << port;
  }
  webkit::ConfigureEngine(settings.sandbox, settings.language.empty() ? L"en" : settings.language);
  webkit::DownloadEvents downloads;
  // These callbacks hold this; ShutDown swaps them for empty ones.
  downloads.destination = [this](wxWebView* view, const std::wstring& name) { return ChooseDownloadPath(view, name); };
  downloads.progress = [](wxWebView*, double progress) {
    // The cast cuts off the fraction: a progress of 0.429 is logged as 42%.
    BLOG_DEBUG(brisol::log_channel::gui) << L"Download Updated " << static_cast<int>(progress * 100) << L"%";
  };
  downloads.finished = [this](wxWebView* view, const std::wstring& path) { DownloadFinished(view, path); };
  downloads.failed = [](wxWebView*, const std::wstring& text) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Download failed: " << text;
    if (StoredSettings().downloadFailed) StoredSettings().downloadFailed(text);
  };
  webkit::SetDownloadEvents(std::move(downloads));
  BLOG_INFO(brisol::log_channel::gui) << L"Context is now initialised";
}

void WebEngine::ShutDown() {
  BLOG_INFO(brisol::log_channel::gui) << L"Shutting down web engine";
  // Looks at the slot directly, since Instance would build an engine just to shut it down.
  if (!Slot()) {
    BLOG_INFO(brisol::log_channel::gui) << L"The web engine never started: no page was shown";
    return;
  }
  if (ShutDownDone()) {
    BLOG_INFO(brisol::log_channel::gui) << L"Shutting already called";
    return;
  }
  // Set before the pages are closed, so a second call made while they close returns at once.
  ShutDownDone() = true;
  Slot()->CloseAllBrowsers();
  // After this a download still running no longer reaches the engine or the program's settings
  // callbacks.
  webkit::SetDownloadEvents(webkit::DownloadEvents());
  BLOG_INFO(brisol::log_channel::gui) << L"Web engine shut down";
}

BrowserPanel* WebEngine::CreateBrowser(wxWindow* parent, const std::wstring& url, WebClientHandler::Options options) {
  BLOG_INFO(brisol::log_channel::gui) << L"Create browser for " << brisol::StripUrlQuery(url);
  // The parent window owns the panel; the caller gets a plain pointer and must not delete it.
  auto* panel = new BrowserPanel(parent, wxID_ANY, StoredSettings().version, options, "BrowserPanel");
  panel->LoadUrl(url);
  return panel;
}

void WebEngine::CloseAllBrowsers() {
  BLOG_INFO(brisol::log_channel::gui) << L"Closing all browsers";
  BLOG_INFO(brisol::log_channel::gui) << L"Browser count: " << panels_.size();
  // Each panel's parent owns it and may still call it: only the pages end
  // here (panels leave the list as they do), the panels go with their
  // parents.
  const std::vector<BrowserPanel*> panels = panels_;
  // The loop walks a copy because panels unregister as their pages end, and erasing from panels_
  // would invalidate the iterators of a loop over it.
  for (BrowserPanel* panel : panels) panel->EndPage();
}

void WebEngine::PrepareView(wxWebView& view) {
  const WebEngineSettings& settings = StoredSettings();
  view.SetUserAgent(webkit::UserAgentOf(view) + kUserAgentToken);
  // Menu and developer tools follow the same setting, so neither is offered without remote
  // debugging.
  view.EnableContextMenu(settings.remoteDebug);
  view.EnableAccessToDevTools(settings.remoteDebug);
}

void WebEngine::Register(BrowserPanel* panel) {
  // The count is logged before the panel is added, so the first one reports 0.
  BLOG_INFO(brisol::log_channel::gui) << L"Browser created. Current browser count is " << panels_.size();
  panels_.push_back(panel);
}

void WebEngine::Unregister(BrowserPanel* panel) {
  const auto found = std::find(panels_.begin(), panels_.end(), panel);
  // A panel that is not in the list is ignored, which makes a repeated call harmless.
  if (found == panels_.end()) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Browser is closing. Current browser count is " << panels_.size();
  panels_.erase(found);
}

std::wstring WebEngine::GenerateDownloadPath(const std::wstring& suggestedName) const {
  // A name from the server must not reach another folder.
  std::wstring name = std::filesystem::path(suggestedName).filename().wstring();
  // Keeping only the last part turns "../../etc/notes.txt" into "notes.txt". A name ending in a
  // slash leaves nothing, and "a/.." leaves "..", which would name a folder; both become
  // "download".
  if (name.empty() || name == L"." || name == L"..") name = L"download";
  const std::wstring stored = StoredSettings().downloadFolder ? StoredSettings().downloadFolder() : std::wstring();
  BLOG_INFO(brisol::log_channel::gui) << L"Download folder setting: " << stored;
  // The configured folder comes first, then the desktop's download folder, then the home folder. A
  // setting whose folder no longer exists is passed over.
  if (IsFolder(stored)) return (std::filesystem::path(stored) / name).wstring();
  if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); downloads && IsFolder(brisol::Utf8ToWide(downloads))) {
    BLOG_INFO(brisol::log_channel::gui) << L"Use download folder for the web engine";
    return (std::filesystem::path(brisol::Utf8ToWide(downloads)) / name).wstring();
  }
  BLOG_INFO(brisol::log_channel::gui) << L"No default download folder for the web engine";
  return (std::filesystem::path(brisol::Utf8ToWide(g_get_home_dir())) / name).wstring();
}

// An empty result means the user chose no place. The program's own chooser, when set, replaces the
// dialog entirely.
std::wstring WebEngine::ChooseDownloadPath(wxWebView* view, const std::wstring& suggestedName) {
  const std::wstring proposed = GenerateDownloadPath(suggestedName);
  std::wstring chosen;
  if (StoredSettings().chooseDownloadPath) {
    chosen = StoredSettings().chooseDownloadPath(view, proposed);
  } else {
    // Without a view the dialog has no parent window. The proposed path is split because the
    // dialog takes folder and file name separately.
    wxFileDialog dialog(view ? wxGetTopLevelParent(view) : nullptr, wxFileSelectorPromptStr, FolderOf(proposed),
                        std::filesystem::path(proposed).filename().wstring(), wxFileSelectorDefaultWildcardStr,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) chosen = dialog.GetPath().ToStdWstring();
  }
  // Announced only once a path is chosen, so a cancelled dialog starts nothing for the listeners.
  if (!chosen.empty()) downloadStarted_(view, chosen);
  return chosen;
}

void WebEngine::DownloadFinished(wxWebView* view, const std::wstring& path) {
  BLOG_INFO(brisol::log_channel::gui) << L"Download complete";
  // Stores the folder and not the file, so that the program can offer it for a later download. An
  // empty path leaves the stored folder alone, but the signal below is still sent.
  if (!path.empty() && StoredSettings().storeDownloadFolder) StoredSettings().storeDownloadFolder(FolderOf(path));
  downloadFinished_(view, path);
}

}  // namespace gui
