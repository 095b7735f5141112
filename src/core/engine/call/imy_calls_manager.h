#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iremote_call_channel.h"

namespace mdl {

// The user's calls on other devices. GUI thread.
class IMyCallsManager {
 public:
  typedef Signal<void(IRemoteCallChannel::Ptr)> RemoteCallSignal;
  typedef std::vector<IRemoteCallChannel::Ptr> RemoteCalls;

  virtual ~IMyCallsManager() = default;
  virtual const RemoteCalls& GetRemoteCalls() const = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) = 0;
  // The ended call has left GetRemoteCalls before the signal.
  virtual RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) = 0;
};

}  // namespace mdl
