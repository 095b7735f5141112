#include "sip_manager/registration_handler.h"

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/sip_message.h"
#include "sip_manager/registration_app_dialog_set.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

std::wstring CallIdOf(const resip::SipMessage& message) {
  if (!message.exists(resip::h_CallId)) return std::wstring();
  return brisol::Utf8ToWide(message.header(resip::h_CallId).value().str());
}

// A URI as the log may show it: the push token and other credentials of
// an own Contact are masked.
std::wstring Logged(const resip::Uri& uri) {
  return brisol::Utf8ToWide(brisol::MaskCredentials(resip::Data::from(uri).str()));
}

// The manager named by the registration's dialog set, if it still lives.
boost::shared_ptr<IRegistrationManager> ManagerOf(resip::ClientRegistrationHandle h) {
  if (!h.isValid()) return nullptr;
  resip::AppDialogSetHandle set = h->getAppDialogSet();
  auto* registration = set.isValid() ? dynamic_cast<RegistrationAppDialogSet*>(set.get()) : nullptr;
  return registration ? registration->GetManager() : nullptr;
}

void LogOwnContact(resip::ClientRegistrationHandle h, const wchar_t* prefix) {
  if (h.isValid() && !h->myContacts().empty()) {
    BLOG_INFO(brisol::log_channel::registration) << prefix << Logged(h->myContacts().front().uri());
  }
}

}  // namespace

void RegistrationHandler::MakeRegistration(const resip::SharedPtr<resip::UserProfile>& profile,
                                           const std::string& instance, const std::string& pushNotificationUri,
                                           const std::string& authToken, const std::string& sessionId,
                                           const resip::NameAddr& target,
                                           std::unique_ptr<RegistrationAppDialogSet> appDialogSet) {
  resip::SharedPtr<resip::SipMessage> request = dum_.makeRegistration(target, profile, std::move(appDialogSet));
  resip::Uri& contact = request->header(resip::h_Contacts).front().uri();
  contact.param(p_tinstance) = instance;
  if (!pushNotificationUri.empty()) contact.param(p_pnUri) = pushNotificationUri;
  if (!authToken.empty()) contact.param(p_authToken) = authToken;
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationHandler::MakeRegistration: " << Logged(target.uri())
                                               << L", callID: " << CallIdOf(*request);
  if (!sessionId.empty()) request->header(h_XBrisolSessionId).push_back(resip::StringCategory(sessionId));
  dum_.send(request);
}

void RegistrationHandler::RefreshRegistration(resip::ClientRegistrationHandle h) { h->requestRefresh(); }

void RegistrationHandler::onSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationHandler::onSuccess: respCallID: " << CallIdOf(response);
  LogOwnContact(h, L"RegistrationHandler::onSuccess:");
  if (auto manager = ManagerOf(h)) manager->OnRegistrationSuccess(h, response);
}

void RegistrationHandler::onFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationHandler::onFailure: respCallID: " << CallIdOf(response);
  LogOwnContact(h, L"RegistrationHandler::onFailure:");
  if (auto manager = ManagerOf(h)) manager->OnRegistrationFailure(h, response);
}

void RegistrationHandler::onRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationHandler::onRemoved: respCallID: " << CallIdOf(response);
  if (auto manager = ManagerOf(h)) manager->OnRegistrationRemoved(h, response);
}

int RegistrationHandler::onRequestRetry(resip::ClientRegistrationHandle, int, const resip::SipMessage&) {
  // The account's state machine decides on retries.
  return -1;
}

void RegistrationHandler::onFlowTerminated(resip::ClientRegistrationHandle h) {
  BLOG_INFO(brisol::log_channel::registration)
      << L"RegistrationHandler::onFlowTerminated, Detected flow terminated. Assuming re-register is initiated elsewhere";
  if (auto manager = ManagerOf(h)) manager->OnRegistrationFlowTerminated(h);
}

}  // namespace mdl
