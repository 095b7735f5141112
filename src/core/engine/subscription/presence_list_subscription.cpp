#include "engine/subscription/presence_list_subscription.h"

#include <exception>

#include <boost/make_shared.hpp>

#include "engine/subscription/presentity.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/bodies/search_filter_contents.h"

namespace mdl {

PresenceListSubscription::PresenceListSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                                   const boost::shared_ptr<INotificationCentre>& centre)
    : ListSubscription(subscription, centre) {}

PresenceListSubscription::~PresenceListSubscription() = default;

bool PresenceListSubscription::IsRefreshRequestPending() const {
  const boost::shared_ptr<ISubscription> subscription = GetSubscription();
  // The dialog's own flag goes at any NOTIFY; the list's, only at the full
  // state that answers the refresh.
  return subscription && (subscription->IsRefreshPending() || IsFullStateAwaited() || filterOwed_);
}

bool PresenceListSubscription::GetRelatedUri(resip::Uri& out) const {
  if (!related_) return false;
  out = *related_;
  return true;
}

void PresenceListSubscription::SetSearchFilter(const std::wstring& query, bool highlight) {
  if (query == query_ && highlight == highlight_ && !query.empty()) return;
  const boost::shared_ptr<ISubscription> subscription = GetSubscription();
  if (!subscription) return;
  if (query.empty()) {
    subscription->SetContents(nullptr);
  } else {
    SearchFilterContents filter;
    filter.SetQuery(query);
    filter.SetHighlight(highlight);
    subscription->SetContents(&filter);
  }
  // The SUBSCRIBE under way carries the filter as it was: only another one
  // is owed (the empty one a list starts with asks the server nothing new).
  const bool changed = query != query_ || highlight != highlight_;
  filterOwed_ = !RequestFullState() && (filterOwed_ || changed);
  query_ = query;
  highlight_ = highlight;
}

void PresenceListSubscription::OnUpdated(const resip::Contents* body) {
  ListSubscription::OnUpdated(body);
  if (filterOwed_ && RequestFullState()) filterOwed_ = false;
}

void PresenceListSubscription::OnTerminated(long code, const std::wstring& reason) {
  filterOwed_ = false;
  ListSubscription::OnTerminated(code, reason);
}

boost::shared_ptr<const resip::Contents> PresenceListSubscription::Keep(const resip::Contents& part) const {
  if (!dynamic_cast<const PidfContents*>(&part)) return ListSubscription::Keep(part);
  // Read from a copy: a document that does not read stays unread, to fail
  // (and be told) when it is applied, and the notification's part is left
  // as it came.
  const std::unique_ptr<resip::Contents> copy = part.clone();
  try {
    return boost::shared_ptr<const resip::Contents>(static_cast<PidfContents&>(*copy).TakeParsed());
  } catch (const std::exception&) {
    return ListSubscription::Keep(part);
  }
}

bool PresenceListSubscription::Apply(Presentity& presentity, const ResourceEntry& entry) {
  try {
    presentity.Update(boost::static_pointer_cast<const PidfContents>(entry.body));
    return true;
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::subscription)
        << L"PresenceListSubscription: the document of " << brisol::Utf8ToWide(resip::Data::from(presentity.GetUri()).str())
        << L" does not read, its last one stays: " << brisol::Widen(e.what());
    return false;
  }
}

void PresenceListSubscription::processSubscriptions(const ResourceListContents& rlmi, const Entries& added,
                                                    const Entries& updated, const Entries& removed) {
  resip::Uri related;
  if (rlmi.GetRelated(related)) {
    related_ = related;
  } else {
    related_.reset();
  }
  PresentityMap addedOut;
  PresentityMap removedOut;
  const auto drop = [&](const resip::Uri& uri) {
    const auto known = presentities_.find(uri);
    if (known == presentities_.end()) return;
    const boost::shared_ptr<Presentity> presentity = known->second;
    presentities_.erase(known);
    removedOut.emplace(uri, presentity);
    presentity->Terminate(0, std::wstring());
  };
  // The sets come in URI order: a presentity added goes in at the place
  // found when it was looked for, and at the end of what is told.
  const auto add = [&](const resip::Uri& uri, const ResourceEntry& entry) {
    const auto place = presentities_.lower_bound(uri);
    if (place != presentities_.end() && !(uri < place->first)) return;
    if (!dynamic_cast<const PidfContents*>(entry.body.get())) return;
    auto presentity = boost::make_shared<Presentity>(uri);
    presentity->SetName(entry.name);
    if (!Apply(*presentity, entry)) return;
    presentities_.emplace_hint(place, uri, presentity);
    addedOut.emplace_hint(addedOut.end(), uri, std::move(presentity));
  };

  for (const auto& [uri, entry] : removed) drop(uri);
  for (const auto& [uri, entry] : updated) {
    const auto known = presentities_.find(uri);
    if (known == presentities_.end()) {
      // A resource that had no presence document before, or none that read,
      // gets its presentity now.
      add(uri, entry);
    } else if (dynamic_cast<const PidfContents*>(entry.body.get())) {
      known->second->SetName(entry.name);
      Apply(*known->second, entry);
    } else {
      drop(uri);
    }
  }
  for (const auto& [uri, entry] : added) add(uri, entry);
  changed_(addedOut, removedOut);
}

void PresenceListSubscription::terminateSubscriptions(long code, const std::wstring& reason) {
  const PresentityMap ended = std::move(presentities_);
  presentities_.clear();
  for (const auto& [uri, presentity] : ended) presentity->Terminate(code, reason);
}

}  // namespace mdl
