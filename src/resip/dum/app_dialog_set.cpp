/*
 * Supplies default behaviour for the application's dialog-set and dialog objects, which
 * applications change by subclassing. While dialogSet_ is null, a set has the empty id and end()
 * does nothing. The profile comes from profile_ when that is set, otherwise from the manager's
 * default, looked up at each call.
 */
#include "resip/dum/app_dialog_set.h"

#include "resip/dum/base_usage.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/master_profile.h"

namespace resip {

AppDialogSet::AppDialogSet(DialogUsageManager& dum) : Handled(dum), mDum(dum) {}

AppDialogSet::~AppDialogSet() = default;

void AppDialogSet::end() {
  if (!dialogSet_) return;
  mDum.manager().endDialogSet(dialogSet_);
}

std::unique_ptr<AppDialog> AppDialogSet::createAppDialog(const SipMessage& /*msg*/) {
  return std::make_unique<AppDialog>(mDum);
}

DialogSetId AppDialogSet::getDialogSetId() const { return dialogSet_ ? dialogSet_->id() : DialogSetId(); }

SharedPtr<UserProfile> AppDialogSet::getUserProfile() const {
  if (profile_) return profile_;
  return mDum.manager().defaultUserProfile();
}

// Null picks no profile here; while profile_ is null, getUserProfile() falls back to the manager's
// default.
SharedPtr<UserProfile> AppDialogSet::selectUASUserProfile(const SipMessage& /*request*/) { return nullptr; }

AppDialog::AppDialog(DialogUsageManager& dum) : Handled(dum), mDum(dum) {}

AppDialog::~AppDialog() = default;

std::unique_ptr<AppDialogSet> AppDialogSetFactory::createAppDialogSet(DialogUsageManager& dum,
                                                                      const SipMessage& /*request*/) {
  return std::make_unique<AppDialogSet>(dum);
}

}  // namespace resip
