#pragma once

#include <functional>
#include <string>

#include "ui/base/activity_menu_services.h"

class wxWindow;

namespace mdl {
class ICTIDeviceInfoManager;
class IAppSettings;
class ICallManager;
class ICTICallManager;
class IFeatureManager;
class ILocalCallManager;
class IMyCallsManager;
class IQueueManager;
class IRemoteSettingsManager;
class ISettingsManager;
class ISoundSettings;
class ITimerSource;
class IUserAccount;
class IUserTicketManager;
namespace callcontrol {
class ICallControlManager;
class ICTICallControlManager;
}  // namespace callcontrol
namespace callrouting {
class ICallRoutingManager;
}
namespace diversion {
class IDiversionManager;
}
namespace presence {
class IPersonalPresenceManager;
class IShortcutManager;
}  // namespace presence
}  // namespace mdl

namespace gui {

// What a main frame is built with. Everything but the settings may be null
// (or empty): a manager the program does not have yet leaves the entries that
// need it disabled, and its signals unheard. Pointers are not owned and
// outlive the frame.
struct FrameServices {
  mdl::ISettingsManager* settings = nullptr;
  const mdl::IAppSettings* branding = nullptr;
  std::wstring applicationName = L"VozeRudiv";
  // The installation holds help pages of its own (Help > Help opens them
  // when the branding names no help page).
  bool hasHelpPages = false;

  mdl::IUserAccount* account = nullptr;
  mdl::IRemoteSettingsManager* remoteSettingsManager = nullptr;
  mdl::IUserTicketManager* tickets = nullptr;
  mdl::ICallManager* callManager = nullptr;
  // The account's calls of this device, which the calls tab shows.
  mdl::ILocalCallManager* localCalls = nullptr;
  // The sound devices, which tell why no call could be placed; null: the
  // engine's.
  mdl::ISoundSettings* sound = nullptr;
  mdl::IFeatureManager* featureManager = nullptr;
  mdl::IMyCallsManager* myCalls = nullptr;
  mdl::IQueueManager* queues = nullptr;
  mdl::presence::IPersonalPresenceManager* personalPresence = nullptr;
  mdl::presence::IShortcutManager* shortcuts = nullptr;
  mdl::callrouting::ICallRoutingManager* callRouting = nullptr;
  mdl::diversion::IDiversionManager* diversion = nullptr;
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
  mdl::callcontrol::ICTICallControlManager* ctiCallControl = nullptr;
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  mdl::ICTICallManager* ctiCalls = nullptr;
  // Null: the program's GLib timers.
  mdl::ITimerSource* timers = nullptr;

  // Opens an address in the desktop's browser. Empty: wxLaunchDefaultBrowser.
  std::function<void(const std::wstring& url)> openInBrowser;
  // Opens a server page with a title. Empty: the desktop's browser, since the
  // program has no window of its own for server pages yet.
  std::function<void(const std::wstring& title, const std::wstring& url)> openServicePage;
  // Opens the activity-diversion dialog; empty: the entry is disabled.
  std::function<void()> showActivityDiversions;
  // Opens the presence shortcut dialog; empty: the entry is disabled.
  std::function<void()> showPresenceShortcuts;
  // Opens the user's future presences; empty: the entry is disabled.
  std::function<void()> showFuturePresence;
  // What a contact's presence menu works with, by the contact's display
  // name; empty: contacts' activities are plain text.
  std::function<ActivityMenuServices(const std::wstring& displayName)> contactActivityMenus;
  // The preferences dialog over the frame; empty: "&Options..." is disabled.
  std::function<void(wxWindow* parent)> showOptions;
  // Ends the session and returns to the sign-in dialog; empty: the entry is
  // disabled.
  std::function<void()> signOut;
  // The user picked a view in the View menu ("Standard2", "Attendant",
  // "RazeverIdiravuri", "ACD"); without it the window switches its own layout.
  std::function<void(const std::wstring& view)> changeView;
  // Downloads and installs the version the server requires (the network
  // notice's install link); empty: the link does nothing.
  std::function<void()> startUpgrade;
  // The log file of this run or, with true, of the one before; empty when
  // there is none.
  std::function<std::wstring(bool previous)> findLogFile;
  // The remote-call alerts; empty: no sound is played.
  std::function<void(const std::wstring& soundFile)> playSound;
  std::function<void()> stopSound;
};

}  // namespace gui
