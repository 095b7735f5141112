#pragma once
// Every state of the call's machine, complete: what a reaction's transition
// and the machine's start need. Private to the call component.

#include "engine/call/fsm_state_base.h"
#include "engine/call/fsm_setup_states.h"
#include "engine/call/fsm_connected_states.h"
#include "engine/call/fsm_transfer_states.h"
