#include "resip/dum/profile.h"

#include <algorithm>

namespace resip {

namespace {
const Data kNoUserAgent;
const Uri kNoUri;
}  // namespace

const Data& Profile::getUserAgent() const { return lookup(&Profile::userAgent_, kNoUserAgent); }
bool Profile::hasUserAgent() const { return !getUserAgent().empty(); }

std::uint32_t Profile::getDefaultSubscriptionTime() const { return lookup(&Profile::subscriptionTime_, 3600u); }
std::uint32_t Profile::getDefaultSessionTime() const { return lookup(&Profile::sessionTime_, 1800u); }
std::uint32_t Profile::getDefaultRegistrationTime() const { return lookup(&Profile::registrationTime_, 3600u); }
std::uint32_t Profile::getDefaultStaleCallTime() const { return lookup(&Profile::staleCallTime_, 180u); }
Profile::SessionTimerMode Profile::getDefaultSessionTimerMode() const {
  return lookup(&Profile::sessionTimerMode_, PreferCallerRefreshes);
}

int Profile::getKeepAliveTimeForDatagram() const { return lookup(&Profile::keepAliveDatagram_, 30); }
int Profile::getKeepAliveTimeForStream() const { return lookup(&Profile::keepAliveStream_, 180); }

Profile::ReliableProvisionalMode Profile::getUacReliableProvisionalMode() const {
  return lookup(&Profile::uacPrack_, Never);
}
Profile::ReliableProvisionalMode Profile::getUasReliableProvisionalMode() const {
  return lookup(&Profile::uasPrack_, Never);
}

// The writable forms set the profile's own value, starting from what the
// chain answers now.
bool& Profile::clientOutboundEnabled() {
  if (!clientOutbound_) clientOutbound_ = static_cast<const Profile&>(*this).clientOutboundEnabled();
  return *clientOutbound_;
}
bool Profile::clientOutboundEnabled() const { return lookup(&Profile::clientOutbound_, false); }

bool& Profile::gruuEnabled() {
  if (!gruu_) gruu_ = static_cast<const Profile&>(*this).gruuEnabled();
  return *gruu_;
}
bool Profile::gruuEnabled() const { return lookup(&Profile::gruu_, false); }

bool Profile::getRinstanceEnabled() const { return lookup(&Profile::rinstance_, true); }
int Profile::getRegId() const { return lookup(&Profile::regId_, 0); }

bool Profile::hasOutboundProxy() const {
  for (const Profile* p = this; p; p = p->base_.get()) {
    if (p->outboundProxy_) return true;
  }
  return false;
}
const Uri& Profile::getOutboundProxy() const { return lookup(&Profile::outboundProxy_, kNoUri); }

bool& Profile::checkReqUriInMergeDetectionEnabled() {
  if (!checkReqUri_) checkReqUri_ = static_cast<const Profile&>(*this).checkReqUriInMergeDetectionEnabled();
  return *checkReqUri_;
}
bool Profile::checkReqUriInMergeDetectionEnabled() const { return lookup(&Profile::checkReqUri_, false); }

}  // namespace resip
