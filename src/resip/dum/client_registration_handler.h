#pragma once

#include "resip/dum/handles.h"

namespace resip {

class SipMessage;

class ClientRegistrationHandler {
 public:
  virtual ~ClientRegistrationHandler() = default;
  // Each 2xx, also of refreshes.
  virtual void onSuccess(ClientRegistrationHandle h, const SipMessage& response) = 0;
  // The bindings were removed; the registration is gone after this.
  virtual void onRemoved(ClientRegistrationHandle h, const SipMessage& response) = 0;
  // A failure that may be retried: return -1 to give up (then onFailure),
  // 0 to send again now, N to send again after N seconds.
  virtual int onRequestRetry(ClientRegistrationHandle h, int retrySeconds, const SipMessage& response) = 0;
  // The registration failed for good; it is gone after this.
  virtual void onFailure(ClientRegistrationHandle h, const SipMessage& response) = 0;
  // The connection the registration used broke. The registration ends
  // right after this call (its bindings are removed, and the handle is
  // invalid from then on); registering again is the caller's to do. The
  // default does nothing.
  virtual void onFlowTerminated(ClientRegistrationHandle h);
};

}  // namespace resip
