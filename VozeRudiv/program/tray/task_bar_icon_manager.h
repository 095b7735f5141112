#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>
#include <wx/icon.h>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/remote_settings/iremote_settings.h"

class wxMenu;
class wxMenuItem;

namespace mdl {
class ILocalCallManager;
class IOneShotTimer;
class ISoundSettings;
class ITimerSource;
class IUserAccount;
namespace adhocconf {
class IAdHocConfChannel;
}
}  // namespace mdl

namespace gui {

class DesktopNotifier;
class ITrayIcon;

// The tray icon: one of four status pictures with a tool tip naming the
// program and its sign-in state, the menu built afresh each time it opens
// and the actions behind it, and notices ("balloons") through the desktop's
// notification server. A picture the desktop refuses is tried again every
// second; every fourth refusal in a row makes the icon anew. GUI thread.
class TaskBarIconManager {
 public:
  // Menu command ids of the tray's own entries.
  static constexpr int kOpen = 6044;
  static constexpr int kAnswerCall = 6440;
  static constexpr int kHangupCall = 6441;
  static constexpr int kHangupConference = 6442;
  static constexpr int kMuteToggle = 6443;
  // About and Exit reach the program as wxID_ABOUT and wxID_EXIT; the menu
  // keeps ids of its own because the toolkit gives stock ids their stock
  // accelerators (Ctrl+Q for Exit), which are not the program's keys.
  static constexpr int kAbout = 6444;
  static constexpr int kExit = 6445;
  static constexpr int kFirstActivity = 6046;
  static constexpr int kLastActivity = 6086;

  // What the manager reaches, asked afresh each time (the account and its
  // calls come and go); an empty function or a null result is "none".
  struct Services {
    std::wstring applicationName;
    std::function<mdl::IUserAccount*()> account;
    std::function<mdl::ILocalCallManager*()> localCalls;
    std::function<mdl::ISoundSettings*()> sound;
    // The activities of the configuration in force.
    std::function<mdl::IRemoteSettings::Activities()> activities;
    // The user's current activity id, and choosing one; without a setter
    // the Activity entry stays disabled.
    std::function<std::wstring()> currentActivity;
    std::function<void(const std::wstring&)> setActivity;
    // A status picture by file name ("StatusOnline.ico").
    std::function<wxIcon(const std::wstring&)> loadIcon;
    // A new icon in the notification area for this manager.
    std::function<std::unique_ptr<ITrayIcon>(TaskBarIconManager&)> createIcon;
    // Whether the desktop has a notification area at all; told once when not.
    std::function<bool()> trayAvailable;
    std::function<void(const std::wstring&)> sayNoTray;
    // Where balloons show; made after the tray.
    std::function<DesktopNotifier*()> notifier;
    mdl::ITimerSource* timers = nullptr;
  };

  explicit TaskBarIconManager(Services services);
  ~TaskBarIconManager();
  TaskBarIconManager(const TaskBarIconManager&) = delete;
  TaskBarIconManager& operator=(const TaskBarIconManager&) = delete;

  // Shows the icon (offline) and follows the account, the microphone and
  // the calls. Again: a new icon.
  void Start();
  // Takes the icon out of the tray at once and stops following; the icon
  // object goes on the next timer turn (its menu's command may still run).
  void Stop();
  bool IsStarted() const { return started_; }

  // A notice on the desktop; false when not started or nothing shows it.
  bool ShowBalloon(const std::wstring& title, const std::wstring& text, int timeoutMs, int flags);

  // The menu as the user opens it; the caller owns it.
  wxMenu* CreatePopupMenu();
  // A command of the menu; false when it is not one of the tray's own.
  bool HandleMenuCommand(int id);

  // Sets picture and tool tip; refused after Stop.
  void SetStatusIcon(const std::wstring& picture, const std::wstring& text);

  // The text the tray shows for an account event kind.
  static std::wstring StateText(std::int32_t kind);

 private:
  void UpdateStatusIcon(std::int32_t kind, bool muted, std::size_t calls);
  void Refresh(const wchar_t* why);
  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event);
  void OnMicMuteStateChanged(bool muted);
  std::int32_t LastEventKind();
  bool MicMuted();
  std::size_t CallCount();
  void ApplyIcon(const std::wstring& picture, const std::wstring& text);
  void ForgetShown();
  wxIcon Picture(const std::wstring& name);

  wxMenuItem* CreateMuteMenuItem(wxMenu* menu);
  wxMenuItem* CreateActivityMenuItem(wxMenu* menu);
  void OnAnswerCallMenu(const mdl::ILocalCallChannel::Ptr& call);
  void OnHangupCallMenu(const mdl::ILocalCallChannel::Ptr& call);
  void OnHangupConfCallMenu(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference);
  void OnConferenceTransferYesBtn();
  void OnConferenceTransferNoBtn();
  void OnMuteToggleMenu();
  void OnActivityMenu(int id);

  Services services_;
  std::vector<Signal<void()>::Connection> connections_;
  std::unique_ptr<ITrayIcon> taskIcon_;
  // The one pending deferred call: a retry, or the icon's release.
  std::unique_ptr<mdl::IOneShotTimer> asyncExec_;
  bool started_ = false;
  unsigned setIconFailures_ = 0;
  // What taskIcon_ shows, empty when that is not known (a new icon, a
  // refused picture): a state that shows the same (a mute change without a
  // call) hands the toolkit nothing.
  std::wstring shownPicture_;
  std::wstring shownToolTip_;
  // Each picture read once: wxGTK keeps the pixbuf it makes from every new
  // bitmap it is given, but makes none for a bitmap it was given before.
  std::map<std::wstring, wxIcon> pictures_;
  bool noTrayTold_ = false;
  // What the last menu offered: its calls (held weakly; the entries hold
  // them while the menu exists) and the activity ids it listed.
  boost::weak_ptr<mdl::ILocalCallChannel> menuAnswer_;
  boost::weak_ptr<mdl::ILocalCallChannel> menuHangup_;
  boost::weak_ptr<mdl::adhocconf::IAdHocConfChannel> menuHangupConference_;
  // The conference the "Hang up meeting?" question is about, and its answers.
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> pendingConference_;
  boost::signals2::scoped_connection transferYesConnection_;
  boost::signals2::scoped_connection transferNoConnection_;
  std::vector<std::wstring> menuActivities_;
};

}  // namespace gui
