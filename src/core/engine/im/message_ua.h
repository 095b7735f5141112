#pragma once

#include <memory>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/im/imessage_ua.h"
#include "resip/dum/pager_message.h"

namespace resip {
class DialogUsageManager;
}

namespace mdl {

class IEngine;
class IUserAccount;
class IUserProfileSelector;

// The user agent's one SIP MESSAGE endpoint: it makes the pagers the
// conversations send with, hands the outcome of each page to the instant
// message manager of the account that sent it, and hands each incoming
// MESSAGE to the manager of the account it is addressed to, which decides
// the answer. It never reads bodies. GUI thread, where the dialog usage
// manager runs.
class MessageUa : public resip::ClientPagerMessageHandler,
                  public resip::ServerPagerMessageHandler,
                  public IMessageUa,
                  private boost::noncopyable {
 public:
  // `profiles` picks the account an incoming request is for (the dialog
  // sets ask it); `accounts` finds the account of a user profile, none
  // when null.
  MessageUa(resip::DialogUsageManager& dum, IUserProfileSelector& profiles, IEngine* accounts);
  ~MessageUa() override;

  resip::ClientPagerMessageHandle CreatePagerMessage(const resip::NameAddr& target, IUserAccount& account) override;

  void onSuccess(resip::ClientPagerMessageHandle h, const resip::SipMessage& status) override;
  void onFailure(resip::ClientPagerMessageHandle h, const resip::SipMessage& status,
                 std::unique_ptr<resip::Contents> contents) override;
  void onMessageArrived(resip::ServerPagerMessageHandle h, const resip::SipMessage& message) override;

 private:
  // The signed-in account whose profile the usage acts with; empty for the
  // stack's master profile, and once that account has gone.
  boost::shared_ptr<IUserAccount> AccountOf(const resip::SharedPtr<resip::UserProfile>& profile) const;

  resip::DialogUsageManager& dum_;
  IUserProfileSelector& profiles_;
  IEngine* const accounts_;
};

}  // namespace mdl
