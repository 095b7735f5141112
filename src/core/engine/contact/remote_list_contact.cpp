/*
 * Turns a contact-list entry and its presence into the identity to call, and keeps that identity
 * current. The constructor stores the entry's own identity apart from the one handed to
 * ListContact, then subscribes to the presentity. Later changes rebuild the callable identity from
 * the entry's URI, and a change signal goes out when the party or its name differs.
 */
#include "engine/contact/remote_list_contact.h"

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/address_helpers.h"
#include "engine/subscription/presentity.h"
#include "resip/data.h"
#include "resip/name_addr.h"

namespace mdl {

namespace {

// Without a presentity the display name is empty, and SetNameAddr skips an empty one, so the
// identity has none.
RemoteId ListIdentityOf(const resip::Uri& entry, const boost::shared_ptr<Presentity>& presentity) {
  RemoteId identity;
  resip::NameAddr nameAddr(entry);
  nameAddr.displayName() = resip::Data(brisol::WideToUtf8(presentity ? presentity->GetName() : std::wstring()));
  identity.SetNameAddr(nameAddr);
  return identity;
}

}  // namespace

RemoteId RemoteListContact::IdentityOf(IUserAccount* account, const resip::Uri& entry, const Presentity& presentity) {
  RemoteId identity;
  resip::NameAddr nameAddr(entry);
  nameAddr.displayName() = resip::Data(brisol::WideToUtf8(presentity.GetName()));
  identity.SetNameAddr(nameAddr);
  resip::Uri preferred;
  if (presentity.GetPreferredUri(preferred)) {
    if (preferred.scheme() == "tel" && account) {
      try {
        resip::Uri host;
        host.scheme() = "sip";
        host.host() = account->GetAddressOfRecord().uri().host();
        preferred = resip::Uri::fromTel(preferred, host);
      } catch (const std::exception&) {
        // No address of record yet: the tel URI as it is.
      }
    }
    resip::NameAddr preferredAddr(preferred);
    preferredAddr.displayName() = nameAddr.displayName();
    identity.SetNameAddr(preferredAddr);
  }
  return identity;
}

RemoteListContact::RemoteListContact(IUserAccount* account, const resip::Uri& entry,
                                     const boost::shared_ptr<Presentity>& presentity)
    : ListContact(account, presentity ? IdentityOf(account, entry, *presentity) : ListIdentityOf(entry, presentity),
                  presentity, ToWString(entry)),
      listIdentity_(ListIdentityOf(entry, presentity)),
      entryAddress_(brisol::Utf8ToWide(entry.getAorNoPort().str())),
      presentity_(presentity) {
  if (presentity_) {
    presenceChanged_ = presentity_->ConnectOnChanged([this, entry] { OnPresenceChanged(entry); });
  }
}

RemoteListContact::~RemoteListContact() = default;

void RemoteListContact::OnPresentityTerminated() {
  presenceChanged_.reset();
  presentity_.reset();
}

void RemoteListContact::OnPresenceChanged(const resip::Uri& entry) {
  // The local reference keeps the presentity alive if a handler run below resets presentity_.
  const boost::shared_ptr<Presentity> presentity = presentity_;
  if (!presentity) return;
  const RemoteId fresh = IdentityOf(GetAccount(), entry, *presentity);
  // Identities compare by number or address, so a mere renaming needs its own check.
  if (fresh != identity_ || identity_.GetDisplayName() != presentity->GetName()) {
    SetIdentity(fresh);
    ClearSecondaryRemoteId();
    EmitChanged();
  }
  if (presentity->GetVcard() != GetVcardUrl()) {
    SetVcardUrl(presentity->GetVcard());
    GetVcardContactInfo();
  }
}

}  // namespace mdl
