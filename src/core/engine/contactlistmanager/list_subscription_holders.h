/*
 * Pairs one list subscription with the connections that carry its signals to a ContactListManager,
 * once for presence and once for dialogs. A holder is wired up completely by its constructor, so
 * there is no separate start call here. The manager is captured as a plain pointer and has to
 * outlive the connections.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/subscription/idialog_list_subscription.h"
#include "engine/subscription/ipresence_list_subscription.h"
#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class ContactListManager;
class IDialogListUac;
class IPresenceListUac;

// The contact list's presence-list subscription and its connections to the
// manager. Releasing it releases the subscription without stopping it.
class PresenceListSubscriptionHolder {
 public:
  PresenceListSubscriptionHolder(IPresenceListUac& factory, ContactListManager* manager, const resip::Uri& uri,
                                 const resip::SharedPtr<resip::UserProfile>& profile);
  ~PresenceListSubscriptionHolder();
  PresenceListSubscriptionHolder(const PresenceListSubscriptionHolder&) = delete;
  PresenceListSubscriptionHolder& operator=(const PresenceListSubscriptionHolder&) = delete;

  // Hands out shared ownership: a caller that keeps the result keeps the subscription alive past
  // the holder, but by then the holder has given up its own connections to the manager.
  boost::shared_ptr<IPresenceListSubscription> GetSubscription() const { return subscription_; }

 private:
  // Declared ahead of the connections, so it is destroyed after them; keep this order when adding
  // members.
  boost::shared_ptr<IPresenceListSubscription> subscription_;
  IPresenceListSubscription::PresentitiesChangedSignal::Connection changed_;
  ISubscriptionUsage::TerminatedSignal::Connection terminated_;
  ISubscriptionUsage::UpdatedSignal::Connection updated_;
};

// The same for the dialog list.
class DialogListSubscriptionHolder {
 public:
  DialogListSubscriptionHolder(IDialogListUac& factory, ContactListManager* manager, const resip::Uri& uri,
                               const resip::SharedPtr<resip::UserProfile>& profile);
  ~DialogListSubscriptionHolder();
  DialogListSubscriptionHolder(const DialogListSubscriptionHolder&) = delete;
  DialogListSubscriptionHolder& operator=(const DialogListSubscriptionHolder&) = delete;

  boost::shared_ptr<IDialogListSubscription> GetSubscription() const { return subscription_; }

 private:
  boost::shared_ptr<IDialogListSubscription> subscription_;
  IDialogListSubscription::DialogsSignal::Connection added_;
  // Same signal type as added_, so the compiler would not notice the two being swapped.
  IDialogListSubscription::DialogsSignal::Connection terminatedDialogs_;
  ISubscriptionUsage::TerminatedSignal::Connection terminated_;
  ISubscriptionUsage::UpdatedSignal::Connection updated_;
};

}  // namespace mdl
