#pragma once

#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "ui/call_device/call_device_look.h"

class wxWindow;

namespace mdl {
class Contact;
class Presentity;
class IAlertHandler;
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

// What the chat window reads of the peer's presence: whether the peer is
// signed in (open), idle, and whether its client takes part in
// collaboration. GUI thread.
class IChatPresence {
 public:
  typedef Signal<void()> ChangedSignal;

  virtual ~IChatPresence() = default;
  virtual bool IsOpen() const = 0;
  virtual bool IsIdle() const = 0;
  virtual bool SupportsCollaboration() const = 0;
  // The presence document's reader, for what the window's head shows of it
  // (the contact list's look, the note, the SMS capability); null: none.
  virtual boost::shared_ptr<mdl::Presentity> GetPresentity() const = 0;
  virtual ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) = 0;
};

// What the chat windows and their manager reach outside their conversation.
// Any of them may be missing: the window then leaves out what needs it.
struct ChatServices {
  // Window sizes, the notification settings, the account the chats belong to.
  mdl::ISettingsManager* settings = nullptr;
  // The message sound.
  boost::shared_ptr<mdl::IAlertHandler> alertHandler;
  // The configuration in force: the user's own name, collaboration.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // The window the chat windows open beside (the main window).
  std::function<wxWindow*()> referenceWindow;
  // The peer's presence; null while the program knows none for the contact
  // (the window then neither blocks the input nor calls the peer away).
  std::function<std::shared_ptr<IChatPresence>(const boost::shared_ptr<mdl::Contact>&)> presence;
  // The contact list's entry of the peer, whose card, calls and record the
  // window's head shows as the list does; null or empty: the peer as the
  // conversation knows it (its address).
  std::function<boost::shared_ptr<mdl::Contact>(const boost::shared_ptr<mdl::Contact>&)> listedContact;
  // Where the time-stamp notes' waits come from; null: the GUI loop.
  mdl::ITimerSource* timers = nullptr;
  // Calls the peer (the call-with choice applies); empty: no dial button.
  std::function<void(const boost::shared_ptr<mdl::Contact>&)> call;
  // The device calls are made with, for the dial button's picture and
  // label; empty: this program.
  std::function<CallDeviceLook()> callDevice;
  // Whether the SMS service is on, and the SMS window to the peer; either
  // empty: no SMS button.
  std::function<bool()> smsStarted;
  std::function<void(const boost::shared_ptr<mdl::Contact>&)> sendSms;
  // The names of the phone labels, for the numbers of the contact's
  // details; empty or null: the numbers' kinds.
  std::function<mdl::labels::IPhoneLabelManager*()> phoneLabels;
};

}  // namespace gui
