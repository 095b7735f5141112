#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mdl {
class IAppStateManager;
class ICallManager;
class ICTIDeviceInfoManager;
class ICommHistoryManager;
class IContactSearch;
class IEventLogManager;
class ILocalCallManager;
class IMwiManager;
class IRemoteSettingsManager;
class ISettingsManager;
class ITimerSource;
class IUserAccount;
class IVcardCache;
namespace contact {
class IContactManager;
}
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

class IMainView;
class IMediaControl;
struct FrameServices;

// What the history windows reach outside themselves: the account's
// history, call log, message-waiting and file cache services, the account
// (its events and its configuration), the calls (dialling, transfers, the
// media player's pause on a new call), the local contact search, the main
// view (its dial field), and the ways out to the desktop. Inside the
// program the main window fills them in from the signed-in account; a test
// brings its own. Any of them may be null or empty: the windows leave out
// what needs it.
struct HistoryServices {
  mdl::ICommHistoryManager* history = nullptr;
  mdl::IEventLogManager* eventLog = nullptr;
  mdl::IMwiManager* messageWaiting = nullptr;
  mdl::IVcardCache* cache = nullptr;
  mdl::IUserAccount* account = nullptr;
  mdl::IRemoteSettingsManager* remoteSettingsManager = nullptr;
  mdl::ISettingsManager* settings = nullptr;
  mdl::IAppStateManager* appState = nullptr;
  // Dialling a party (the call-with choice applies).
  mdl::ICallManager* callManager = nullptr;
  // A new call pauses the voice message that plays.
  mdl::ILocalCallManager* localCalls = nullptr;
  // The user's devices (CTI version 5): the dial buttons show the one calls
  // are made with.
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  // Reverse look-ups of numbers in the local contacts; null: the list makes
  // its own with makeContactSearch, else nothing is found.
  mdl::IContactSearch* contactSearch = nullptr;
  std::function<std::unique_ptr<mdl::IContactSearch>()> makeContactSearch;
  // The user's stored contacts, their states and the buddy list (the rows'
  // contact buttons), and the labels of the contact editor's numbers; null:
  // no contact buttons do anything.
  mdl::contact::IContactManager* contacts = nullptr;
  mdl::labels::IPhoneLabelManager* phoneLabels = nullptr;
  // Opens the server's page that adds a contact (without the personal
  // contact editor); empty: none.
  std::function<void()> openAddContactPage;
  // Null: the GUI loop's timers.
  mdl::ITimerSource* timers = nullptr;
  // Its dial field and its key-down signal; null: none.
  IMainView* mainView = nullptr;
  // Empties the main view's dial field; empty: none.
  std::function<void()> clearDialText;
  // Whether the attendant layout runs (a transfer to a party camps on).
  std::function<bool()> isAttendantView;
  // Opens a downloaded fax with the desktop's viewer; empty: xdg-open.
  // optional: the desktop opens it by default; tests watch the path
  std::function<void(const std::wstring& path)> openFile;
  // The control the voice messages play through; empty: the platform's
  // clip player on the default output.
  // optional: the clip player by default; tests give a recording one
  std::function<std::unique_ptr<IMediaControl>()> makeMediaControl;
};

// The services of the main window's signed-in account; `view` is the main
// view (its dial field), which may be null.
HistoryServices HistoryServicesFor(const FrameServices& frame, IMainView* view);

// The list's own contact search when the services name none (else null).
std::unique_ptr<mdl::IContactSearch> OwnContactSearch(const HistoryServices& services);

}  // namespace gui
