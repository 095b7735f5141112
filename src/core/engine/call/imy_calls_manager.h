#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iremote_call_channel.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IHttpCallChannel;

// The user's calls on other devices, and the calls the server places and
// controls for the user (each bound to its dialog). GUI thread.
class IMyCallsManager {
 public:
  typedef Signal<void(IRemoteCallChannel::Ptr)> RemoteCallSignal;
  typedef std::vector<IRemoteCallChannel::Ptr> RemoteCalls;
  using HttpCallSignal = Signal<void(boost::shared_ptr<IHttpCallChannel>)>;
  using HttpCalls = std::vector<boost::shared_ptr<IHttpCallChannel>>;
  // 0: the server took the request; else the transfer's code, else the
  // HTTP status of its refusal.
  using SetupDoneSignal = Signal<void(long)>;

  virtual ~IMyCallsManager() = default;
  virtual const RemoteCalls& GetRemoteCalls() const = 0;
  virtual RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) = 0;
  // The ended call has left GetRemoteCalls before the signal.
  virtual RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) = 0;
  // A reported call changed; in the server's back-to-back mode also a
  // second fork that names the device's call.
  virtual RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) = 0;
  virtual HttpCallSignal::Connection ConnectOnHttpCallCreated(const HttpCallSignal::Slot& slot) = 0;
  // A call whose dialog ended, or that ended before any dialog was bound.
  virtual HttpCallSignal::Connection ConnectOnHttpCallRemoved(const HttpCallSignal::Slot& slot) = 0;
  virtual HttpCalls GetHttpCalls() const = 0;

  // A call the server places from the user's device (a device id, else the
  // answer-place type) to `target`, not yet asked for: InitOutgoing asks.
  // Null when no call can be made.
  virtual boost::shared_ptr<IHttpCallChannel> CreateHttpChannel(const resip::NameAddr& target,
                                                                const std::wstring& device,
                                                                const std::wstring& answerPlace) = 0;
  // Asks the server to call `target` from the answer place at `place`
  // (click to call). False, and nothing asked, when the server offers no
  // such request; otherwise the outcome comes through the set-up signal.
  virtual bool RequestRemoteCall(const resip::NameAddr& place, const resip::NameAddr& target) = 0;
  virtual SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) = 0;
};

}  // namespace mdl
