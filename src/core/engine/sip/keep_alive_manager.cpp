#include "engine/sip/keep_alive_manager.h"

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/stack/log.h"
#include "resip/stack/sip_stack.h"

namespace mdl {

int KeepAliveManager::GetKeepAliveTime() { return mDum->getMasterProfile()->getKeepAliveTimeForStream(); }

void KeepAliveManager::SetKeepAliveTime(int seconds) {
  mDum->getMasterProfile()->setKeepAliveTimeForStream(seconds);
  mDum->keepAliveTimeChanged();
}

void KeepAliveManager::RefreshKeepAlives() {
  static const resip::KeepAliveMessage keepAlive;
  resip::SipStack& stack = mDum->getSipStack();
  for (const auto& [target, info] : mNetworkAssociations) {
    RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DUM,
              "Forcing refresh of keepalive for id=" << info.id << ": " << target << ", interval="
                                                      << info.keepAliveInterval << "s, supportsOutbound="
                                                      << (info.supportsOutbound ? "true" : "false")
                                                      << ", refCount=" << info.refCount);
    stack.sendTo(keepAlive, target, mDum);
  }
}

}  // namespace mdl
