#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "engine/webquery/javascript_query_result.h"

namespace mdl {
class IMyCallsManager;
class IRemoteCallChannel;
}

namespace sdk::rest {

// One of the user's calls on another device, as the remote-call queries
// describe it.
struct RemoteCallView {
  std::wstring callId;
  std::wstring fromDisplayName;
  std::wstring fromNumber;
  bool fromInternal = false;
  std::wstring toDisplayName;
  std::wstring toNumber;
  bool toInternal = false;
  bool isLocalCall = false;
  bool isOwnDevice = false;
  std::wstring fromAnswerPlace;
  std::wstring toAnswerPlace;
  bool canPickup = false;
  std::wstring info;
};

// Where the user's calls on other devices come from, and how one is picked
// up on this device. GUI thread.
class IRemoteCallSource {
 public:
  virtual ~IRemoteCallSource() = default;
  // In the manager's order; throws when the calls cannot be read.
  virtual std::vector<RemoteCallView> GetRemoteCalls() = 0;
  // Picks up the call at that place of the list just read; throws when
  // it cannot.
  virtual void Pickup(std::size_t index) = 0;
};

// The calls of the account's my-calls manager: the parties and whether each
// is internal, answer places, the subject ("info"), whether the call is this
// client's own or on one of the user's own places, and whether it can be
// picked up. A pickup takes the
// call over through its channel; it throws for a call without what the
// pickup needs and for this client's own call, which it would replace.
class MyCallsRemoteCallSource : public IRemoteCallSource {
 public:
  explicit MyCallsRemoteCallSource(std::function<mdl::IMyCallsManager*()> calls);
  ~MyCallsRemoteCallSource() override;
  std::vector<RemoteCallView> GetRemoteCalls() override;
  void Pickup(std::size_t index) override;

 private:
  std::function<mdl::IMyCallsManager*()> calls_;
  // The channels of the list last read, in its order: an index names one
  // of them even when the manager's list has changed since. Weak, so that
  // an ended call is not kept past its manager.
  std::vector<boost::weak_ptr<mdl::IRemoteCallChannel>> read_;
};

// "remoteCallAPI": "Get" lists the user's calls on other devices
// ({"remoteCalls": [...]}, {} without any); "Put" with "event"."callId"
// picks the first call of that id up on this device. Every value is a
// string, the flags "true" or "false".
class RemoteCallHandler : public mdl::IQueryHandler {
 public:
  explicit RemoteCallHandler(IRemoteCallSource& source);

  mdl::JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;

 private:
  IRemoteCallSource& source_;
};

}  // namespace sdk::rest
