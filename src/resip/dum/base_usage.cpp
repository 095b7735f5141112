/*
 * Does the bookkeeping that usages share: pending requests, the keep-alive target and deletion.
 * keepAliveTowards() moves the keep-alive to the peer's latest source address, and the destructor
 * gives it back. destroy() removes the usage from its set, then the set itself once it has no
 * usages and awaits no unregister.
 */
#include "resip/dum/base_usage.h"

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/keep_alive_manager.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"

namespace resip {

BaseUsage::BaseUsage(DialogUsageManager& dum, dum::DialogSet& dialogSet)
    : Handled(dum), mDum(dum), mDialogSet(dialogSet) {}

BaseUsage::~BaseUsage() {
  // A request made but never sent must not lead `send` to a deleted usage.
  auto& pending = mDum.manager().pending;
  for (auto it = pending.begin(); it != pending.end();) it = it->second == this ? pending.erase(it) : std::next(it);
  if (keepAliveTarget_) {
    if (KeepAliveManager* keepAlive = mDum.getKeepAliveManager()) keepAlive->remove(*keepAliveTarget_);
  }
}

void BaseUsage::keepAliveTowards(const SipMessage& fromPeer) {
  const Tuple& target = fromPeer.getSource();
  KeepAliveManager* keepAlive = mDum.getKeepAliveManager();
  // An unchanged target returns early, so the same one is not added twice for this usage.
  if (!keepAlive || target.presentationFormat().empty() || (keepAliveTarget_ && *keepAliveTarget_ == target)) return;
  if (keepAliveTarget_) keepAlive->remove(*keepAliveTarget_);
  keepAliveTarget_ = target;
  bool outbound = false;
  if (fromPeer.exists(h_Supporteds)) {
    for (const Token& tag : fromPeer.header(h_Supporteds)) outbound = outbound || tag.value() == "outbound";
  }
  keepAlive->add(target, getUserProfile()->getKeepAliveTimeForStream(),
                 outbound && getUserProfile()->clientOutboundEnabled());
}

AppDialogSetHandle BaseUsage::getAppDialogSet() { return mDialogSet.app().getHandle(); }

SharedPtr<UserProfile> BaseUsage::getUserProfile() const { return mDialogSet.app().getUserProfile(); }

void BaseUsage::destroy() {
  // Manager and set are held in locals first, because removeUsage() deletes this object and its
  // members with it.
  dum::Manager& manager = mDum.manager();
  dum::DialogSet& set = mDialogSet;
  set.removeUsage(this);  // deletes this
  if (set.usages().empty() && !set.awaitingUnregister()) manager.destroyDialogSet(&set);
}

}  // namespace resip
