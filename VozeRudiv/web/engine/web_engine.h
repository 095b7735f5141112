#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "web/engine/web_client_handler.h"

class wxWebView;
class wxWindow;
namespace mdl {
class ITimerSource;
}

namespace gui {

class BrowserPanel;
namespace webkit {
struct TlsFailure;
}

// What the program tells the web engine before its first page.
struct WebEngineSettings {
  // "/locale/language": the language pages are offered first.
  std::wstring language = L"en";
  // The command line's remote debugging: WebKit's inspector on
  // 127.0.0.1:<port> (9056 when 0) and the pages' "Inspect Element".
  bool remoteDebug = false;
  int remoteDebugPort = 0;
  // What getVersion() of the bridge answers: the application's four-part
  // build number and the engine's version in square brackets.
  std::wstring version;
  // The web processes run in WebKit's sandbox (bubblewrap).
  bool sandbox = true;
  // The folder last saved into ("/general/cef-download-path") and its
  // update after a download.
  std::function<std::wstring()> downloadFolder;
  std::function<void(const std::wstring&)> storeDownloadFolder;
  // Lets the user confirm or change where a download goes, starting at the
  // proposed path; empty answer: cancelled. Empty: a save dialog.
  std::function<std::wstring(wxWebView* view, const std::wstring& proposedPath)> chooseDownloadPath;
  // Tells the user that a download did not land, and why (WebKit's text).
  std::function<void(const std::wstring& why)> downloadFailed;
  // The pages' timers; null: the program's (mdl::GlibTimerSource()).
  mdl::ITimerSource* timers = nullptr;
  // The program's own judgement of a server's chain (its certificate store):
  // empty when it trusts the chain for the host, else why not. A page whose
  // server the desktop does not trust loads when this trusts it; empty
  // function: only what the desktop trusts.
  std::function<std::wstring(const std::vector<std::string>& chainPem, const std::string& host)> whyUntrusted;
};

// The process's web engine: started once (before the first page), it
// clears the HTTP cache of earlier runs, sets WebKit up, makes the browser
// panels and keeps the list of those alive, and at exit ends every page
// before the toolkit goes. GUI thread.
class WebEngine {
 public:
  typedef boost::signals2::signal<void(wxWebView* view, const std::wstring& path)> DownloadSignal;

  // Before the first Instance(); later calls change only what is read at
  // each use (download folder, version of panels made from then on).
  static void Configure(WebEngineSettings settings);
  // Starts the engine on the first call (the first panel makes it: WebKit's
  // set-up is not paid by a run that shows no page).
  static WebEngine& Instance();
  // Ends every page; a second call only logs.
  static void ShutDown();

  // A panel with its view, child of the parent, loading the address.
  BrowserPanel* CreateBrowser(wxWindow* parent, const std::wstring& url,
                              WebClientHandler::Options options = WebClientHandler::Options());
  void CloseAllBrowsers();
  std::size_t BrowserCount() const { return panels_.size(); }
  const WebEngineSettings& Settings() const;
  // Whether a page's server the desktop refused is one the program trusts
  // (WebEngineSettings::whyUntrusted); logs the decision.
  bool TrustsServer(const webkit::TlsFailure& failure, std::wstring* why = nullptr) const;
  mdl::ITimerSource& Timers() const;

  // The path proposed for a download: the last folder saved into when it
  // still is a folder, else the user's Downloads folder, else the home
  // folder; the suggested name's folder parts are dropped.
  std::wstring GenerateDownloadPath(const std::wstring& suggestedName) const;

  boost::signals2::connection ConnectOnDownloadStarted(const DownloadSignal::slot_type& slot) {
    return downloadStarted_.connect(slot);
  }
  boost::signals2::connection ConnectOnDownloadFinished(const DownloadSignal::slot_type& slot) {
    return downloadFinished_.connect(slot);
  }

  // For BrowserPanel.
  void PrepareView(wxWebView& view);
  void Register(BrowserPanel* panel);
  void Unregister(BrowserPanel* panel);

 private:
  WebEngine();
  std::wstring ChooseDownloadPath(wxWebView* view, const std::wstring& suggestedName);
  void DownloadFinished(wxWebView* view, const std::wstring& path);

  std::vector<BrowserPanel*> panels_;
  DownloadSignal downloadStarted_;
  DownloadSignal downloadFinished_;
};

}  // namespace gui
