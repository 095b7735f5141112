#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

class wxWebView;
class wxWebViewEvent;

namespace mdl {
class IOneShotTimer;
}

namespace gui {

class PageBridge;

namespace webkit {
class NativeView;
struct AuthChallenge;
struct Credentials;
struct LoadFailure;
struct MainResponse;
struct Navigation;
}  // namespace webkit

// What one view's page does, told to its owner: loads begun, ended and
// failed, told apart as wx alone cannot (a failed load there shows its own
// page and then reports it loaded; an HTTP error status loads "fine"; a
// download is reported as an interrupted load), titles, and the requests a
// page makes of the program: windows it opens (on the user's press, one per
// press) and links it sends elsewhere go to the user's browser, navigations
// of the main frame to an origin the bridge does not allow too, a server
// certificate the desktop refused is put to the program's own check, and authentication is answered only for an
// allowed origin, never for a proxy, and once (a rejected answer is not
// repeated). GUI thread.
class WebClientHandler {
 public:
  typedef boost::signals2::signal<void()> BeginSignal;
  // The main resource's HTTP status (0 when there is none, as for a page of
  // the program's own).
  typedef boost::signals2::signal<void(int status)> EndSignal;
  // A code (WebKit's error code; the HTTP status for an answer of 400 or
  // more; 401 for an authentication not answered; -1 when the page's process
  // ended), the text, the address.
  typedef boost::signals2::signal<void(long code, const std::wstring& text, const std::wstring& url)> FailedSignal;
  typedef boost::signals2::signal<void(const std::wstring& title)> TitleSignal;

  struct Options {
    // The program's page for a failed load instead of WebKit's.
    bool showErrorPage = true;
    // A link clicked with Ctrl (or the middle button) opens outside.
    bool ctrlClickOutside = false;
    // Main-frame navigations to origins the bridge does not allow go to the
    // user's browser.
    bool keepToAllowedOrigins = true;
  };

  WebClientHandler(wxWebView& view, PageBridge& bridge, Options options);
  ~WebClientHandler();
  WebClientHandler(const WebClientHandler&) = delete;
  WebClientHandler& operator=(const WebClientHandler&) = delete;

  boost::signals2::connection ConnectOnLoadBegin(const BeginSignal::slot_type& slot) { return begin_.connect(slot); }
  boost::signals2::connection ConnectOnLoadEnd(const EndSignal::slot_type& slot) { return end_.connect(slot); }
  boost::signals2::connection ConnectOnLoadFailed(const FailedSignal::slot_type& slot) { return failed_.connect(slot); }
  boost::signals2::connection ConnectOnTitleChange(const TitleSignal::slot_type& slot) { return title_.connect(slot); }

  // Loads the address. While an earlier load of ours is under way (the
  // program's error page's too) the address waits (the newest one asked
  // for) until that load ends, fails or has had kLoadSettleMs, and the
  // earlier load then ends unreported, as a load superseded by a newer one
  // does: a navigation sent while WebKit still starts the previous one's
  // web process can be lost, and the view then shows nothing for good (an
  // address loaded again at once after the page's process had ended was
  // lost while the error page's load started a new one).
  void Load(const std::wstring& url);
  static constexpr unsigned kLoadSettleMs = 10000;

  // Answers the pages' authentication requests (of the allowed origins).
  void SetCredentials(const std::wstring& user, const std::wstring& password);
  void ShowDevTools();
  void CloseDevTools();
  // True from a load's start until its end or failure.
  bool IsLoading() const { return loading_; }
  // The last load's outcome: it failed (at the network, or with an HTTP
  // error status) and the page shown is not the one asked for.
  bool LastLoadFailed() const { return lastFailed_; }

 private:
  void OnLoadStarted();
  void OnLoadFinished(int status);
  bool OnLoadFailed(const webkit::LoadFailure& failure);
  bool OnNavigation(const webkit::Navigation& navigation);
  bool OnMainResponse(const webkit::MainResponse& response);
  std::optional<webkit::Credentials> OnAuthenticate(const webkit::AuthChallenge& challenge);
  void Fail(long code, const std::wstring& text, const std::wstring& url);
  void Navigate(const std::wstring& url);
  // The program's own page for a failure, a load of ours under way.
  void ShowErrorPage(const std::wstring& html, const std::wstring& url);
  // A load of ours is under way from now on.
  void AwaitOwnLoad();
  // The load under way is over: true when a waiting address now loads.
  bool Settle();
  void OnTitle(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);

  wxWebView& view_;
  PageBridge& bridge_;
  Options options_;
  std::unique_ptr<webkit::NativeView> native_;
  std::optional<std::pair<std::wstring, std::wstring>> credentials_;
  bool loading_ = false;
  bool lastFailed_ = false;
  bool authRefused_ = false;
  bool ownLoadUnderWay_ = false;
  // The view loads a blank page as it is made, on its web process's time
  // (the program waits for no process): that load is the first one under
  // way, and none of its events is the program's, also when they come
  // after its settle time (a web process that went on late), until a load
  // of ours replaces it.
  bool madeLoad_ = true;
  std::wstring waitingUrl_;
  std::unique_ptr<mdl::IOneShotTimer> settleTimer_;
  BeginSignal begin_;
  EndSignal end_;
  FailedSignal failed_;
  TitleSignal title_;
};

}  // namespace gui
