#pragma once

#include <memory>
#include <string>

#include "engine/contact/contact.h"
#include "resip/name_addr.h"

namespace mdl {

struct DialogInfo;
class DialogSubscription;
class HttpVcardFetcher;
class IHttpRequest;
class ServerGet;

// One person addressed by a SIP name-address (the party of a call, a chat's
// partner, a look-up's result). Its record comes from the server's vCard:
// the vCard cache first, else one fetch at a time; then the picture, from
// the cache or by HTTP. GUI thread.
class IndividualContact : public Contact {
 public:
  IndividualContact(IUserAccount* account, const resip::NameAddr& nameAddr, const RemoteId& identity);
  // A copy of `contact`'s identities and record for that name-address.
  IndividualContact(const resip::NameAddr& nameAddr, const Contact& contact);
  ~IndividualContact() override;

  boost::shared_ptr<Presentity> GetPresentity() override { return presentity_; }
  // The level makes no difference: the cached vCard when there is one (read
  // again each time), else the record held, with a fetch started when there
  // is none.
  ContactInfo* GetContactInfo(ContactInfoLevel level) override;
  boost::weak_ptr<Dialogs> GetDialogs() override;
  resip::NameAddr GetNameAddr() const { return nameAddr_; }

 protected:
  boost::shared_ptr<Presentity> presentity_;
  boost::shared_ptr<DialogSubscription> dialogSubscription_;

 private:
  void StartFetch();
  void OnVcardFetched(long status);
  void StartPictureRequest(const std::wstring& url);
  void OnPicture(bool loaded);

  resip::NameAddr nameAddr_;
  Signal<void(long)>::Connection fetched_;
  std::unique_ptr<HttpVcardFetcher> fetcher_;
  std::unique_ptr<ServerGet> picture_;
};

// An individual contact that watches the person's presence from its
// construction on, and their dialogs once someone asks for them. Both
// subscriptions end with the contact.
class SubscribingIndividualContact : public IndividualContact {
 public:
  SubscribingIndividualContact(IUserAccount* account, const resip::NameAddr& nameAddr, const RemoteId& identity);
  SubscribingIndividualContact(const resip::NameAddr& nameAddr, const Contact& contact);
  ~SubscribingIndividualContact() override;

  // The first listener starts the dialog subscription.
  ChangedSignal::Connection ConnectOnDialogsChanged(const ChangedSignal::Slot& slot) override;

 private:
  void Subscribe();

  Signal<void(const DialogInfo&)>::Connection added_;
  Signal<void(const DialogInfo&)>::Connection updated_;
  Signal<void(const DialogInfo&)>::Connection removed_;
};

}  // namespace mdl
