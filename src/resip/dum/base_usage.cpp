#include "resip/dum/base_usage.h"

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"

namespace resip {

BaseUsage::BaseUsage(DialogUsageManager& dum, dum::DialogSet& dialogSet)
    : Handled(dum), mDum(dum), mDialogSet(dialogSet) {}

BaseUsage::~BaseUsage() {
  // A request made but never sent must not lead `send` to a deleted usage.
  auto& pending = mDum.manager().pending;
  for (auto it = pending.begin(); it != pending.end();) it = it->second == this ? pending.erase(it) : std::next(it);
}

AppDialogSetHandle BaseUsage::getAppDialogSet() { return mDialogSet.app().getHandle(); }

SharedPtr<UserProfile> BaseUsage::getUserProfile() const { return mDialogSet.app().getUserProfile(); }

void BaseUsage::destroy() {
  dum::Manager& manager = mDum.manager();
  dum::DialogSet& set = mDialogSet;
  set.removeUsage(this);  // deletes this
  if (set.usages().empty()) manager.destroyDialogSet(&set);
}

}  // namespace resip
