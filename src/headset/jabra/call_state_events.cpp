/*
 * Makes the headsets' lamps, ringers and hook state follow the engine's call events. A handler
 * locks the gate, gives up if the gate has no manager, updates the pending or current call id in
 * the manager and then sends commands to the devices. A call is pending from onCalling or
 * onRinging until onConnected makes it current. CallEventSink reads the same ids and hold records
 * to interpret buttons, so the order of record and command matters. The gate's mutex also guards
 * ringing_.
 */
#include "headset/jabra/call_state_events.h"

#include <mutex>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "headset/jabra/jabra_manager.h"

namespace jabra {

namespace {

// Declares two locals, so it fits once in a scope. The label is kept in a named string because the
// logger is given a pointer to its characters. Being a macro, it logs the function and line of the
// handler that uses it.
#define JABRA_EVENT_SCOPE(label)                                                                                  \
  const std::string scopeLabel = (label);                                                                          \
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug, \
                                              brisol::log_channel::headset, scopeLabel.c_str())

// Takes the setter as a member pointer, so that the log line and the command share one value.
// Device 3 gives "Jabra_SetHold true for device 3" here and "Jabra_SetHold 1 for device 3" from
// CommandValue.
void Command(IJabraLibrary& library, const wchar_t* name, std::uint16_t id, bool on,
             void (IJabraLibrary::*set)(std::uint16_t, bool)) {
  BLOG_DEBUG(brisol::log_channel::headset) << name << (on ? L" true" : L" false") << L" for device " << id;
  (library.*set)(id, on);
}

// The lines where the value is not fixed by the event.
void CommandValue(IJabraLibrary& library, const wchar_t* name, std::uint16_t id, bool on,
                  void (IJabraLibrary::*set)(std::uint16_t, bool)) {
  BLOG_DEBUG(brisol::log_channel::headset) << name << L" " << (on ? 1 : 0) << L" for device " << id;
  (library.*set)(id, on);
}

void SendOffHook(IJabraLibrary& l, std::uint16_t id, bool on) {
  Command(l, L"Jabra_SetOffHook", id, on, &IJabraLibrary::Jabra_SetOffHook);
}
void SendRinger(IJabraLibrary& l, std::uint16_t id, bool on) {
  Command(l, L"Jabra_SetRinger", id, on, &IJabraLibrary::Jabra_SetRinger);
}
void SendHold(IJabraLibrary& l, std::uint16_t id, bool on) {
  Command(l, L"Jabra_SetHold", id, on, &IJabraLibrary::Jabra_SetHold);
}

}  // namespace

// The gate is shared because the engine connection takes ownership of this handler, so it can be
// called when the manager is gone; a null manager in the gate then turns the events into no-ops.
CallStateEvents::CallStateEvents(std::shared_ptr<EventGate> gate) : gate_(std::move(gate)) {}

void CallStateEvents::onCalling(const std::string& callId) {
  JABRA_EVENT_SCOPE("callId: " + callId);
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  // An outgoing call is pending too, but ringing_ stays as it was: it stands for incoming calls
  // and steers EndCurrentCall.
  manager->SetPendingCallId(callId);
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    if (library.Jabra_IsDeviceAttached(id)) SendOffHook(library, id, true);
  }
}

void CallStateEvents::onRinging(const std::string& callId) {
  JABRA_EVENT_SCOPE("callId: " + callId);
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  ringing_ = true;
  manager->SetPendingCallId(callId);
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    if (library.Jabra_IsDeviceAttached(id) && library.Jabra_IsRingerSupported(id)) SendRinger(library, id, true);
  }
}

void CallStateEvents::onConnected(const std::string& callId) {
  JABRA_EVENT_SCOPE("callId: " + callId);
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  // A call that was not the pending one can connect as well; the pending id and ringing_ then stay
  // for the call that still waits.
  if (callId == manager->GetPendingCallId()) {
    manager->ClearPendingCallId();
    ringing_ = false;
  }
  manager->SetCurrentCallId(callId);
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    if (!library.Jabra_IsDeviceAttached(id)) continue;
    SendOffHook(library, id, true);
    // A hold left from an earlier call is cleared, record first. Otherwise the next flash would
    // ask to resume the new call instead of holding it.
    if (manager->IsDeviceOnHold(id)) {
      manager->SetDeviceOnHold(id, false);
      CommandValue(library, L"Jabra_SetHold", id, false, &IJabraLibrary::Jabra_SetHold);
    }
    if (library.Jabra_IsRingerSupported(id)) SendRinger(library, id, false);
  }
}

void CallStateEvents::onOnHold(const std::string& callId) {
  JABRA_EVENT_SCOPE("callId: " + callId);
  JabraManager* manager;
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    manager = gate_->manager;
    // A hold of a call other than the current one leaves the devices alone.
    if (!manager || callId != manager->GetCurrentCallId()) return;
  }
  std::lock_guard<std::mutex> lock(gate_->mutex);
  manager = gate_->manager;
  if (!manager) return;
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    // Devices already recorded as held are passed over, so a repeated event sends them nothing.
    if (!library.Jabra_IsHoldSupported(id) || manager->IsDeviceOnHold(id)) continue;
    // The record first: a flash pressed as soon as the lamp lights resumes.
    manager->SetDeviceOnHold(id, true);
    SendHold(library, id, true);
    // Comes after the record is set: a dropped hook the headset reports now finds the device on
    // hold, and CallEventSink::OnOffHook does not hang up.
    SendOffHook(library, id, false);
  }
}

void CallStateEvents::onResuming(const std::string& callId) {
  JABRA_EVENT_SCOPE("callId: " + callId);
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    // Takes back the dropped hook of onOnHold. It is sent before the hold is cleared, so the
    // device is off the hook again by the time its record says the call is active.
    SendOffHook(library, id, true);
    if (library.Jabra_IsHoldSupported(id) && manager->IsDeviceOnHold(id)) {
      manager->SetDeviceOnHold(id, false);
      SendHold(library, id, false);
    }
  }
  // The resumed call need not be the one that was current, as when the user switches between two
  // calls; buttons act on it from here on.
  manager->SetCurrentCallId(callId);
}

void CallStateEvents::onTerminated(const std::string& callId) {
  std::string label = "callId: " + callId;
  {
    // Reads the ids for the log only. The block has to end before the lock below, since a
    // std::mutex cannot be locked twice by one thread; the ids are read again there because they
    // may have changed in between.
    std::lock_guard<std::mutex> lock(gate_->mutex);
    if (JabraManager* manager = gate_->manager) {
      label += ", CurrentCallId: " + manager->GetCurrentCallId() + ", PendingCallId: " + manager->GetPendingCallId();
    }
  }
  JABRA_EVENT_SCOPE(label);
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  // A call that is neither current nor pending changes nothing.
  if (callId == manager->GetCurrentCallId()) {
    EndCurrentCall(*manager);
  } else if (callId == manager->GetPendingCallId()) {
    ringing_ = false;
    auto& library = manager->Library();
    // The hook follows the call that remains. If B stops ringing while A is connected, the devices
    // get Jabra_SetOffHook 1; without A they get 0.
    const bool current = manager->HasCurrentCallId();
    for (const auto& device : manager->GetDevices()) {
      const auto id = device.info.deviceID;
      if (!library.Jabra_IsDeviceAttached(id)) continue;
      if (library.Jabra_IsRingerSupported(id)) SendRinger(library, id, false);
      CommandValue(library, L"Jabra_SetOffHook", id, current, &IJabraLibrary::Jabra_SetOffHook);
    }
    manager->ClearPendingCallId();
  }
}

// Runs with the gate's mutex held by onTerminated and must not lock it again.
void CallStateEvents::EndCurrentCall(JabraManager& manager) {
  // Cleared before the commands go out, so a dropped hook the headset reports in answer finds no
  // current call to hang up.
  manager.ClearCurrentCallId();
  auto& library = manager.Library();
  for (const auto& device : manager.GetDevices()) {
    const auto id = device.info.deviceID;
    if (!library.Jabra_IsDeviceAttached(id)) continue;
    // Kept to the end of this device's turn: its end waits for the hang-up
    // the headset sends by itself when its indicators change under a ringing call.
    IgnoreFalseHangupLock filter;
    if (library.Jabra_IsHoldSupported(id)) {
      const bool ringer = library.Jabra_IsRingerSupported(id);
      // With another call ringing, a device with hold and ringer gets ringer off, hook on, hold 0,
      // ringer on, hook off. With none ringing it gets just hold 0 and hook off.
      if (ringing_) {
        // With the current call cleared, a reported hang-up would go to the pending call in
        // CallEventSink::OnOffHook; the filter keeps the ringing call from being rejected.
        filter = manager.IgnoreFalseHangupFromHeadset();
        if (ringer) SendRinger(library, id, false);
        SendOffHook(library, id, true);
      }
      manager.SetDeviceOnHold(id, false);
      CommandValue(library, L"Jabra_SetHold", id, false, &IJabraLibrary::Jabra_SetHold);
      // Puts back the ringer switched off above, as the other call is still waiting for an answer.
      if (ringing_ && ringer) SendRinger(library, id, true);
    }
    SendOffHook(library, id, false);
  }
}

void CallStateEvents::onSystemMicMuteChanged(bool muted) {
  BLOG_DEBUG(brisol::log_channel::headset) << L"JabraManager::MuteMic(" << (muted ? 1 : 0) << L")";
  std::lock_guard<std::mutex> lock(gate_->mutex);
  JabraManager* manager = gate_->manager;
  if (!manager) return;
  auto& library = manager->Library();
  for (const auto& device : manager->GetDevices()) {
    const auto id = device.info.deviceID;
    if (!library.Jabra_IsDeviceAttached(id) || !library.Jabra_IsMuteSupported(id)) continue;
    // The record is kept in step with the engine for devices that can show the state; the others
    // are skipped above and keep theirs.
    manager->SetDeviceMuted(id, muted);
    CommandValue(library, L"Jabra_SetMute", id, muted, &IJabraLibrary::Jabra_SetMute);
  }
}

}  // namespace jabra
