#pragma once

#include <memory>
#include <string>

#include "brisolutils/signal.h"
#include "engine/subscription/isubscription_usage.h"
#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class CTICallInfo;

// The subscription to the "call" event package: the user's calls on all of
// the user's devices as the server reports them (application/call+json).
// Each document is applied whole before its calls are told: the calls new to
// the list, then the ones changed, then the ones gone (by call id).
class ICTICallSubscription : public ISubscriptionUsage {
 public:
  using CallSignal = Signal<void(std::shared_ptr<CTICallInfo>)>;
  using RemovedSignal = Signal<void(const std::wstring&)>;

  virtual CallSignal::Connection ConnectOnCallAdded(const CallSignal::Slot& slot) = 0;
  virtual CallSignal::Connection ConnectOnCallUpdated(const CallSignal::Slot& slot) = 0;
  virtual RemovedSignal::Connection ConnectOnCallRemoved(const RemovedSignal::Slot& slot) = 0;
};

// The account's client of the "call" event package.
class ICTICallUac {
 public:
  virtual ~ICTICallUac() = default;
  // A usage for the calls of `aor` (the account's own address), its
  // SUBSCRIBE sent; the caller alone owns it.
  virtual std::unique_ptr<ICTICallSubscription> CreateCTICallSubscription(
      const resip::Uri& aor, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
