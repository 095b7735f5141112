#pragma once

#include "engine/subscription/idialog_list_subscription.h"
#include "engine/subscription/list_subscription.h"

namespace mdl {

// The dialog list: one dialog state for every resource of the list that has
// a dialog-info document. A resource whose document skips versions or does
// not read keeps its state (a gap asks for the full state of the list); the
// others of the notification are applied and told all the same.
class DialogListSubscription : public ListSubscription<IDialogListSubscription> {
 public:
  DialogListSubscription(const boost::shared_ptr<ISubscription>& subscription,
                         const boost::shared_ptr<INotificationCentre>& centre);
  ~DialogListSubscription() override;

  DialogsSignal::Connection ConnectOnDialogsAdded(const DialogsSignal::Slot& slot) override {
    return added_.Connect(slot);
  }
  DialogsSignal::Connection ConnectOnDialogsTerminated(const DialogsSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  // Every dialog state of the list now.
  DialogsMap GetDialogs() const;

 protected:
  void processSubscriptions(const ResourceListContents& rlmi, const Entries& added, const Entries& updated,
                            const Entries& removed) override;
  void terminateSubscriptions(long code, const std::wstring& reason) override;
  void Restart() override;

 private:
  // False when the document was refused (the state stays as it was).
  bool Apply(Dialogs& dialogs, const ResourceEntry& entry, bool& gap);

  DialogsSignal added_;
  DialogsSignal terminated_;
  std::map<resip::Uri, boost::shared_ptr<Dialogs>> dialogs_;
};

}  // namespace mdl
