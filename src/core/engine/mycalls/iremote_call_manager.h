#pragma once

#include "engine/call/imy_calls_manager.h"

namespace resip {
class Uri;
}

namespace mdl {

// The subscription to the dialog list of the user's calls: each reported
// dialog becomes an IRemoteCallChannel. GUI thread.
class IRemoteCallManager {
 public:
  using RemoteCallSignal = IMyCallsManager::RemoteCallSignal;
  using RemoteCalls = IMyCallsManager::RemoteCalls;

  virtual ~IRemoteCallManager() = default;
  // Subscribes to the list at `callList`.
  virtual void Start(const resip::Uri& callList) = 0;
  // Ends the subscription and each of its calls.
  virtual void Stop() = 0;
  virtual const RemoteCalls& GetRemoteCalls() const = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) = 0;
};

}  // namespace mdl
