#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace mdl {

// A call of the user on another device, as the server reports it.
class IRemoteCallChannel {
 public:
  typedef boost::shared_ptr<IRemoteCallChannel> Ptr;
  virtual ~IRemoteCallChannel() = default;
  virtual std::wstring GetId() const = 0;
};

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
