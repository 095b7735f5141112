#pragma once

#include <map>

#include <boost/weak_ptr.hpp>

#include "engine/subscription/isubscription_usage.h"
#include "resip/uri.h"

namespace mdl {

class Dialogs;

// The dialog states of a list, by resource URI; the list owns them.
typedef std::map<resip::Uri, boost::weak_ptr<Dialogs>> DialogsMap;

// A dialog-list subscription as its owner (the contact list) sees it.
class IDialogListSubscription : public ISubscriptionUsage {
 public:
  typedef Signal<void(const DialogsMap&)> DialogsSignal;

  // The resources that got a dialog state in a notification.
  virtual DialogsSignal::Connection ConnectOnDialogsAdded(const DialogsSignal::Slot& slot) = 0;
  // The resources whose dialog state ended and was dropped in one; the
  // references still lock while the slots run.
  virtual DialogsSignal::Connection ConnectOnDialogsTerminated(const DialogsSignal::Slot& slot) = 0;
};

}  // namespace mdl
