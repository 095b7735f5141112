#include "engine/sip/registration_manager.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/settings/isettings_manager.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/user_profile.h"
#include "resip/name_addr.h"
#include "sip_manager/registration_app_dialog_set.h"
#include "sip_manager/registration_handler.h"

namespace mdl {

RegistrationManager::RegistrationManager(IUserAccount& account, RegistrationHandler& handler, ITimerSource& timers)
    : account_(account), handler_(handler), timers_(timers) {}

RegistrationManager::RegistrationManager(IUserAccount& account, RegistrationHandler& handler)
    : RegistrationManager(account, handler, GlibTimerSource()) {}

RegistrationManager::~RegistrationManager() = default;

void RegistrationManager::Start() {
  InitialRegister(std::wstring());
  started_ = true;
}

void RegistrationManager::InitialRegister(const std::wstring& sessionId) {
  ISettingsManager* settings = account_.GetSettingsManager();
  const std::wstring pushUri = settings->GetString(L"/general/push-notification-uri", L"");
  const std::wstring token = settings->GetString(L"/general/authentication-token", L"");

  const std::shared_ptr<resip::UserProfile> profile = account_.GetUserProfile();
  if (!profile) {
    BLOG_ERROR(brisol::log_channel::registration) << L"RegistrationManager::InitialRegister: the account has no profile";
    return;
  }
  if (profile->getInstanceId().empty()) {
    BLOG_INFO(brisol::log_channel::registration) << L"User Profile Instance Id is empty";
  } else {
    BLOG_INFO(brisol::log_channel::registration)
        << L"User Profile Instance Id is : " << brisol::Utf8ToWide(profile->getInstanceId().str());
  }
  const std::wstring serverInstance = settings->GetString(L"/server/instance", L"");
  if (serverInstance.empty()) {
    BLOG_INFO(brisol::log_channel::registration) << L"Server Instance id is empty";
  } else {
    BLOG_INFO(brisol::log_channel::registration) << L"Server Instance id is : " << serverInstance;
  }

  // Whatever was sent before is superseded by this REGISTER: an older one
  // still unanswered must not succeed into a second registration, and the
  // one held would otherwise go on being refreshed beside the new one (both
  // carry the same Contact, which the new one keeps bound).
  DisownPending(Disowned::Drop);
  if (registration_.isValid()) registration_->stopRegistering();
  registration_ = resip::ClientRegistrationHandle();
  stopping_ = false;

  auto set = std::make_unique<RegistrationAppDialogSet>(handler_.Dum(), shared_from_this());
  const resip::AppDialogSetHandle handle = set->getHandle();
  // What goes on the wire is UTF-8; the Contact's writer escapes what must be.
  handler_.MakeRegistration(profile, brisol::WideToUtf8(account_.GetAccountId()), brisol::WideToUtf8(pushUri),
                            brisol::WideToUtf8(token), brisol::WideToUtf8(sessionId), account_.GetAddressOfRecord(),
                            std::move(set));
  current_ = handle;
  pending_ = handle;
}

void RegistrationManager::Refresh() {
  if (registration_.isValid()) RegistrationHandler::RefreshRegistration(registration_);
}

void RegistrationManager::Stop() {
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationManager::Stop";
  DisownPending(Disowned::RemoveBindings);
  started_ = false;
  if (registration_.isValid()) {
    stopping_ = true;
    registration_->removeMyBindings(true);
    return;
  }
  BLOG_INFO(brisol::log_channel::registration)
      << L"RegistrationManager::Stop, no valid clientRegistration handle, but shooting onStopped signal anyway.";
  stopReport_ = timers_.StartOneShot(0, [this] { ReportStopped(); });
}

void RegistrationManager::Remove() {
  BLOG_INFO(brisol::log_channel::registration) << L"RegistrationManager::Remove";
  DisownPending(Disowned::Drop);
  started_ = false;
  stopping_ = false;
  if (registration_.isValid()) registration_->stopRegistering();
  registration_ = resip::ClientRegistrationHandle();
  current_ = resip::AppDialogSetHandle();
}

void RegistrationManager::OnRegistrationSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  if (!IsCurrent(h)) {
    const auto found = std::find_if(disowned_.begin(), disowned_.end(),
                                    [&](const auto& entry) { return entry.first == h->getAppDialogSet(); });
    const bool remove = found != disowned_.end() && found->second == Disowned::RemoveBindings;
    BLOG_INFO(brisol::log_channel::registration)
        << L"RegistrationManager: a superseded REGISTER succeeded; "
        << (remove ? L"removing its bindings" : L"dropping it");
    if (remove) {
      h->removeMyBindings(true);
    } else {
      if (found != disowned_.end()) disowned_.erase(found);
      h->stopRegistering();
    }
    return;
  }
  pending_ = resip::AppDialogSetHandle();
  registration_ = h;
  registered_(response);
}

void RegistrationManager::OnRegistrationFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) {
  if (!IsCurrent(h)) {
    std::erase_if(disowned_, [&](const auto& entry) { return entry.first == h->getAppDialogSet(); });
    return;
  }
  pending_ = resip::AppDialogSetHandle();
  registration_ = resip::ClientRegistrationHandle();
  if (stopping_) {
    // The removal itself failed (the registrar or its connection went):
    // the registration is gone here all the same, and the stop is over.
    stopping_ = false;
    stopped_(*this);
    return;
  }
  failed_(response);
}

void RegistrationManager::OnRegistrationRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage&) {
  if (!IsCurrent(h)) {
    std::erase_if(disowned_, [&](const auto& entry) { return entry.first == h->getAppDialogSet(); });
    return;
  }
  registration_ = resip::ClientRegistrationHandle();
  stopping_ = false;
  stopped_(*this);
}

void RegistrationManager::OnRegistrationFlowTerminated(resip::ClientRegistrationHandle h) {
  // Only a stop needs this: the removal's answer will never come (the usage
  // goes now), so the stop is over. A running registration's loss reaches
  // the account as the connection's end, and the account registers anew.
  if (!IsCurrent(h) || !stopping_) return;
  BLOG_INFO(brisol::log_channel::registration)
      << L"RegistrationManager: the connection went while the binding was being removed; the stop is over";
  registration_ = resip::ClientRegistrationHandle();
  current_ = resip::AppDialogSetHandle();
  stopping_ = false;
  stopped_(*this);
}

bool RegistrationManager::IsCurrent(resip::ClientRegistrationHandle h) const {
  return h.isValid() && current_.isValid() && h->getAppDialogSet() == current_;
}

void RegistrationManager::DisownPending(Disowned how) {
  std::erase_if(disowned_, [](const auto& entry) { return !entry.first.isValid(); });
  if (pending_.isValid()) {
    disowned_.emplace_back(pending_, how);
    if (current_ == pending_) current_ = resip::AppDialogSetHandle();
  }
  pending_ = resip::AppDialogSetHandle();
  if (how == Disowned::Drop) {
    // A REGISTER sent again now keeps the same Contact bound: removing an
    // older one's bindings afterwards would unbind the new one too.
    for (auto& entry : disowned_) entry.second = Disowned::Drop;
  }
}

void RegistrationManager::ReportStopped() {
  const std::unique_ptr<IOneShotTimer> done = std::move(stopReport_);
  stopped_(*this);
}

}  // namespace mdl
