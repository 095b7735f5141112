/*
 * Shares one contact per identity through two maps: contacts_ finds a live contact by weak
 * reference, while items_ holds a strong reference with a timer. GetContact renews the item on
 * each call. When a timer fires, the item either arms itself again or gives up its reference,
 * after which the weak one no longer yields the contact.
 */
#include "engine/contact/subscribe_cache.h"

#include <boost/make_shared.hpp>

#include "brisolutils/random_int.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/contact/individual_contact.h"
#include "resip/base_exception.h"
#include "resip/name_addr.h"

namespace mdl {

namespace {

// The random part spreads the checks of contacts that were requested together.
unsigned DefaultDelayMs() { return 60000 + static_cast<unsigned>(brisol::RandomInt(9999)); }

}  // namespace

SubscribeCacheImpl::SubscribeCacheImpl() : SubscribeCacheImpl(GlibTimerSource()) {}

SubscribeCacheImpl::SubscribeCacheImpl(ITimerSource& timers, std::function<unsigned()> delayMs)
    : timers_(timers), delayMs_(delayMs ? std::move(delayMs) : std::function<unsigned()>(&DefaultDelayMs)) {}

SubscribeCacheImpl::~SubscribeCacheImpl() {
  // The items first: their timers go and their references drop.
  items_.clear();
  contacts_.clear();
}

boost::shared_ptr<SubscribingIndividualContact> GetContactByAddress(ISubscribingContactsCache& cache,
                                                                    IUserAccount* account, const std::wstring& address) {
  try {
    const resip::NameAddr nameAddr(resip::Data(brisol::WideToUtf8(address)));
    const RemoteId identity(nameAddr, false);
    return cache.GetContact(account, nameAddr, identity);
  } catch (const resip::BaseException&) {
  } catch (const std::invalid_argument&) {
    // An address that names nobody.
  }
  return {};
}

boost::shared_ptr<SubscribingIndividualContact> SubscribeCacheImpl::GetContact(IUserAccount* account,
                                                                               const resip::NameAddr& nameAddr,
                                                                               const RemoteId& identity) {
  const auto found = contacts_.find(identity);
  if (found != contacts_.end()) {
    // The entry may outlive its contact; lock then yields null, and the new contact below takes
    // over the same key.
    if (const boost::shared_ptr<SubscribingIndividualContact> contact = found->second.lock()) {
      Keep(identity, contact);
      return contact;
    }
  }
  const auto contact = boost::make_shared<SubscribingIndividualContact>(account, nameAddr, identity);
  contacts_[identity] = contact;
  Keep(identity, contact);
  return contact;
}

void SubscribeCacheImpl::Keep(const RemoteId& identity,
                              const boost::shared_ptr<SubscribingIndividualContact>& contact) {
  const auto item = boost::make_shared<CacheItem>();
  item->owner = this;
  item->key = identity;
  item->contact = contact;
  Arm(*item);
  // Replacing the item drops the cache's reference to the previous one and its timer, so the
  // waiting time starts afresh.
  items_[identity] = item;
}

void SubscribeCacheImpl::Arm(CacheItem& item) {
  item.timer = timers_.StartOneShot(delayMs_(), [&item] { item.OnTimer(); });
}

void SubscribeCacheImpl::CacheItem::OnTimer() {
  // The item's own reference counts as one and weak references count as none, so 2 or more means
  // someone else holds the contact.
  if (contact.use_count() > 1) {
    owner->Arm(*this);
    return;
  }
  // Erasing drops the map's reference to this item; self keeps the item, and the key passed to
  // erase, alive until the method returns.
  const boost::shared_ptr<CacheItem> self = shared_from_this();
  contact.reset();
  owner->items_.erase(key);
}

}  // namespace mdl
