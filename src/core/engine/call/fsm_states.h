#pragma once
// Every state of the call's machine, complete: what a reaction's transition
// and the machine's start need. Private to the call component.

#include "engine/call/fsm_state_base.h"
#include "engine/call/fsm_setup_states.h"
#include "engine/call/fsm_connected_states.h"
#include "engine/call/fsm_transfer_states.h"

namespace mdl {

// A REFER of the far end in a talking or held call (or one whose answer is
// on its way): the call becomes a call to the Refer-To target, or stays as
// it was when the REFER was refused.
template <class State>
sc::result TakeRefer(State& state) {
  if (state.Channel().AcceptRefer()) return state.template transit<Calling>();
  return state.discard_event();
}

}  // namespace mdl
