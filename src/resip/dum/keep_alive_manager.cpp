#include "resip/dum/keep_alive_manager.h"

#include "resip/stack/log.h"

namespace resip {

void KeepAliveManager::add(const Tuple& target, int keepAliveInterval, bool targetSupportsOutbound) {
  auto it = mNetworkAssociations.find(target);
  if (it == mNetworkAssociations.end()) {
    NetworkAssociationInfo info;
    info.refCount = 1;
    info.keepAliveInterval = keepAliveInterval;
    info.id = ++mCurrentId;
    info.supportsOutbound = targetSupportsOutbound;
    mNetworkAssociations.emplace(target, info);
    RESIP_LOG(Log::Debug, Log::Subsystem::DUM,
              "Adding keepalive for id=" << info.id << ": " << target << ", interval=" << keepAliveInterval << "s");
    return;
  }
  ++it->second.refCount;
  if (keepAliveInterval < it->second.keepAliveInterval) it->second.keepAliveInterval = keepAliveInterval;
}

void KeepAliveManager::remove(const Tuple& target) {
  const auto it = mNetworkAssociations.find(target);
  if (it == mNetworkAssociations.end()) return;
  if (--it->second.refCount <= 0) {
    RESIP_LOG(Log::Debug, Log::Subsystem::DUM, "Removing keepalive for id=" << it->second.id << ": " << target);
    mNetworkAssociations.erase(it);
  }
}

void KeepAliveManager::receivedPong(const Tuple& flow) {
  RESIP_LOG(Log::Debug, Log::Subsystem::DUM, "Received pong from " << flow);
}

}  // namespace resip
