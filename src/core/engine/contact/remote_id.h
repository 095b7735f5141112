#pragma once

#include <string>

#include "resip/name_addr.h"

namespace resip {
class SipMessage;
class Uri;
}  // namespace resip

namespace mdl {

// The other party of a call, a message or a contact: a phone number, a SIP
// address ("user@host") and a display name, whether the network asserted
// the identity and whether the party asked for privacy, and the
// name-address it was read from. SIP texts are UTF-8 and held decoded.
class RemoteId {
 public:
  RemoteId();
  // Throws std::invalid_argument when `other` has neither number nor address.
  RemoteId(const RemoteId& other);
  // An identity given field by field (the server's party data): asserted.
  RemoteId(const std::wstring& phoneNumber, const std::wstring& address, const std::wstring& displayName,
           const std::wstring& dialUri, bool anonymous);
  // Throws std::invalid_argument when it gives neither number nor address.
  RemoteId(const resip::NameAddr& nameAddr, bool anonymous);
  // The identity headers of a message (see UpdateFromMessage); throws
  // std::invalid_argument when they give neither number nor address.
  explicit RemoteId(const resip::SipMessage& message);
  RemoteId(const resip::Uri& uri, const std::wstring& displayName);

  RemoteId& operator=(const RemoteId& other);

  // Same number, or else (when this has an address) the same address.
  bool operator==(const RemoteId& other) const;
  bool operator!=(const RemoteId& other) const { return !(*this == other); }
  // A strict weak ordering for map keys: identities with a number first,
  // by number; then those without, by address.
  bool operator<(const RemoteId& other) const;
  // Number, address, display name, name-address and asserted flag equal.
  bool IsIdenticalTo(const RemoteId& other) const;

  // The display name, else the number, else the address, else "<error>".
  std::wstring ToString() const;
  std::wstring GetNumberOrAddress() const;
  const std::wstring& GetPhoneNumber() const { return phoneNumber_; }
  const std::wstring& GetAddress() const { return address_; }
  const std::wstring& GetDisplayName() const { return displayName_; }
  const std::wstring& GetDialUri() const { return dialUri_; }
  resip::NameAddr GetNameAddr() const { return nameAddr_; }
  bool IsAsserted() const { return asserted_; }
  void SetAsserted(bool asserted) { asserted_ = asserted; }
  bool IsAnonymous() const { return anonymous_; }

  // Reads a name-address: its display name when not empty; the user part
  // as number for a tel URI or user=phone; "user@host" as address when the
  // URI has both; the URI with that display name (no header parameters) as
  // the name-address. Fields it does not set keep their values.
  void SetNameAddr(const resip::NameAddr& nameAddr);
  // Nothing for an asserted identity. Otherwise: anonymous when a Privacy
  // value other than "none" is present; from the P-Asserted-Identity
  // headers in order (then asserted) when there are any, else from the From
  // of a request or the To of a response. Throws std::invalid_argument when
  // neither number nor address results.
  void UpdateFromMessage(const resip::SipMessage& message);

 private:
  void CheckNotEmpty() const;

  std::wstring phoneNumber_;
  std::wstring address_;
  std::wstring displayName_;
  std::wstring dialUri_;
  resip::NameAddr nameAddr_;
  bool asserted_ = false;
  bool anonymous_ = false;
};

}  // namespace mdl
