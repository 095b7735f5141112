#pragma once

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace resip {
class DialogUsageManager;
class SipMessage;
}  // namespace resip

namespace mdl {

class IUserProfileSelector;
class Session;

// Creates the program's call sessions and announces incoming ones. So far
// the announcement: the local call manager connects to it and takes over
// each incoming session.
class SessionFactory {
 public:
  using IncomingSessionSignal = Signal<void(const resip::SipMessage&, boost::shared_ptr<Session>)>;

  SessionFactory(IUserProfileSelector& engine, resip::DialogUsageManager& dum) : engine_(engine), dum_(dum) {}

  IncomingSessionSignal::Connection ConnectOnIncomingSession(const IncomingSessionSignal::Slot& slot) {
    return incomingSession_.Connect(slot);
  }
  // Emits the signal; returns when every slot has run.
  void FireIncomingSession(const resip::SipMessage& invite, boost::shared_ptr<Session> session) {
    incomingSession_(invite, std::move(session));
  }

 private:
  IUserProfileSelector& engine_;
  resip::DialogUsageManager& dum_;
  IncomingSessionSignal incomingSession_;
};

}  // namespace mdl
