#pragma once

#include <optional>

#include "engine/subscription/ipresence_list_subscription.h"
#include "engine/subscription/list_subscription.h"

namespace mdl {

// The presence list: one presentity for every resource of the list that
// has a presence document. A resource whose document does not read keeps
// the last good one; the others of the notification are applied all the
// same.
class PresenceListSubscription : public ListSubscription<IPresenceListSubscription> {
 public:
  PresenceListSubscription(const boost::shared_ptr<ISubscription>& subscription,
                           const boost::shared_ptr<INotificationCentre>& centre);
  ~PresenceListSubscription() override;

  void SetSearchFilter(const std::wstring& query, bool highlight) override;
  std::wstring GetSearchFilter() const override { return query_; }
  PresentitiesChangedSignal::Connection ConnectOnPresentitiesChanged(
      const PresentitiesChangedSignal::Slot& slot) override {
    return changed_.Connect(slot);
  }
  bool IsRefreshRequestPending() const override;
  bool GetRelatedUri(resip::Uri& out) const override;
  PresentityMap GetPresentities() const override { return presentities_; }

 protected:
  void processSubscriptions(const ResourceListContents& rlmi, const Entries& added, const Entries& updated,
                            const Entries& removed) override;
  void terminateSubscriptions(long code, const std::wstring& reason) override;
  // A member's presence document as read, without its bytes.
  boost::shared_ptr<const resip::Contents> Keep(const resip::Contents& part) const override;
  void OnUpdated(const resip::Contents* body) override;
  void OnTerminated(long code, const std::wstring& reason) override;

 private:
  // False when the document did not read (the presentity keeps its last).
  static bool Apply(Presentity& presentity, const ResourceEntry& entry);

  PresentitiesChangedSignal changed_;
  PresentityMap presentities_;
  std::optional<resip::Uri> related_;
  std::wstring query_;
  bool highlight_ = false;
  // The filter was set while the dialog could take no refresh (the server
  // had not answered the SUBSCRIBE yet, or a refresh with the text before
  // was on its way): the next full state answers that, not this search,
  // whose refresh goes out after the next notification.
  bool filterOwed_ = false;
};

}  // namespace mdl
