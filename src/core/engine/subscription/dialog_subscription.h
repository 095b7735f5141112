#pragma once

#include "engine/subscription/dialogs.h"
#include "engine/subscription/idialog_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

// The usage of one "dialog" dialog for one address, with that address's
// dialog state. A partial document after a gap in the versions asks the
// server for a refresh, which brings a full document.
class DialogSubscription : public SubscriptionUsageBase<IDialogSubscription>, public Dialogs {
 public:
  typedef IDialogSubscription::DialogSignal DialogSignal;

  DialogSubscription(const boost::shared_ptr<ISubscription>& subscription,
                     const boost::shared_ptr<INotificationCentre>& centre);
  ~DialogSubscription() override;

  std::map<std::wstring, DialogInfo> GetDialogs() const override { return Dialogs::GetDialogs(); }
  DialogSignal::Connection ConnectOnDialogAdded(const DialogSignal::Slot& slot) override {
    return Dialogs::ConnectOnDialogAdded(slot);
  }
  DialogSignal::Connection ConnectOnDialogUpdated(const DialogSignal::Slot& slot) override {
    return Dialogs::ConnectOnDialogUpdated(slot);
  }
  DialogSignal::Connection ConnectOnDialogRemoved(const DialogSignal::Slot& slot) override {
    return Dialogs::ConnectOnDialogRemoved(slot);
  }
  using SubscriptionUsageBase<IDialogSubscription>::ConnectOnTerminated;
  using SubscriptionUsageBase<IDialogSubscription>::ConnectOnUpdated;

 protected:
  void OnTerminated(long code, const std::wstring& reason) override;
  void OnUpdated(const resip::Contents* body) override;
  // The new dialog numbers its documents afresh.
  void Restart() override;
};

}  // namespace mdl
