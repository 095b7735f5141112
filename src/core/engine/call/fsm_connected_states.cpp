// Reactions of the states of a connected call.
#include "engine/call/fsm_states.h"

namespace mdl {

sc::result Connected::react(const EvConnectedEntry&) {
  // A second entry (after a replacement) keeps the running timer.
  Channel().StartDurationTimer();
  return discard_event();
}

sc::result Active::react(const EvActiveEntry&) {
  Channel().SetStatus(RemoteHold() ? ILocalCallChannel::StateRemoteHold : ILocalCallChannel::StateConnected);
  return discard_event();
}

sc::result LocalHold::react(const EvHoldCalled&) { return discard_event(); }

}  // namespace mdl
