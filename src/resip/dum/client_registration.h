#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "resip/dum/base_usage.h"
#include "resip/dum/usage_timer.h"
#include "resip/name_addr.h"
#include "resip/tuple.h"

namespace resip {

class SipMessage;

namespace dum {
class Manager;
}

// One REGISTER binding kept up by the manager: sofia refreshes it before it
// expires; every 2xx reaches the handler.
class ClientRegistration : public BaseUsage {
 public:
  ~ClientRegistration() override;

  ClientRegistrationHandle getHandle() { return ClientRegistrationHandle(*this); }

  // The contacts this client asked to register.
  const std::vector<NameAddr>& myContacts() const { return myContacts_; }
  // Every binding of the address of record, from the last 2xx.
  const std::vector<NameAddr>& allContacts() const { return allContacts_; }

  // Sends the REGISTER again now, keeping its expiry.
  void requestRefresh();
  // Removes this client's bindings (Expires 0); onRemoved follows.
  void removeMyBindings(bool stopRegisteringWhenDone = false);
  // Forgets the registration at once; nothing is sent.
  void stopRegistering();
  void end() override { removeMyBindings(true); }

  // The connection the last 2xx came over; no flow key while none is known.
  const Tuple& getFlow() const { return flow_; }

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ClientRegistration(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request);

  void send();
  void dispatch(const sofia::Event& event) override;
  void onResponse(const sofia::Event& event, bool removing);
  // Follows the connection `response` came over (and keeps it alive).
  void followFlow(const SipMessage& response);
  // The connection has ended: it and its keep-alive are forgotten.
  void forgetFlow();

  SharedPtr<SipMessage> request_;
  std::vector<NameAddr> myContacts_;
  std::vector<NameAddr> allContacts_;
  bool authAnswered_ = false;
  // The registrar connection kept alive for this registration, once known.
  std::optional<Tuple> keepAliveTarget_;
  // The last 2xx said the registrar supports outbound (RFC 5626), so it
  // answers keep-alives on the flow; others are not expected to.
  bool registrarAnswersKeepAlives_ = false;
  Tuple flow_;
  dum::UsageTimer retry_;
};

}  // namespace resip
