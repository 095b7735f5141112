/*
 * Bridges the SIP stack's pager messages and the accounts' instant message managers. Outgoing
 * pagers are made here with the account's profile, and that same profile later leads each success
 * or failure back to the account and its manager. An incoming MESSAGE takes the same route from
 * profile to manager, which gets a callable to answer with. A flag shared between that callable
 * and the handler ensures one final answer per request, whichever of the two gives it.
 */
#include "engine/im/message_ua.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/iengine.h"
#include "engine/im/iim_manager.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "sip_manager/invite_app_dialog_set.h"

namespace mdl {

namespace {

// Sends the final answer of one incoming MESSAGE, once. It keeps the
// usage's profile while it lives.
class Responder {
 public:
  Responder(resip::ServerPagerMessageHandle handle, resip::SharedPtr<resip::UserProfile> profile,
            std::shared_ptr<bool> answered)
      : handle_(handle), profile_(std::move(profile)), answered_(std::move(answered)) {}

  // The flag is set before the handle is checked, so a call that finds the handle gone still uses
  // up the one answer. Copies of this object share the flag: after one copy answers 200, a 486
  // from another is logged and dropped.
  void operator()(int statusCode) const {
    if (*answered_) {
      BLOG_WARNING(brisol::log_channel::sipmanager) << L"MessageUa: a MESSAGE was answered twice; " << statusCode << L" dropped";
      return;
    }
    *answered_ = true;
    if (!handle_.isValid()) return;
    if (statusCode == 200) {
      handle_->send(handle_->accept(200));
      return;
    }
    resip::SharedPtr<resip::SipMessage> response = handle_->reject(statusCode);
    // Without a profile, a 302 goes out as reject() built it.
    if (statusCode == 302 && profile_) {
      // Where the peer reaches the user for a new conversation: the
      // address of record, not this device.
      response->remove(resip::h_Contacts);
      // The list was cleared just above, so the address of record is the sole Contact.
      response->header(resip::h_Contacts)
          .push_back(resip::NameAddr(profile_->getDefaultFrom().uri().getAorAsUri()));
    }
    handle_->send(response);
  }

 private:
  resip::ServerPagerMessageHandle handle_;
  resip::SharedPtr<resip::UserProfile> profile_;
  // Shared with onMessageArrived, which reads it once the manager returns.
  std::shared_ptr<bool> answered_;
};

// A response without a To header yields an empty NameAddr, so the manager still hears of the
// outcome.
resip::NameAddr ToOf(const resip::SipMessage& response) {
  return response.exists(resip::h_To) ? response.header(resip::h_To) : resip::NameAddr();
}

}  // namespace

MessageUa::MessageUa(resip::DialogUsageManager& dum, IUserProfileSelector& profiles, IEngine* accounts)
    : dum_(dum), profiles_(profiles), accounts_(accounts) {}

MessageUa::~MessageUa() = default;

resip::ClientPagerMessageHandle MessageUa::CreatePagerMessage(const resip::NameAddr& target, IUserAccount& account) {
  const std::shared_ptr<resip::UserProfile> profile = account.GetUserProfile();
  resip::ClientPagerMessageHandle pager =
      dum_.makePagerMessage(target, profile, std::make_unique<DefaultAppDialogSet>(profiles_, dum_));
  // A reference into the pager's own request: the header set here is in place before the caller
  // gets the handle.
  resip::SipMessage& request = pager->getMessageRequest();
  // Replies go to this user, on whichever device: the public GRUU when the
  // registrar gave one, else the address the user is known by.
  request.header(resip::h_ReplyTo) = profile->hasPublicGruu() ? resip::NameAddr(profile->getPublicGruu())
                                                              : resip::NameAddr(profile->getDefaultFrom().uri());
  return pager;
}

boost::shared_ptr<IUserAccount> MessageUa::AccountOf(const resip::SharedPtr<resip::UserProfile>& profile) const {
  if (!accounts_ || !profile) return nullptr;
  return accounts_->GetUserAccountByProfile(profile);
}

void MessageUa::onSuccess(resip::ClientPagerMessageHandle h, const resip::SipMessage& status) {
  // Held for the whole call, since `manager` is a raw pointer obtained from this account.
  const boost::shared_ptr<IUserAccount> account = AccountOf(h->getUserProfile());
  IImManager* manager = account ? account->GetImManager() : nullptr;
  if (!manager) {
    BLOG_DEBUG(brisol::log_channel::sipmanager) << L"MessageUa::onSuccess: no account for " << brisol::Utf8ToWide(brisol::MaskCredentials(status.brief().view()));
    return;
  }
  // An exception from the manager is stopped here instead of unwinding into the stack that made
  // the callback.
  try {
    manager->OnMessageSuccess(ToOf(status), status);
  }
  MDL_CATCH_ALL
}

void MessageUa::onFailure(resip::ClientPagerMessageHandle h, const resip::SipMessage& status,
                          std::unique_ptr<resip::Contents> contents) {
  const boost::shared_ptr<IUserAccount> account = AccountOf(h->getUserProfile());
  IImManager* manager = account ? account->GetImManager() : nullptr;
  if (!manager) {
    // The body goes with `contents`.
    BLOG_DEBUG(brisol::log_channel::sipmanager) << L"MessageUa::onFailure: no account for " << brisol::Utf8ToWide(brisol::MaskCredentials(status.brief().view()));
    return;
  }
  try {
    manager->OnMessageFailure(ToOf(status), status, std::move(contents));
  }
  MDL_CATCH_ALL
}

void MessageUa::onMessageArrived(resip::ServerPagerMessageHandle h, const resip::SipMessage& message) {
  const resip::SharedPtr<resip::UserProfile> profile = h->getUserProfile();
  const boost::shared_ptr<IUserAccount> account = AccountOf(profile);
  IImManager* manager = account ? account->GetImManager() : nullptr;
  if (!manager) {
    BLOG_INFO(brisol::log_channel::sipmanager) << L"MessageUa: a MESSAGE for no signed-in account: "
                         << brisol::Utf8ToWide(brisol::MaskCredentials(message.brief().view()));
    // No Responder exists yet on this path, so the handle is answered directly.
    h->send(h->reject(404));
    return;
  }
  auto answered = std::make_shared<bool>(false);
  try {
    // The manager has to answer before it returns. If it keeps the Responder for later, the flag
    // is still false below, 500 goes out, and a later 200 is dropped as a second answer.
    manager->OnMessageArrived(Responder(h, profile, answered), message);
  }
  MDL_CATCH_ALL
  // A manager that failed before answering still leaves no transaction open.
  if (!*answered && h.isValid()) {
    *answered = true;
    h->send(h->reject(500));
  }
}

}  // namespace mdl
