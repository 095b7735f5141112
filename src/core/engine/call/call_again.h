#pragma once

#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/name_addr.h"

namespace mdl {

// Places a new call to the party of `channel` (a failed call's "Retry").
inline void CallAgain(ILocalCallManager& calls, const ILocalCallChannel& channel) {
  calls.CreateOutgoing(channel.GetRemoteNameAddr(), false);
}

}  // namespace mdl
