#pragma once
// An engine call-state event written as the tests' tables write it
// ("ringing 1", "connected 1", "hold 1", "mute 1"), sent to a handler.

#include <string>

#include <gtest/gtest.h>

#include "rpc_idl/CallStateEvents.h"

namespace headsettest {

inline void SendEvent(varko::remoting::CallStateEventsIf& handler, const std::string& event) {
  const auto blank = event.find(' ');
  const std::string kind = event.substr(0, blank), id = event.substr(blank + 1);
  if (kind == "calling") handler.onCalling(id);
  else if (kind == "ringing") handler.onRinging(id);
  else if (kind == "connected") handler.onConnected(id);
  else if (kind == "hold") handler.onOnHold(id);
  else if (kind == "resume") handler.onResuming(id);
  else if (kind == "transferring") handler.onTransferring(id);
  else if (kind == "terminated") handler.onTerminated(id);
  else if (kind == "busy") handler.onBusy(id);
  else if (kind == "failed") handler.onFailed(id, varko::remoting::CallFailureUnknown, "busy");
  else if (kind == "mute") handler.onSystemMicMuteChanged(id == "1");
  else ADD_FAILURE() << "no event " << event;
}

}  // namespace headsettest
