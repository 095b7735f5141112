#pragma once

#include "brisolutils/signal.h"

namespace mdl {
namespace telephony {

// The state of a call on a telephony device outside the program (a mobile
// phone's GSM call).
enum TelephonyCallState {
  TelephonyCallStateIdle = 0,
  TelephonyCallStateRinging = 1,
  TelephonyCallStateConnected = 2,
};

// Tells the call manager whether the user is busy in such a call, so that an
// incoming SIP call can be refused with Busy Here.
class ITelephonyMonitor {
 public:
  typedef Signal<void(const TelephonyCallState&)> CallStateSignal;

  virtual ~ITelephonyMonitor() = default;
  virtual bool IsBusyInGsmCall() = 0;
  virtual CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& slot) {
    return callStateChanged_.Connect(slot);
  }

 protected:
  CallStateSignal callStateChanged_;
};

}  // namespace telephony
}  // namespace mdl
