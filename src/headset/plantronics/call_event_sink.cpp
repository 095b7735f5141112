/*
 * Translates headset call events from the Spokes session into requests to the engine's call
 * service. The sink registers itself on construction and unregisters on destruction, so the
 * session and the service, both held by reference, must outlive it. Each state event is named for
 * the log, then handled under one mutex, so requests go out one at a time. Standard exceptions
 * from a request are logged and not passed back to the runtime.
 */
#include "headset/plantronics/call_event_sink.h"

#include <exception>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"

namespace plantronics {

namespace {

// Indexed by the event type's number, so the order is part of the meaning: a name inserted or left
// out shifts the ones after it. Only log text depends on this table; the requests are chosen by
// the runtime's constants.
const char* const kNames[] = {"CALL_STATE_UNKNOWN",
                              "CALL_STATE_ACCEPT_CALL",
                              "CALL_STATE_TERMINATE_CALL",
                              "CALL_STATE_HOLD_CALL",
                              "CALL_STATE_RESUME_CALL",
                              "CALL_STATE_FLASH",
                              "CALL_STATE_CALL_IN_PROGRESS",
                              "CALL_STATE_CALL_RINGING",
                              "CALL_STATE_CALL_ENDED",
                              "CALL_STATE_TRANSFER_TO_HEADSET",
                              "CALL_STATE_TRANSFER_TO_SPEAKER",
                              "CALL_STATE_MUTEON",
                              "CALL_STATE_MUTEOFF",
                              "CALL_STATE_MOBILE_CALL_RINGING",
                              "CALL_STATE_MOBILE_CALL_IN_PROGRESS",
                              "CALL_STATE_MOBILE_CALL_ENDED",
                              "CALL_STATE_DON",
                              "CALL_STATE_DOFF",
                              "CALL_STATE_CALL_IDLE",
                              "CALL_STATE_PLAY",
                              "CALL_STATE_PAUSE",
                              "CALL_STATE_STOP",
                              "CALL_STATE_DTMF_KEY",
                              "CALL_STATE_REJECT_CALL",
                              "CALL_STATE_MAKE_CALL (informative state)",
                              "CALL_STATE_HOOK",
                              "CALL_STATE_HOOK_IDLE",
                              "CALL_STATE_HOOK_DOCKED",
                              "CALL_STATE_HOOK_UNDOCKED",
                              "CALL_STATE_BASE_EVENT",
                              "CALL_STATE_CALL_ANSWERED_AND_ENDED",
                              "CALL_STATE_CALL_UNANSWERED_AND_ENDED",
                              "CALL_STATE_DEVICE_CHANGE",
                              "CALL_STATE_DEVICE_ARRIVED",
                              "CALL_STATE_DEVICE_REMOVED"};

// Called before the request is sent, so one that fails still has its line ahead of the error.
void LogRequest(const std::string& call) {
  BLOG_DEBUG(brisol::log_channel::headset) << L" => callService_." << brisol::Utf8ToWide(call);
}

}  // namespace

std::string CallStateName(std::int32_t type) {
  // Both bounds are checked before indexing. The table has 35 names: type 1 gives
  // CALL_STATE_ACCEPT_CALL, while 35 gives "CALL_STATE 35" and -1 gives "CALL_STATE -1".
  if (type >= 0 && type < static_cast<std::int32_t>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[type];
  return "CALL_STATE " + std::to_string(type);
}

CallEventSink::CallEventSink(varko::remoting::CallServiceIf& callService, spokes::ISession& session)
    : callService_(callService), session_(session) {
  // Done in the body, when the references and the mutex are ready, because an event may come in on
  // another thread as soon as this is registered.
  session_.RegisterCallEvents(this);
}

CallEventSink::~CallEventSink() { session_.UnregisterCallEvents(this); }

bool CallEventSink::OnCallStateChanged(spokes::CallStateEventArgs& args) {
  // Declared before the timer, which gets a pointer to its text, so the string is destroyed after
  // the timer.
  const std::string label = "callState: " + CallStateName(args.eventType);
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug,
                                              brisol::log_channel::headset, label.c_str());
  // Taken after the timer has started, so the logged time includes waiting for an earlier event's
  // request.
  std::lock_guard<std::mutex> lock(mutex_);
  // The service takes ids as decimal text: accepting call 42 becomes answerCall("42").
  const std::string id = std::to_string(args.callId);
  try {
    switch (args.eventType) {
      case spokes::CALL_STATE_ACCEPT_CALL:
        LogRequest("answerCall(" + id + ")");
        callService_.answerCall(id);
        break;
      case spokes::CALL_STATE_TERMINATE_CALL:
        LogRequest("hangupCall(" + id + ")");
        callService_.hangupCall(id);
        break;
      case spokes::CALL_STATE_HOLD_CALL:
        LogRequest("holdCall(" + id + ")");
        callService_.holdCall(id);
        break;
      case spokes::CALL_STATE_RESUME_CALL:
        LogRequest("resumeCall(" + id + ")");
        callService_.resumeCall(id);
        break;
      // Muting acts on the system microphone and not on one call, so the call id is not used here.
      case spokes::CALL_STATE_MUTEON:
        LogRequest("setSystemMicMuted(true)");
        callService_.setSystemMicMuted(true);
        break;
      case spokes::CALL_STATE_MUTEOFF:
        LogRequest("setSystemMicMuted(false)");
        callService_.setSystemMicMuted(false);
        break;
      case spokes::CALL_STATE_REJECT_CALL:
        LogRequest("declineCall(" + id + ")");
        callService_.declineCall(id);
        break;
      // Other event types, such as ringing or docking, reach the log through the label but send no
      // request.
      default:
        break;
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::headset) << L"CallEventSink::OnCallStateChanged error: "
                                             << brisol::Utf8ToWide(e.what());
  }
  // Returned for ignored events and failed requests too, so the result does not tell whether the
  // engine did anything.
  return true;
}

bool CallEventSink::OnCallRequest(spokes::CallRequestEventArgs&) {
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug,
                                              brisol::log_channel::headset, "");
  return true;
}

}  // namespace plantronics
