#pragma once

#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/name_addr.h"

namespace mdl {

// Places a new call to the party of `channel` (a failed call's "Retry");
// `holdOthers`: the calls up now go on hold first.
inline void CallAgain(ILocalCallManager& calls, const ILocalCallChannel& channel, bool holdOthers = false) {
  calls.CreateOutgoing(channel.GetRemoteNameAddr(), holdOthers);
}

}  // namespace mdl
