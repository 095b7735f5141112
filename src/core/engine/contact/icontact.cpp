/*
 * Stands between a call's listeners and a contact that can be exchanged. Listeners connect to this
 * object's own signals, and SetContact links those to the current contact, so a swap leaves the
 * listeners' connections alone. The getters forward to whichever contact is held at that moment,
 * so they answer for the new one even before the swap notice goes out.
 */
#include "engine/contact/icontact.h"

namespace mdl {

IContact::IContact(const boost::shared_ptr<Contact>& contact) { SetContact(contact); }

IContact::~IContact() {
  swapNotice_.reset();
  changedConnection_.reset();
  stateConnection_.reset();
}

// The contact must not be null, as it is used at once and the getters do not check it.
void IContact::SetContact(const boost::shared_ptr<Contact>& contact) {
  const boost::shared_ptr<Contact> previous = contact_;
  contact_ = contact;
  // Assigning the new connections drops those to the previous contact, whose changes would
  // otherwise still be passed on.
  changedConnection_ = contact_->ConnectOnChanged([this] { changed_(); });
  stateConnection_ = contact_->ConnectOnDialogsChanged([this] { stateChanged_(); });
  // The first contact, set by the constructor, and a repeat of the same one bring no notice.
  if (previous && previous != contact_) swapNotice_ = std::make_unique<AsyncExec>([this] { OnSwapped(); }, 0, true);
}

void IContact::OnSwapped() {
  changed_();
  stateChanged_();
}

IContact::ChangedSignal::Connection IContact::ConnectChanged(const boost::function<void()>& slot) {
  return changed_.Connect(slot);
}

IContact::ChangedSignal::Connection IContact::ConnectStateChanged(const boost::function<void()>& slot) {
  return stateChanged_.Connect(slot);
}

ContactInfo* IContact::GetContactInfo() { return contact_->GetContactInfo(Contact::Full); }
std::wstring IContact::GetAddress() const { return contact_->GetAddress(); }
std::wstring IContact::GetDisplayName() const { return contact_->GetDisplayName(); }
std::wstring IContact::GetNumberOrAddress() const { return contact_->GetNumberOrAddress(); }
std::wstring IContact::GetPhoneNumber() const { return contact_->GetPhoneNumber(); }
RemoteId IContact::GetRemoteId() const { return contact_->GetRemoteId(); }
bool IContact::GetSecondaryRemoteId(RemoteId& out) const { return contact_->GetSecondaryRemoteId(out); }
std::wstring IContact::GetVCardUrl() const { return contact_->GetVcardUrl(); }
bool IContact::IsRemoteIdAsserted() const { return contact_->GetRemoteId().IsAsserted(); }

}  // namespace mdl
