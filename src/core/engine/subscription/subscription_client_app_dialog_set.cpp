/*
 * Ties the dialog set of a SUBSCRIBE to its subscription and supplies the dialog objects the
 * manager asks for.
 */
#include "engine/subscription/subscription_client_app_dialog_set.h"

#include <atomic>

#include "brisolutils/log.h"

namespace mdl {

namespace {
// Atomic, so sets made on different threads still get different ids: the first 0, the next 1. The
// id only tells sets apart in the log.
std::atomic<unsigned long> nextId{0};

class SubscriptionAppDialog : public resip::AppDialog {
 public:
  explicit SubscriptionAppDialog(resip::DialogUsageManager& dum) : resip::AppDialog(dum) {}
};
}  // namespace

SubscriptionClientAppDialogSet::SubscriptionClientAppDialogSet(resip::DialogUsageManager& dum,
                                                               const boost::shared_ptr<Subscription>& subscription)
    : resip::AppDialogSet(dum), subscription_(subscription), id_(nextId++) {
  BLOG_DEBUG(brisol::log_channel::subscription) << L"Created SubscriptionClientAppDialogSet. Id=" << id_;
}

SubscriptionClientAppDialogSet::~SubscriptionClientAppDialogSet() {
  BLOG_DEBUG(brisol::log_channel::subscription) << L"Destroyed SubscriptionClientAppDialogSet. Id=" << id_;
}

// The message is not looked at: every dialog of the set gets the same plain object.
std::unique_ptr<resip::AppDialog> SubscriptionClientAppDialogSet::createAppDialog(const resip::SipMessage&) {
  return std::make_unique<SubscriptionAppDialog>(mDum);
}

}  // namespace mdl
