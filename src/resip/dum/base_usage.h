#pragma once

#include <optional>

#include "resip/dum/handles.h"
#include "resip/shared_ptr.h"
#include "resip/tuple.h"

namespace resip {

class DialogUsageManager;
class SipMessage;
class UserProfile;

namespace dum {
class DialogSet;
class Manager;
}  // namespace dum
namespace sofia {
struct Event;
}

// What every usage has: its manager, its dialog set and the profile it
// acts with. The manager owns usages; handles refer to them.
class BaseUsage : public Handled {
 public:
  ~BaseUsage() override;

  AppDialogSetHandle getAppDialogSet();
  SharedPtr<UserProfile> getUserProfile() const;
  // Ends the usage as its state asks (it may be gone on return).
  virtual void end() = 0;

 protected:
  BaseUsage(DialogUsageManager& dum, dum::DialogSet& dialogSet);

  // A sofia event on the set's handle that belongs to this usage.
  virtual void dispatch(const sofia::Event& event) = 0;
  // Deletes this usage (and the set when it was the last).
  void destroy();
  // The usage depends on the connection `fromPeer` came over: the
  // keep-alive manager keeps it alive (shared with every other usage
  // towards it) until the usage ends or its peer moves elsewhere.
  void keepAliveTowards(const SipMessage& fromPeer);

  DialogUsageManager& mDum;
  dum::DialogSet& mDialogSet;

 private:
  friend class dum::Manager;
  std::optional<Tuple> keepAliveTarget_;
};

}  // namespace resip
