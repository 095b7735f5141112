#pragma once

#include <functional>
#include <map>
#include <memory>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/contact/remote_id.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class IUserAccount;
class SubscribingIndividualContact;

// Hands out one subscribing contact per party, so that every row of a
// person shares one contact and one set of subscriptions.
class ISubscribingContactsCache {
 public:
  // Never empty. The account and name-address make a contact when there is
  // none for the identity.
  virtual boost::shared_ptr<SubscribingIndividualContact> GetContact(IUserAccount* account,
                                                                     const resip::NameAddr& nameAddr,
                                                                     const RemoteId& identity) = 0;
  virtual ~ISubscribingContactsCache() = default;
};

// The contact of a party named by its SIP address as text ("sip:" and
// user@host); null, with nothing made, when the text is no SIP address.
boost::shared_ptr<SubscribingIndividualContact> GetContactByAddress(ISubscribingContactsCache& cache,
                                                                    IUserAccount* account, const std::wstring& address);

// Keeps each contact for at least a minute after the last GetContact for
// it, and releases it at the first check (every 60 to 70 s) that finds
// nobody else holding it. GUI thread.
class SubscribeCacheImpl : public ISubscribingContactsCache, private boost::noncopyable {
 public:
  // `delayMs` draws each check's delay; 60 000 to 69 999 ms by default.
  explicit SubscribeCacheImpl(ITimerSource& timers, std::function<unsigned()> delayMs = {});
  SubscribeCacheImpl();
  ~SubscribeCacheImpl() override;

  boost::shared_ptr<SubscribingIndividualContact> GetContact(IUserAccount* account, const resip::NameAddr& nameAddr,
                                                             const RemoteId& identity) override;

 private:
  struct CacheItem : boost::enable_shared_from_this<CacheItem> {
    SubscribeCacheImpl* owner = nullptr;
    RemoteId key;
    std::unique_ptr<IOneShotTimer> timer;
    boost::shared_ptr<SubscribingIndividualContact> contact;

    void OnTimer();
  };

  void Keep(const RemoteId& identity, const boost::shared_ptr<SubscribingIndividualContact>& contact);
  void Arm(CacheItem& item);

  ITimerSource& timers_;
  std::function<unsigned()> delayMs_;
  std::map<RemoteId, boost::weak_ptr<SubscribingIndividualContact>> contacts_;
  std::map<RemoteId, boost::shared_ptr<CacheItem>> items_;
};

}  // namespace mdl
