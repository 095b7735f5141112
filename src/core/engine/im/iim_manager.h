#pragma once

#include <functional>
#include <memory>

#include "brisolutils/signal.h"

namespace resip {
class Contents;
class NameAddr;
class SipMessage;
}  // namespace resip

namespace mdl {

class Contact;
class IImChannel;

// The instant-message service of one account: one conversation per peer,
// incoming MESSAGEs routed to theirs (or opening one), the outcome of every
// MESSAGE sent handed to the conversation that sent it. GUI thread.
class IImManager {
 public:
  typedef Signal<void(IImChannel*, bool)> NewChannelSignal;
  // Sends the final answer of an incoming MESSAGE: called once, with 200 or
  // 302, before OnMessageArrived returns.
  typedef std::function<void(int statusCode)> Responder;

  virtual ~IImManager() = default;

  // A new conversation with `peer`, described by `contact`; announced with
  // `incoming` like every other. The receiver of the announcement owns
  // every conversation; the caller owns this one when nobody listens. One
  // that a MESSAGE opened while nobody listened stays with the manager.
  virtual IImChannel* CreateChannel(const resip::NameAddr& peer, const Contact& contact, bool incoming) = 0;
  virtual NewChannelSignal::Connection ConnectOnNewChannel(const NewChannelSignal::Slot& slot) = 0;

  // What the SIP MESSAGE user agent hands on.
  virtual void OnMessageArrived(const Responder& responder, const resip::SipMessage& request) = 0;
  virtual void OnMessageSuccess(const resip::NameAddr& to, const resip::SipMessage& response) = 0;
  virtual void OnMessageFailure(const resip::NameAddr& to, const resip::SipMessage& response,
                                std::unique_ptr<resip::Contents> sent) = 0;
};

}  // namespace mdl
