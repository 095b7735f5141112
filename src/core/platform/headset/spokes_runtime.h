#pragma once
// The Plantronics headset runtime as the Plantronics connector calls it: a
// session manager that hands out sessions, a session with its headset
// control (what the program tells the headset: a call rings, is answered,
// held, resumed, ended, the microphone mute) and the call-event sink through
// which the runtime reports what the user did on the headset.
//
// On Linux it is implemented over the program's own HID telephony layer
// (hidraw, udev); tests use an in-memory runtime
// (tests/fixtures/headset/fake_spokes_runtime.h).
//
// Contract:
// - Results are integers, 0 meaning success. Objects handed out through an
//   out pointer belong to the runtime and stay valid until the session is
//   closed (session objects) or the runtime is shut down (the session
//   manager and its binding object).
// - A registered `ICallEvents` is called on a thread of the runtime's own
//   (never the caller's, never the GUI thread), one event at a time. When
//   `UnregisterCallEvents` returns no call to that sink runs any more and
//   none is in progress; it must not be called from inside the sink.
// - `ICall` and `IContact` objects passed to the headset control are the
//   program's; the runtime borrows them until the call is terminated.

#include <cstdint>
#include <functional>
#include <memory>

namespace plantronics {
namespace spokes {

// Event types of `CallStateEventArgs::eventType` (the ones the runtime here
// reports; the connector names all 35 in its log).
enum CallStateEventType : std::int32_t {
  CALL_STATE_UNKNOWN = 0,
  CALL_STATE_ACCEPT_CALL = 1,
  CALL_STATE_TERMINATE_CALL = 2,
  CALL_STATE_HOLD_CALL = 3,
  CALL_STATE_RESUME_CALL = 4,
  CALL_STATE_FLASH = 5,
  CALL_STATE_MUTEON = 11,
  CALL_STATE_MUTEOFF = 12,
  CALL_STATE_DON = 16,
  CALL_STATE_DOFF = 17,
  CALL_STATE_DTMF_KEY = 22,
  CALL_STATE_REJECT_CALL = 23,
  CALL_STATE_MAKE_CALL = 24,
  CALL_STATE_DEVICE_ARRIVED = 33,
  CALL_STATE_DEVICE_REMOVED = 34,
};

struct CallStateEventArgs {
  std::int32_t eventType = CALL_STATE_UNKNOWN;
  // The number of the program's call object the event is about (ICall::GetID).
  std::int32_t callId = 0;
};

// A request from the headset (dialling); not read by the program.
struct CallRequestEventArgs {
  std::int32_t requestType = 0;
};

class ICall {
 public:
  virtual std::int32_t GetID() = 0;
  virtual void SetID(std::int32_t id) = 0;
  virtual std::int32_t GetConferenceID() = 0;
  virtual void SetConferenceID(std::int32_t id) = 0;
  virtual bool GetInConference() = 0;
  virtual void SetInConference(bool inConference) = 0;
  virtual ~ICall() = default;
};

class IContact {
 public:
  virtual const wchar_t* GetName() = 0;
  virtual void SetName(const wchar_t* text) = 0;
  virtual const wchar_t* GetFriendlyName() = 0;
  virtual void SetFriendlyName(const wchar_t* text) = 0;
  virtual std::int32_t GetID() = 0;
  virtual void SetID(std::int32_t id) = 0;
  virtual const wchar_t* GetSipUri() = 0;
  virtual void SetSipUri(const wchar_t* text) = 0;
  virtual const wchar_t* GetPhone() = 0;
  virtual void SetPhone(const wchar_t* text) = 0;
  virtual const wchar_t* GetEmail() = 0;
  virtual void SetEmail(const wchar_t* text) = 0;
  virtual const wchar_t* GetWorkPhone() = 0;
  virtual void SetWorkPhone(const wchar_t* text) = 0;
  virtual const wchar_t* GetMobilePhone() = 0;
  virtual void SetMobilePhone(const wchar_t* text) = 0;
  virtual const wchar_t* GetHomePhone() = 0;
  virtual void SetHomePhone(const wchar_t* text) = 0;
  virtual ~IContact() = default;
};

// What the runtime reports to the program. Both return true when handled.
class ICallEvents {
 public:
  virtual bool OnCallStateChanged(CallStateEventArgs& args) = 0;
  virtual bool OnCallRequest(CallRequestEventArgs& args) = 0;
  virtual ~ICallEvents() = default;
};

// What the program tells the headset about its calls.
class IHeadsetControl {
 public:
  virtual ~IHeadsetControl() = default;
  virtual std::int32_t incomingCall(ICall* call, IContact* contact, std::int32_t ringTone) = 0;
  virtual std::int32_t outgoingCall(ICall* call, IContact* contact, std::int32_t audioRoute) = 0;
  virtual std::int32_t terminateCall(ICall* call) = 0;
  virtual std::int32_t answeredCall(ICall* call) = 0;
  virtual std::int32_t holdCall(ICall* call) = 0;
  virtual std::int32_t resumeCall(ICall* call) = 0;
  virtual std::int32_t insertCall(ICall* call, IContact* contact) = 0;
  virtual std::int32_t muteCall(bool muted) = 0;
  virtual std::int32_t setAudioRoute(ICall* call, std::int32_t audioRoute) = 0;
};

class ISession {
 public:
  virtual ~ISession() = default;
  virtual std::int32_t GetID(std::int32_t* id) = 0;
  virtual std::int32_t GetHeadsetControl(IHeadsetControl** control) = 0;
  virtual std::int32_t RegisterCallEvents(ICallEvents* sink) = 0;
  virtual std::int32_t UnregisterCallEvents(ICallEvents* sink) = 0;
  virtual std::int32_t Close() = 0;
};

// The session manager's second object: told which session is the program's.
class ISessionBinding {
 public:
  virtual ~ISessionBinding() = default;
  virtual std::int32_t SetSessionId(std::int32_t sessionId) = 0;
};

class ISessionManager {
 public:
  virtual ~ISessionManager() = default;
  virtual std::int32_t RegisterSession(const wchar_t* pluginName, ISession** session) = 0;
  virtual std::int32_t UnregisterSession(ISession* session) = 0;
  virtual std::int32_t GetSessionBinding(ISessionBinding** binding) = 0;
  virtual std::int32_t SetSessionFlag(std::int32_t sessionId, bool value) = 0;
};

// The runtime's three entry points.
class ISpokesRuntime {
 public:
  virtual ~ISpokesRuntime() = default;
  virtual void InitSpokesRuntime() = 0;
  // 0 and the session manager, or an error.
  virtual std::int32_t getSessionManager(ISessionManager** manager) = 0;
  virtual void ShutDownSpokesRuntime() = 0;
};

// Makes the runtime a connector uses; called once per connector.
using SpokesRuntimeFactory = std::function<std::shared_ptr<ISpokesRuntime>()>;
}  // namespace spokes
}  // namespace plantronics
