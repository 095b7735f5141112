#pragma once

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "resip/dum/handles.h"
#include "resip/shared_ptr.h"

namespace resip {
class DialogUsageManager;
class NameAddr;
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

class InviteAppDialogSet;
class IUserProfileSelector;
class Session;

// The only creator of call sessions, with the announcement of incoming
// ones: the local call manager connects to it and takes over each.
class ISessionFactory {
 public:
  using NewSessionSignal = Signal<void(const resip::SipMessage&, boost::shared_ptr<Session>)>;

  virtual ~ISessionFactory() = default;
  // A session for `invite`, which the stack took into `dialogSet` as `server`.
  virtual boost::shared_ptr<Session> CreateIncomingSession(InviteAppDialogSet& dialogSet,
                                                           resip::ServerInviteSessionHandle server,
                                                           const resip::SipMessage& invite) = 0;
  // A session whose INVITE (sent by one of its Invite operations) goes to
  // `target` with `profile`, in a dialog set of its own.
  virtual boost::shared_ptr<Session> CreateOutgoingSession(const resip::SharedPtr<resip::UserProfile>& profile,
                                                           const resip::NameAddr& target) = 0;
  virtual NewSessionSignal::Connection ConnectOnNewSession(const NewSessionSignal::Slot& slot) = 0;
  // Emits the signal; returns when every slot has run.
  virtual void FireOnNewSession(const resip::SipMessage& invite, boost::shared_ptr<Session> session) = 0;
};

class SessionFactory : public ISessionFactory {
 public:
  SessionFactory(IUserProfileSelector& engine, resip::DialogUsageManager& dum) : engine_(engine), dum_(dum) {}

  boost::shared_ptr<Session> CreateIncomingSession(InviteAppDialogSet& dialogSet,
                                                   resip::ServerInviteSessionHandle server,
                                                   const resip::SipMessage& invite) override;
  boost::shared_ptr<Session> CreateOutgoingSession(const resip::SharedPtr<resip::UserProfile>& profile,
                                                   const resip::NameAddr& target) override;
  NewSessionSignal::Connection ConnectOnNewSession(const NewSessionSignal::Slot& slot) override {
    return newSession_.Connect(slot);
  }
  void FireOnNewSession(const resip::SipMessage& invite, boost::shared_ptr<Session> session) override {
    newSession_(invite, std::move(session));
  }

  // The names the rest of the engine has used so far.
  NewSessionSignal::Connection ConnectOnIncomingSession(const NewSessionSignal::Slot& slot) {
    return ConnectOnNewSession(slot);
  }
  void FireIncomingSession(const resip::SipMessage& invite, boost::shared_ptr<Session> session) {
    FireOnNewSession(invite, std::move(session));
  }

 private:
  IUserProfileSelector& engine_;
  resip::DialogUsageManager& dum_;
  NewSessionSignal newSession_;
};

}  // namespace mdl
