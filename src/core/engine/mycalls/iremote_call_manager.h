#pragma once

#include "engine/call/imy_calls_manager.h"

namespace resip {
class NameAddr;
class Uri;
}

namespace mdl {

// The subscription to the dialog list of the user's calls: each reported
// dialog becomes an IRemoteCallChannel. GUI thread.
class IRemoteCallManager {
 public:
  using RemoteCallSignal = IMyCallsManager::RemoteCallSignal;
  using RemoteCalls = IMyCallsManager::RemoteCalls;
  using SetupDoneSignal = IMyCallsManager::SetupDoneSignal;

  virtual ~IRemoteCallManager() = default;
  // Subscribes to the list at `callList`.
  virtual void Start(const resip::Uri& callList) = 0;
  // Ends the subscription and each of its calls.
  virtual void Stop() = 0;
  virtual const RemoteCalls& GetRemoteCalls() const = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) = 0;
  // Click to call: the server calls `called` from the user's phone at
  // `phone`. False, and nothing sent, when the server offers no such
  // request; the outcome comes through the signal.
  virtual bool SetupRemoteCall(const resip::NameAddr& phone, const resip::NameAddr& called) = 0;
  virtual SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) = 0;
};

}  // namespace mdl
