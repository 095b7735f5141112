#include "engine/contact/contact.h"

namespace mdl {
namespace {

const wchar_t kAnonymous[] = L"Anonymous";
// RFC 3261's anonymous URI, in the scheme-less form of an address.
const wchar_t kAnonymousAddress[] = L"anonymous@anonymous.invalid";

}  // namespace

Contact::Contact(const RemoteId& identity) : identity_(identity) {}

Contact::~Contact() = default;

Contact::ChangedSignal::Connection Contact::ConnectChanged(const boost::function<void()>& slot) {
  return changed_.Connect(slot);
}

Contact::ChangedSignal::Connection Contact::ConnectStateChanged(const boost::function<void()>& slot) {
  return stateChanged_.Connect(slot);
}

ContactInfo* Contact::GetContactInfo(ContactInfoLevel) { return record_.get(); }

std::wstring Contact::GetVCardUrl() const { return vcardUrl_; }

std::wstring Contact::GetDisplayName() const {
  if (identity_.IsAnonymous()) return kAnonymous;
  if (identity_.IsAsserted() && !identity_.GetDisplayName().empty()) return identity_.GetDisplayName();
  if (record_ && !record_->displayName.empty()) return record_->displayName;
  if (!identity_.GetDisplayName().empty()) return identity_.GetDisplayName();
  return identity_.GetNumberOrAddress();
}

std::wstring Contact::GetAddress() const { return identity_.IsAnonymous() ? kAnonymousAddress : identity_.GetAddress(); }

std::wstring Contact::GetPhoneNumber() const { return identity_.IsAnonymous() ? kAnonymous : identity_.GetPhoneNumber(); }

std::wstring Contact::GetNumberOrAddress() const {
  return identity_.IsAnonymous() ? kAnonymous : identity_.GetNumberOrAddress();
}

bool Contact::GetSecondaryRemoteId(RemoteId& out) const {
  if (!secondary_) return false;
  out = *secondary_;
  return true;
}

}  // namespace mdl
