/*
 * Creates a list subscription through a factory and forwards its signals to the contact list
 * manager for as long as the holder lives. The lambdas connected in each constructor call straight
 * into the manager, and the holders keep no list state of their own. Each destructor gives up the
 * connections first; the subscription reference goes after them.
 */
#include "engine/contactlistmanager/list_subscription_holders.h"

#include "brisolutils/log.h"
#include "engine/contactlistmanager/contact_list_log.h"
#include "engine/contactlistmanager/contact_list_manager.h"
#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/idialog_list_uac.h"
#include "engine/subscription/ipresence_list_uac.h"
#include "engine/subscription/presence_list_subscription.h"

namespace mdl {

PresenceListSubscriptionHolder::PresenceListSubscriptionHolder(IPresenceListUac& factory,
                                                               ContactListManager* manager, const resip::Uri& uri,
                                                               const resip::SharedPtr<resip::UserProfile>& profile) {
  BLOG_TRACE(contactListChannel) << L"PresenceListSubscriptionHolder constructor";
  // The factory has to return an object, since the next statement dereferences it unchecked.
  // Reports raised during creation would not reach the manager, as nothing is connected yet.
  subscription_ = boost::shared_ptr<IPresenceListSubscription>(factory.CreatePresenceListSubscription(uri, profile));
  changed_ = subscription_->ConnectOnPresentitiesChanged(
      [manager](const PresentityMap& added, const PresentityMap& removed) {
        manager->OnPresentitiesChanged(added, removed);
      });
  // Only the code travels on and the text is dropped: an end with 503 becomes
  // OnPresenceListTerminated(503).
  terminated_ = subscription_->ConnectOnTerminated(
      [manager](long code, const std::wstring&) { manager->OnPresenceListTerminated(code); });
  updated_ = subscription_->ConnectOnUpdated([manager](const resip::Contents*) { manager->OnPresenceListUpdated(); });
}

PresenceListSubscriptionHolder::~PresenceListSubscriptionHolder() {
  BLOG_TRACE(contactListChannel) << L"PresenceListSubscriptionHolder destructor";
  // This body runs before the members are destroyed, so subscription_ is still held while its
  // connections are given up.
  changed_.reset();
  terminated_.reset();
  updated_.reset();
}

DialogListSubscriptionHolder::DialogListSubscriptionHolder(IDialogListUac& factory, ContactListManager* manager,
                                                           const resip::Uri& uri,
                                                           const resip::SharedPtr<resip::UserProfile>& profile) {
  BLOG_TRACE(contactListChannel) << L"DialogListSubscriptionHolder constructor";
  subscription_ = boost::shared_ptr<IDialogListSubscription>(factory.CreateDialogListSubscription(uri, profile));
  added_ = subscription_->ConnectOnDialogsAdded([manager](const DialogsMap& m) { manager->OnDialogsAdded(m); });
  // Reports dialogs that ended while the list itself goes on; the end of the whole subscription
  // comes through terminated_ below.
  terminatedDialogs_ =
      subscription_->ConnectOnDialogsTerminated([manager](const DialogsMap& m) { manager->OnDialogsTerminated(m); });
  terminated_ = subscription_->ConnectOnTerminated(
      [manager](long code, const std::wstring&) { manager->OnDialogListTerminated(code); });
  updated_ = subscription_->ConnectOnUpdated([manager](const resip::Contents*) { manager->OnDialogListUpdated(); });
}

DialogListSubscriptionHolder::~DialogListSubscriptionHolder() {
  BLOG_TRACE(contactListChannel) << L"DialogListSubscriptionHolder destructor";
  added_.reset();
  terminatedDialogs_.reset();
  terminated_.reset();
  updated_.reset();
}

}  // namespace mdl
