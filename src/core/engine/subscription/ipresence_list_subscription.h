#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/subscription/isubscription_usage.h"
#include "resip/uri.h"

namespace mdl {

class Presentity;

// The presentities of a presence list, by resource URI.
typedef std::map<resip::Uri, boost::shared_ptr<Presentity>> PresentityMap;

// A presence-list subscription as its owner (the contact list) sees it.
class IPresenceListSubscription : public ISubscriptionUsage {
 public:
  typedef Signal<void(const PresentityMap&, const PresentityMap&)> PresentitiesChangedSignal;

  // A server-side search of the list: the query rides on every SUBSCRIBE of
  // the dialog from the refresh it asks for on; an empty query ends it.
  virtual void SetSearchFilter(const std::wstring& query, bool highlight) = 0;
  virtual std::wstring GetSearchFilter() const = 0;
  // (added, removed) for every processed notification, also when both are
  // empty.
  virtual PresentitiesChangedSignal::Connection ConnectOnPresentitiesChanged(
      const PresentitiesChangedSignal::Slot& slot) = 0;
  // A refresh is on its way and the list's full state that answers it has
  // not come yet (a partial notification of an entry's news does not
  // answer it).
  virtual bool IsRefreshRequestPending() const = 0;
  // The dialog list that belongs to this presence list, as the last
  // notification named it.
  virtual bool GetRelatedUri(resip::Uri& out) const = 0;
  // Every presentity of the list now.
  virtual PresentityMap GetPresentities() const = 0;
};

}  // namespace mdl
