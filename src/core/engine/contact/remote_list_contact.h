#pragma once

#include <string>

#include "engine/contact/list_contact.h"
#include "resip/uri.h"

namespace mdl {

// An entry of the user's contact list on the server, from the presence-list
// subscription. Its identity follows the presence (a preferred URI in the
// document is the address to call); GetRemoteId stays the entry's own. It
// keeps its presentity after the list has ended it, to show the last known
// state. GUI thread.
class RemoteListContact : public ListContact {
 public:
  RemoteListContact(IUserAccount* account, const resip::Uri& entry, const boost::shared_ptr<Presentity>& presentity);
  ~RemoteListContact() override;

  // The entry's URI with the list's name for it.
  const RemoteId& GetRemoteId() const override { return listIdentity_; }
  void OnPresentityTerminated() override;
  // "user@host" of the entry.
  const std::wstring& GetEntryAddress() const { return entryAddress_; }

  // The identity an entry stands for: its URI with the list's name, or the
  // presence's preferred URI (a tel URI at the account's own host).
  static RemoteId IdentityOf(IUserAccount* account, const resip::Uri& entry, const Presentity& presentity);

 private:
  void OnPresenceChanged(const resip::Uri& entry);

  RemoteId listIdentity_;
  std::wstring entryAddress_;
  boost::shared_ptr<Presentity> presentity_;
  Signal<void()>::Connection presenceChanged_;
};

}  // namespace mdl
