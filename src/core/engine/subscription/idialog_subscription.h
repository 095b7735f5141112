#pragma once

#include <map>
#include <string>

#include "engine/subscription/isubscription_usage.h"
#include "sip_manager/bodies/dialog_info.h"

namespace mdl {

// A "dialog" subscription to one address, as its owner sees it: the usage
// and the address's current dialogs.
class IDialogSubscription : public ISubscriptionUsage {
 public:
  typedef Signal<void(const DialogInfo&)> DialogSignal;

  virtual std::map<std::wstring, DialogInfo> GetDialogs() const = 0;
  virtual DialogSignal::Connection ConnectOnDialogAdded(const DialogSignal::Slot& slot) = 0;
  virtual DialogSignal::Connection ConnectOnDialogUpdated(const DialogSignal::Slot& slot) = 0;
  virtual DialogSignal::Connection ConnectOnDialogRemoved(const DialogSignal::Slot& slot) = 0;
};

}  // namespace mdl
