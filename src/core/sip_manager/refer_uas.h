#pragma once

#include <cstdint>

#include "resip/dum/server_subscription.h"

namespace mdl {

// The "refer" subscriptions of REFERs this client received in a call: the
// session keeps the body of the last NOTIFY sent, and a refreshing
// SUBSCRIBE is answered with it again.
class ReferUas : public resip::ServerSubscriptionHandler {
 public:
  explicit ReferUas(std::uint32_t defaultExpires) : defaultExpires_(defaultExpires) {}

  bool hasDefaultExpires() const override { return true; }
  std::uint32_t getDefaultExpires() const override { return defaultExpires_; }
  // 202 and a NOTIFY with the last body; 500 when there is none to repeat.
  void onRefresh(resip::ServerSubscriptionHandle h, const resip::SipMessage& subscribe) override;
  void onReadyToSend(resip::ServerSubscriptionHandle h, resip::SipMessage& msg) override;
  void onTerminated(resip::ServerSubscriptionHandle h) override;

 private:
  const std::uint32_t defaultExpires_;
};

}  // namespace mdl
