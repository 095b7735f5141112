#pragma once

#include <memory>
#include <string>

#include "resip/dum/client_registration_handler.h"
#include "resip/name_addr.h"
#include "resip/shared_ptr.h"

namespace resip {
class DialogUsageManager;
class UserProfile;
}  // namespace resip

namespace mdl {

class RegistrationAppDialogSet;

// Sends an account's REGISTER and hands the stack's reports on it to the
// account's registration manager. Keeps no state of its own.
class RegistrationHandler : public resip::ClientRegistrationHandler {
 public:
  explicit RegistrationHandler(resip::DialogUsageManager& dum) : dum_(dum) {}

  resip::DialogUsageManager& Dum() { return dum_; }

  // Registers `target` (the address of record) with `profile`; the Contact
  // carries "tinstance" (always), "pn-uri" and "auth-token" (when given),
  // the request "X-Brisol-Session-Id" (when given). The manager owns
  // `appDialogSet`; the outcome arrives through the callbacks.
  void MakeRegistration(const resip::SharedPtr<resip::UserProfile>& profile, const std::string& instance,
                        const std::string& pushNotificationUri, const std::string& authToken,
                        const std::string& sessionId, const resip::NameAddr& target,
                        std::unique_ptr<RegistrationAppDialogSet> appDialogSet);
  // Refreshes the registration now, keeping its expiry.
  static void RefreshRegistration(resip::ClientRegistrationHandle h);

  void onSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void onRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  int onRequestRetry(resip::ClientRegistrationHandle h, int retrySeconds, const resip::SipMessage& response) override;
  void onFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void onFlowTerminated(resip::ClientRegistrationHandle h) override;

 private:
  resip::DialogUsageManager& dum_;
};

}  // namespace mdl
