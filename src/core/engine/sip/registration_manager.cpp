#include "engine/sip/registration_manager.h"

#include "resip/dum/client_registration.h"
#include "resip/dum/dialog_usage_manager.h"
#include "sip_manager/registration_app_dialog_set.h"
#include "sip_manager/registration_handler.h"

namespace mdl {

void RegistrationManager::Register(const resip::SharedPtr<resip::UserProfile>& profile, const std::string& instance,
                                   const std::string& pushNotificationUri, const std::string& authToken,
                                   const std::string& sessionId, const resip::NameAddr& aor) {
  auto set = std::make_unique<RegistrationAppDialogSet>(handler_.Dum(), shared_from_this());
  handler_.MakeRegistration(profile, instance, pushNotificationUri, authToken, sessionId, aor, std::move(set));
}

void RegistrationManager::Refresh() {
  if (registration_.isValid()) RegistrationHandler::RefreshRegistration(registration_);
}

void RegistrationManager::Unregister() {
  if (registration_.isValid()) registration_->removeMyBindings(true);
}

void RegistrationManager::OnRegistrationSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  registration_ = h;
  registered_(response);
}

void RegistrationManager::OnRegistrationFailure(resip::ClientRegistrationHandle, const resip::SipMessage& response) {
  registration_ = resip::ClientRegistrationHandle();
  failed_(response);
}

void RegistrationManager::OnRegistrationRemoved(resip::ClientRegistrationHandle, const resip::SipMessage&) {
  registration_ = resip::ClientRegistrationHandle();
  stopped_();
}

}  // namespace mdl
