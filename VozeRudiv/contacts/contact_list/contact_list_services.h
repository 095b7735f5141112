#pragma once

#include <functional>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "ui/base/activity_menu_services.h"

class wxWindow;

namespace mdl {
class Contact;
class IAppStateManager;
class ICallManager;
class ICTIDeviceInfoManager;
class ILocalCallChannel;
class ILocalCallManager;
class IMyCallsManager;
class IQueueManager;
class IContactListManager;
class IRemoteSettings;
class IRemoteSettingsManager;
class ISettingsManager;
class ITimerSource;
class IUserAccount;
}  // namespace mdl

namespace gui {

class ICallMessages;
class IContactSmsWindows;
class IMainView;
struct FrameServices;

// What the contact list reaches outside itself. Inside the program the
// main window fills it from the signed-in account; a test brings its own.
// Any of them may be null or empty: the list leaves out what needs it.
struct ContactListServices {
  mdl::IContactListManager* contacts = nullptr;
  mdl::IUserAccount* account = nullptr;
  mdl::ISettingsManager* settings = nullptr;
  // Dialling a contact (the call-with choice applies).
  mdl::ICallManager* callManager = nullptr;
  // The call waiting for a transfer target.
  mdl::IAppStateManager* appState = nullptr;
  // The calls of this device: intercom calls, calls dragged onto a row.
  mdl::ILocalCallManager* localCalls = nullptr;
  // The user's devices (CTI version 5): the dial button shows the one
  // calls are made with.
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  // Null: the GUI loop's timers.
  mdl::ITimerSource* timers = nullptr;
  // UTC now, whole seconds (the calendars); empty: the system's clock.
  std::function<boost::posix_time::ptime()> now;
  // The blind transfer goes through the main view's keyboard helper.
  IMainView* mainView = nullptr;
  // The main view's side of a row's commands: a command that places, moves
  // or tells about a call clears the dial field; the attendant layout
  // ("Attendant") moves a waiting call otherwise; the messages about a call
  // tell of the view's selected call. Empty: no dial field, no layout, no
  // selected call.
  std::function<void()> clearDialText;
  std::function<std::wstring()> viewName;
  std::function<boost::shared_ptr<mdl::ILocalCallChannel>()> selectedCall;
  // The configuration in force (activities, features); empty: none.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // Tells of each new configuration: the dial buttons' device (CTI version
  // 5 on or off) and the headings' SMS button follow it. Null: they follow
  // only the local settings.
  mdl::IRemoteSettingsManager* remoteSettingsManager = nullptr;
  // Opens the chat with the contact; empty: no chat button.
  std::function<void(mdl::Contact&)> openChat;
  // Messages about a call (the SMS and e-mail "about this call" buttons,
  // offered while the user answers an attendant queue and has a call);
  // empty or null: none.
  std::function<ICallMessages*()> infoMessages;
  mdl::IQueueManager* queues = nullptr;
  mdl::IMyCallsManager* myCalls = nullptr;
  // The program's SMS windows; empty (or null): no SMS from the list.
  std::function<IContactSmsWindows*()> smsFrames;
  // Hands a mailto: text to the desktop's mail program; empty: OpenMailTo.
  // optional: the desktop's mail program by default; tests read the address
  std::function<void(const std::wstring&)> openMail;
  // Asks for the e-mail application while none is chosen (a modal dialog
  // over the list), true once one is; empty: nothing asked.
  std::function<bool(wxWindow* parent, mdl::ISettingsManager&)> chooseEmailClient;
  // What the chosen e-mail application takes between two addresses; empty:
  // ",".
  std::function<std::wstring(const mdl::ISettingsManager&)> emailSeparator;
  // The personal contact editor for a contact (one window per contact);
  // empty: the configuration's edit page instead.
  std::function<void(const boost::shared_ptr<mdl::Contact>&)> editContact;
  // The configuration's page for editing a contact: the window title and
  // the contact's list address; empty: none.
  std::function<void(const std::wstring&, const std::wstring&)> openContactPage;
  // What a contact's presence menu works with, by the contact's display
  // name; empty: the activity is plain text.
  std::function<ActivityMenuServices(const std::wstring&)> activityMenus;
};

// The services of the main window's signed-in account; `view` is the main
// view (its remote settings, its transfers), which may be null. The
// transfers' state and the chat are the caller's to add.
ContactListServices ContactListServicesFor(const FrameServices& frame, IMainView* view);

}  // namespace gui
