#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/moxtra/imoxtra.h"
#include "web/collaboration/collab_urls.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

class IWidgetPage;
struct CollabServices;

// Gets the collaboration rooms page into its page: asks the shared
// collaboration access for credentials and a token (the waiting page
// meanwhile), loads the rooms page with them, retries every 10 s after a
// failure, and at 90 % of the token's life (5.4 h at most) says that the
// page must be reloaded; the panel decides when. A completion that another
// component asked for refreshes the loader's result and its refresh time
// but does not reload a rooms page the user works in. GUI thread.
class RudoveLoader : private boost::noncopyable {
 public:
  enum class Shown { Nothing, Waiting, Error, Rooms };
  typedef boost::signals2::signal<void(RudoveLoader&)> ReloadSignal;

  static constexpr unsigned kRetryMs = 10000;
  static constexpr long kLifetimeCapSeconds = 21600;
  static unsigned RefreshPeriodMs(long lifetimeSeconds);

  RudoveLoader(IWidgetPage& page, const CollabServices& services);
  virtual ~RudoveLoader();

  // Starts a fetch; keepPage leaves what the page shows until the rooms
  // page comes.
  virtual void LoadInitPage(const std::wstring& message, bool keepPage);
  void ShowMessage(const std::wstring& message);

  bool NeedsReload() const { return needsReload_; }
  boost::signals2::connection ConnectOnRequiresReload(const ReloadSignal::slot_type& slot);

  const CollabUrls& Urls() const { return urls_; }
  const mdl::moxtra::IMoxtra::Result& LastResult() const { return lastResult_; }
  Shown GetShown() const { return shown_; }
  bool IsRetryPending() const { return retryTimer_ != nullptr; }
  bool IsRefreshPending() const { return refreshTimer_ != nullptr; }

 private:
  void OnMoxtraCredsFetchCompleted(const boost::shared_ptr<mdl::moxtra::IMoxtra>& access,
                                   const mdl::moxtra::IMoxtra::Result& result);
  void OnTokenFetchRetryTimerFired();
  void OnTokenRefreshTimerFired();

  IWidgetPage& page_;
  const CollabServices& services_;
  CollabUrls urls_;
  boost::signals2::scoped_connection resultConnection_;
  mdl::moxtra::IMoxtra::Result lastResult_;
  std::unique_ptr<mdl::IOneShotTimer> refreshTimer_;
  std::unique_ptr<mdl::IOneShotTimer> retryTimer_;
  ReloadSignal requiresReload_;
  bool needsReload_ = false;
  bool asked_ = false;
  Shown shown_ = Shown::Nothing;
};

// Both halves of a fetch came.
inline bool IsGoodResult(const mdl::moxtra::IMoxtra::Result& result) {
  return result.hasToken && result.hasCredentials;
}

}  // namespace gui
