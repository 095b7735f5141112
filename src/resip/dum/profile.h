#pragma once

#include <map>
#include <optional>
#include <vector>

#include "resip/data.h"
#include "resip/method_types.h"
#include "resip/mime.h"
#include "resip/shared_ptr.h"
#include "resip/token.h"
#include "resip/uri.h"

namespace resip {

// Settings of the dialog usage manager. A profile made on a base answers
// every setting it does not set itself with the base's value.
class Profile {
 public:
  enum ReliableProvisionalMode { Never, Supported, Required, SupportedEssential };
  enum SessionTimerMode { PreferLocalRefreshes, PreferRemoteRefreshes, PreferCallerRefreshes, PreferCalleeRefreshes };

  Profile() = default;
  explicit Profile(SharedPtr<Profile> base) : base_(std::move(base)) {}
  virtual ~Profile() = default;

  void setUserAgent(const Data& userAgent) { userAgent_ = userAgent; }
  const Data& getUserAgent() const;
  bool hasUserAgent() const;

  void setDefaultSubscriptionTime(std::uint32_t secs) { subscriptionTime_ = secs; }
  std::uint32_t getDefaultSubscriptionTime() const;
  void setDefaultSessionTime(std::uint32_t secs) { sessionTime_ = secs; }
  std::uint32_t getDefaultSessionTime() const;
  void setDefaultRegistrationTime(std::uint32_t secs) { registrationTime_ = secs; }
  std::uint32_t getDefaultRegistrationTime() const;
  void setDefaultSessionTimerMode(SessionTimerMode mode) { sessionTimerMode_ = mode; }
  SessionTimerMode getDefaultSessionTimerMode() const;
  // How long an outgoing INVITE may ring (after a provisional response)
  // without a final one before the manager gives up on it.
  void setDefaultStaleCallTime(std::uint32_t secs) { staleCallTime_ = secs; }
  std::uint32_t getDefaultStaleCallTime() const;

  void setKeepAliveTimeForDatagram(int secs) { keepAliveDatagram_ = secs; }
  int getKeepAliveTimeForDatagram() const;
  void setKeepAliveTimeForStream(int secs) { keepAliveStream_ = secs; }
  int getKeepAliveTimeForStream() const;

  void setUacReliableProvisionalMode(ReliableProvisionalMode mode) { uacPrack_ = mode; }
  ReliableProvisionalMode getUacReliableProvisionalMode() const;
  void setUasReliableProvisionalMode(ReliableProvisionalMode mode) { uasPrack_ = mode; }
  ReliableProvisionalMode getUasReliableProvisionalMode() const;

  // RFC 5626 outbound, GRUU and the Contact's "rinstance".
  bool& clientOutboundEnabled();
  bool clientOutboundEnabled() const;
  bool& gruuEnabled();
  bool gruuEnabled() const;
  void setRinstanceEnabled(bool enabled) { rinstance_ = enabled; }
  bool getRinstanceEnabled() const;
  void setRegId(int regId) { regId_ = regId; }
  int getRegId() const;
  void setOutboundProxy(const Uri& uri) { outboundProxy_ = uri; }
  bool hasOutboundProxy() const;
  const Uri& getOutboundProxy() const;
  void unsetOutboundProxy() { outboundProxy_.reset(); }

  bool& checkReqUriInMergeDetectionEnabled();
  bool checkReqUriInMergeDetectionEnabled() const;

 private:
  // The first profile along the base chain that sets `member`, else
  // `fallback`.
  template <class T>
  const T& lookup(std::optional<T> Profile::*member, const T& fallback) const {
    for (const Profile* p = this; p; p = p->base_.get()) {
      if (p->*member) return *(p->*member);
    }
    return fallback;
  }

  SharedPtr<Profile> base_;
  std::optional<Data> userAgent_;
  std::optional<std::uint32_t> subscriptionTime_;
  std::optional<std::uint32_t> sessionTime_;
  std::optional<std::uint32_t> registrationTime_;
  std::optional<SessionTimerMode> sessionTimerMode_;
  std::optional<std::uint32_t> staleCallTime_;
  std::optional<int> keepAliveDatagram_;
  std::optional<int> keepAliveStream_;
  std::optional<ReliableProvisionalMode> uacPrack_;
  std::optional<ReliableProvisionalMode> uasPrack_;
  std::optional<bool> clientOutbound_;
  std::optional<bool> gruu_;
  std::optional<bool> rinstance_;
  std::optional<int> regId_;
  std::optional<Uri> outboundProxy_;
  std::optional<bool> checkReqUri_;
};

}  // namespace resip
