#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "program/feature_manager/iview_host.h"

namespace mdl {

class ILiveAidManager;
class IOneShotTimer;
class IRemoteSettings;
class ITimerSource;
class LiveAidItem;
class SoftwareUpgrade;

// Chooses and starts the main window's view, switches views on the user's
// request ("/general/view" remembers the choice), offers the optional views
// the configuration allows, and on each new configuration document applies
// the language, mirrors server features into "/configuration/..." and asks
// the user, through a live aid notice, to restart the view or the engine's
// server connection when the document needs it. GUI thread.
class FeatureManager : public IFeatureManager, private boost::noncopyable {
 public:
  struct Services {
    // Both may be null (no engine): no configuration updates then.
    IRemoteSettingsManager* remoteSettings = nullptr;
    ISettingsManager* settings = nullptr;
    IViewHost* host = nullptr;
    ITimerSource* timers = nullptr;
    // The account connects again with the new server settings.
    std::function<void()> notifyProxySettingsChanged;
    std::wstring applicationName;
    // Where the restart notice goes; empty: the application's live aid list.
    std::weak_ptr<ILiveAidManager> liveAid;
    // The program has an ACD agent window: without one the ACD view is never
    // offered, and a stored "ACD" starts the standard view.
    bool acdWindow = false;
    // The premium-attendant start option: its view is always offered.
    bool razeverIdiravuriOption = false;
    // Checks each document's versions last; may be null.
    SoftwareUpgrade* upgrade = nullptr;
  };

  explicit FeatureManager(Services services);
  ~FeatureManager() override;

  // IFeatureManager
  Views GetAvailableViews() const override { return availableViews_; }
  bool IsAttendantView() const override;
  bool KeepBlindTransferredCallsInAttendantViewUntilCompleted() const override;
  FeatureSetSignal::Connection ConnectOnFeatureSetChanged(const FeatureSetSignal::Slot& slot) override {
    return availableViewsChanged_.Connect(slot);
  }
  bool GetRefreshFlag(int index) const override;
  void SetRefreshFlag(int index, bool value) override;

  // Starts the named view's window ("Standard2", "Attendant",
  // "RazeverIdiravuri", "ACD"; any other name is "Standard2"), keeping a
  // running standard window for the three standard views.
  void StartView(const std::wstring& name, bool show);
  // Closes what runs and starts the view from the GUI loop; a newer request
  // replaces one not yet run.
  void StartViewAsync(std::wstring name);
  // Starts the first window held back for the sign-in's first document
  // now (the sign-in failed, or the account went away); nothing when none
  // waits.
  void StartWaitingView();
  bool IsViewWaiting() const { return waitingView_.has_value(); }
  // The user picked a view in the View menu.
  void ChangeView(const std::wstring& name);
  // Sign-out and shutdown.
  void StopView(bool dropRestartNotice);
  // Builds the translations of the language ("sv", "sv_SE"; empty or unknown:
  // the system's); true when a running view must be restarted for it.
  bool ApplyLanguage(const std::wstring& language);

  std::wstring GetCurrentViewName() const { return currentViewName_; }
  // The notice shown by the last restart request; null when none.
  LiveAidItem* GetRestartNotice() const { return restartNotice_.get(); }

 private:
  bool ViewRuns() const;
  void CloseRunningView();
  void EnsureStandardWindow();
  void OnRemoteSettingsUpdated(const IRemoteSettings& current, const IRemoteSettings& previous,
                               RemoteSettingsAction* action);
  bool NeedsEngineRestart(const IRemoteSettings& current, const IRemoteSettings& previous) const;
  bool NeedsViewRestart(const IRemoteSettings& current);
  void ShowRestartViewMessage(const std::wstring& view, bool engineRestart);
  void OnRestartClicked(const std::wstring& view, bool engineRestart);

  Services services_;
  FeatureSetSignal availableViewsChanged_;
  IRemoteSettingsManager::SettingsChangedSignal::Connection remoteSettingsConnection_;
  std::wstring restartViewName_;
  std::wstring currentViewName_;
  std::unique_ptr<IOneShotTimer> pendingStart_;
  bool languageBuilt_ = false;
  // A profile no document has reached builds its first window only with
  // the first document's mirrors in place.
  struct WaitingView {
    std::wstring name;
    bool show = true;
  };
  std::optional<WaitingView> waitingView_;
  std::unique_ptr<IOneShotTimer> waitingTimer_;
  bool waitOver_ = false;
  Views availableViews_;
  std::unique_ptr<LiveAidItem> restartNotice_;
  std::array<bool, 3> refreshFlags_{};
  ISettingsManager::ChangeSignal::Connection serverChangedConnection_;
};

}  // namespace mdl
