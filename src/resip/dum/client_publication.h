#pragma once

#include <memory>

#include "resip/dum/base_usage.h"
#include "resip/dum/usage_timer.h"
#include "resip/sip_message.h"

namespace resip {

class Contents;

namespace dum {
class Manager;
}

// One event state this client publishes: sofia keeps the entity tag the
// server returns, sends it as SIP-If-Match on updates and refreshes, and
// refreshes before the publication expires.
class ClientPublication : public BaseUsage {
 public:
  ClientPublicationHandle getHandle() { return ClientPublicationHandle(*this); }
  // A new state (sent now; sofia queues it behind an open PUBLISH).
  void update(const Contents* body);
  // Removes the publication (Expires 0); onRemove follows.
  void end() override { end(false); }
  // `immediate`: forget it at once, sending nothing.
  void end(bool immediate);

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ClientPublication(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request);
  void send();
  void dispatch(const sofia::Event& event) override;

  SipMessage request_;
  bool authAnswered_ = false;
  dum::UsageTimer retry_;
};

class ClientPublicationHandler {
 public:
  virtual ~ClientPublicationHandler() = default;
  virtual void onSuccess(ClientPublicationHandle h, const SipMessage& status) = 0;
  virtual void onRemove(ClientPublicationHandle h, const SipMessage& status) = 0;
  // The publication failed and is gone.
  virtual void onFailure(ClientPublicationHandle h, const SipMessage& status) = 0;
  // <0 gives up (onFailure follows), 0 sends again now, N after N seconds.
  virtual int onRequestRetry(ClientPublicationHandle h, int retrySeconds, const SipMessage& status) = 0;
};

}  // namespace resip
