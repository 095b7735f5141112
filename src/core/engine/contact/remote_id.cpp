#include "engine/contact/remote_id.h"

#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "resip/parse_exception.h"
#include "resip/sip_message.h"

namespace mdl {
namespace {

const char kEmptyIdentity[] = "RemoteId::RemoteId, phone number and id address empty!";

}  // namespace

RemoteId::RemoteId() = default;

RemoteId::RemoteId(const RemoteId& other)
    : phoneNumber_(other.phoneNumber_),
      address_(other.address_),
      displayName_(other.displayName_),
      nameAddr_(other.nameAddr_),
      asserted_(other.asserted_),
      anonymous_(other.anonymous_) {
  CheckNotEmpty();
}

RemoteId::RemoteId(const std::wstring& phoneNumber, const std::wstring& address, const std::wstring& displayName,
                   const std::wstring& dialUri, bool anonymous)
    : phoneNumber_(phoneNumber),
      address_(address),
      displayName_(displayName),
      dialUri_(dialUri),
      asserted_(true),
      anonymous_(anonymous) {}

RemoteId::RemoteId(const resip::NameAddr& nameAddr, bool anonymous) : anonymous_(anonymous) {
  SetNameAddr(nameAddr);
  CheckNotEmpty();
}

RemoteId::RemoteId(const resip::SipMessage& message) { UpdateFromMessage(message); }

RemoteId::RemoteId(const resip::Uri& uri, const std::wstring& displayName) {
  resip::NameAddr nameAddr(uri);
  nameAddr.displayName() = brisol::WideToUtf8(displayName);
  SetNameAddr(nameAddr);
}

RemoteId& RemoteId::operator=(const RemoteId& other) {
  phoneNumber_ = other.phoneNumber_;
  address_ = other.address_;
  displayName_ = other.displayName_;
  nameAddr_ = other.nameAddr_;
  asserted_ = other.asserted_;
  anonymous_ = other.anonymous_;
  return *this;
}

bool RemoteId::operator==(const RemoteId& other) const {
  if (!phoneNumber_.empty() && phoneNumber_ == other.phoneNumber_) return true;
  if (!address_.empty()) return address_ == other.address_;
  return false;
}

// Identities are map keys, so this must be a strict weak ordering. Comparing
// addresses whenever both have one, also when only one of them has a number,
// gives cycles ({1, z} < {2, -} < {3, a} < {-, m} < {1, z}). So: identities
// with a number come first, ordered by number; those without are ordered by
// address (an empty one first).
bool RemoteId::operator<(const RemoteId& other) const {
  const bool hasNumber = !phoneNumber_.empty();
  if (hasNumber != !other.phoneNumber_.empty()) return hasNumber;
  return hasNumber ? phoneNumber_ < other.phoneNumber_ : address_ < other.address_;
}

bool RemoteId::IsIdenticalTo(const RemoteId& other) const {
  return phoneNumber_ == other.phoneNumber_ && address_ == other.address_ && displayName_ == other.displayName_ &&
         resip::Data::from(nameAddr_) == resip::Data::from(other.nameAddr_) && asserted_ == other.asserted_;
}

std::wstring RemoteId::ToString() const {
  if (!displayName_.empty()) return displayName_;
  if (!phoneNumber_.empty()) return phoneNumber_;
  if (!address_.empty()) return address_;
  return L"<error>";
}

std::wstring RemoteId::GetNumberOrAddress() const { return phoneNumber_.empty() ? address_ : phoneNumber_; }

void RemoteId::SetNameAddr(const resip::NameAddr& nameAddr) {
  if (!nameAddr.displayName().empty()) displayName_ = brisol::Utf8ToWide(nameAddr.displayName().str());
  const resip::Uri& uri = nameAddr.uri();
  if (uri.scheme() == "tel" || (uri.exists(resip::p_user) && uri.param(resip::p_user) == "phone"))
    phoneNumber_ = brisol::Utf8ToWide(uri.user().str());
  // A tel URI has no host: its number is not an address.
  if (!uri.user().empty() && !uri.host().empty()) address_ = brisol::Utf8ToWide(uri.getAorNoPort().str());
  nameAddr_ = resip::NameAddr(uri);
  nameAddr_.displayName() = nameAddr.displayName();
}

void RemoteId::UpdateFromMessage(const resip::SipMessage& message) {
  if (asserted_) return;
  if (!anonymous_ && message.exists(resip::h_Privacys)) {
    try {
      for (const auto& privacy : message.header(resip::h_Privacys))
        for (const auto& value : privacy.value())
          if (!value.isEqualNoCase("none")) anonymous_ = true;  // RFC 3323 values ignore case
    } catch (const resip::ParseException&) {
      anonymous_ = true;  // privacy asked for, if unreadably
    }
  }
  const resip::H_PAssertedIdentities::Type* assertedIds = nullptr;
  if (message.exists(resip::h_PAssertedIdentities)) {
    try {
      assertedIds = &message.header(resip::h_PAssertedIdentities);
    } catch (const resip::ParseException&) {
      // Nothing we cannot read is trusted: the identity comes from From/To
      // and is not asserted.
    }
  }
  if (assertedIds && !assertedIds->empty()) {
    phoneNumber_.clear();
    address_.clear();
    displayName_.clear();
    for (const auto& identity : *assertedIds) SetNameAddr(identity);
    asserted_ = true;
  } else {
    SetNameAddr(message.isRequest() ? message.header(resip::h_From) : message.header(resip::h_To));
  }
  CheckNotEmpty();
}

void RemoteId::CheckNotEmpty() const {
  if (phoneNumber_.empty() && address_.empty()) throw std::invalid_argument(kEmptyIdentity);
}

}  // namespace mdl
