/*
 * Answers message-waiting questions from summary_, the last MwiContents that OnUpdated took in.
 * The getters pass straight through to it and return false while there is none. An update is
 * checked, copied and read before it is stored, and only then handed on to the base class.
 */
#include "engine/subscription/mwi_subscription.h"

#include <boost/throw_exception.hpp>

#include "sip_manager/bodies/mwi_contents.h"

namespace mdl {

MwiSubscription::MwiSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                 const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre) {}

// The summary goes before the base's members (its dialog and timers).
MwiSubscription::~MwiSubscription() { summary_.reset(); }

bool MwiSubscription::HasMessagesWaiting() const { return summary_ && summary_->HasMessagesWaiting(); }

bool MwiSubscription::GetVoiceMessages(MessageSummary& out) const {
  return summary_ && summary_->GetVoiceMessages(out);
}

bool MwiSubscription::GetFaxMessages(MessageSummary& out) const { return summary_ && summary_->GetFaxMessages(out); }

bool MwiSubscription::GetMissedCallsMessages(MessageSummary& out) const {
  return summary_ && summary_->GetMissedCallsMessages(out);
}

bool MwiSubscription::GetCallRecordingMessages(MessageSummary& out) const {
  return summary_ && summary_->GetCallRecordingMessages(out);
}

void MwiSubscription::OnUpdated(const resip::Contents* body) {
  const auto* summary = dynamic_cast<const MwiContents*>(body);
  // The cast gives null for a null body too, so a NOTIFY without one ends here just like one of
  // another type.
  if (!summary) {
    BLOG_WARNING(brisol::log_channel::subscription)
        << L"MwiSubscription::OnUpdated, the NOTIFY carries no message summary";
    BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  }
  auto copy = std::make_unique<MwiContents>(*summary);
  // Read now: a summary that cannot be read throws here, while the one
  // before is still the usage's.
  copy->HasMessagesWaiting();
  summary_ = std::move(copy);
  // Comes last, so that whatever the base sets off already finds the new summary in the getters.
  SubscriptionUsageBase::OnUpdated(body);
}

}  // namespace mdl
