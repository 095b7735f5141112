#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/headset/spokes_runtime.h"
#include "rpc_idl/CallService.h"

namespace plantronics {

// The name of a runtime event type in the log ("CALL_STATE_ACCEPT_CALL";
// "CALL_STATE <n>" for a type the runtime does not define).
std::string CallStateName(std::int32_t type);

// What the user does on the headset (accept, end, hold, resume, mute,
// reject), reported by the runtime on its own threads, sent to the engine's
// call service. Registered with the session while it lives.
class CallEventSink : public spokes::ICallEvents {
 public:
  CallEventSink(varko::remoting::CallServiceIf& callService, spokes::ISession& session);
  ~CallEventSink() override;
  CallEventSink(const CallEventSink&) = delete;
  CallEventSink& operator=(const CallEventSink&) = delete;

  bool OnCallStateChanged(spokes::CallStateEventArgs& args) override;
  bool OnCallRequest(spokes::CallRequestEventArgs& args) override;

 private:
  varko::remoting::CallServiceIf& callService_;
  spokes::ISession& session_;
  std::mutex mutex_;
};

}  // namespace plantronics
