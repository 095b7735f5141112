/*
 * Turns a headset button into at most one request to the engine, chosen by the calls and the
 * device record that JabraManager keeps. ButtonInDataTranslatedFunc serialises the presses and
 * hands hook, mute and flash to their handlers, which prefer a pending call to the current one.
 * The call ids and the hold state are only read here; CallStateEvents updates them when the engine
 * reports the change.
 */
#include "headset/jabra/call_event_sink.h"

#include <exception>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "headset/jabra/jabra_manager.h"

namespace jabra {

namespace {

// Indexed by the input's numeric value, so the order has to match Jabra_HidInput.
const char* const kInputNames[] = {"Undefined", "OffHook", "Mute", "Flash", "Redial", "Key0", "Key1",
                                   "Key2",      "Key3",    "Key4", "Key5",  "Key6",   "Key7", "Key8",
                                   "Key9",      "KeyStar", "KeyPound", "KeyClear", "Online"};

void LogCall(const char* what, const std::string& callId) {
  BLOG_DEBUG(brisol::log_channel::headset) << L" => callService_." << what << L"(" << brisol::Utf8ToWide(callId)
                                           << L")";
}

void LogError(const std::exception& e) {
  BLOG_ERROR(brisol::log_channel::headset) << L"CallEventSink::ButtonInDataTranslatedFunc error: "
                                           << brisol::Utf8ToWide(e.what());
}

}  // namespace

std::string HidInputName(int value) {
  // The 19 names cover 0 to 18: 2 gives "Mute", while 19 and -1 give "Unknown 19" and "Unknown
  // -1".
  if (value >= 0 && value < static_cast<int>(sizeof(kInputNames) / sizeof(kInputNames[0]))) return kInputNames[value];
  return "Unknown " + std::to_string(value);
}

CallEventSink::CallEventSink(varko::remoting::CallServiceIf& callService, JabraManager& manager)
    : callService_(callService), manager_(manager) {}

void CallEventSink::ButtonInDataTranslatedFunc(std::uint16_t deviceID, Jabra_HidInput translatedInData,
                                               bool buttonInData) {
  const std::string label = "deviceID: " + std::to_string(deviceID) +
                            ", translatedInData: " + HidInputName(translatedInData) +
                            ", buttonInData: " + (buttonInData ? "1" : "0");
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug,
                                              brisol::log_channel::headset, label.c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  manager_.DeviceLocked(deviceID);
  try {
    switch (translatedInData) {
      case OffHook:
        OnOffHook(deviceID, buttonInData);
        break;
      case Mute:
        OnMute(deviceID, buttonInData);
        break;
      case Flash:
        OnFlash(deviceID);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogError(e);
  }
}

void CallEventSink::Answer(const std::string& callId) {
  LogCall("answerCall", callId);
  callService_.answerCall(callId);
}

void CallEventSink::Hangup(const std::string& callId) {
  LogCall("hangupCall", callId);
  callService_.hangupCall(callId);
}

// Lifting the hook answers a pending call and does nothing else. Dropping it answers the pending
// call if there is a current one too, hangs up the pending call if it is alone, and otherwise
// hangs up the current call.
void CallEventSink::OnOffHook(std::uint16_t deviceID, bool lifted) {
  const std::string current = manager_.GetCurrentCallId();
  const std::string pending = manager_.GetPendingCallId();
  BLOG_DEBUG(brisol::log_channel::headset) << L"CurrentCallId: '" << brisol::Utf8ToWide(current) << L"'"
                                           << L", PendingCallId: '" << brisol::Utf8ToWide(pending) << L"'";
  const auto nothing = [] { BLOG_DEBUG(brisol::log_channel::headset) << L" => Nothing to do"; };
  if (lifted) {
    if (!pending.empty()) {
      Answer(pending);
    } else {
      nothing();
    }
    return;
  }
  if (!pending.empty()) {
    // A call rings during another: dropping the hook takes the ringing one.
    if (!current.empty()) {
      // No hang-up filter here: this branch answers, so a false hang-up cannot end a call through
      // it.
      Answer(pending);
    } else if (!manager_.ShouldIgnoreHangupFromHeadset()) {
      // CallStateEvents::EndCurrentCall sets this filter while it changes the indicators under a
      // ringing call. Without the check, the hang-up the headset sends by itself would reject that
      // call.
      Hangup(pending);
    }
    return;
  }
  if (current.empty()) {
    nothing();
    return;
  }
  const DeviceRecord& device = manager_.DeviceLocked(deviceID);
  // CallStateEvents::onOnHold drops the hook indicator of a held device, so a dropped hook in this
  // state must not end the held call.
  if (manager_.Library().Jabra_IsHoldSupported(deviceID) && device.onHold) {
    nothing();
  } else if (!manager_.ShouldIgnoreHangupFromHeadset()) {
    Hangup(current);
  }
}

void CallEventSink::OnMute(std::uint16_t deviceID, bool muted) {
  BLOG_DEBUG(brisol::log_channel::headset) << L"Mute: " << (muted ? 1 : 0);
  DeviceRecord& device = manager_.DeviceLocked(deviceID);
  device.muted = muted;
  BLOG_DEBUG(brisol::log_channel::headset) << L" => callService_.setSystemMicMuted(" << (device.muted ? 1 : 0)
                                           << L")";
  // The value goes to the system microphone, not to a single call, so no call id is needed and the
  // button works between calls.
  callService_.setSystemMicMuted(device.muted);
}

void CallEventSink::OnFlash(std::uint16_t deviceID) {
  const std::string pending = manager_.GetPendingCallId();
  if (!pending.empty()) {
    Answer(pending);
    return;
  }
  // The record decides between the two requests and is not changed here. A first press sends
  // holdCall; once onOnHold has set the record, the next press sends resumeCall.
  const bool onHold = manager_.DeviceLocked(deviceID).onHold;
  const std::string current = manager_.GetCurrentCallId();
  if (current.empty()) return;
  if (onHold) {
    LogCall("resumeCall", current);
    callService_.resumeCall(current);
  } else {
    LogCall("holdCall", current);
    callService_.holdCall(current);
  }
}

}  // namespace jabra
