#pragma once

#include <map>
#include <memory>
#include <vector>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/im/iim_manager.h"

namespace resip {
class Uri;
}

namespace mdl {

class ImChannel;
class ITimerSource;
class IUserAccount;

// The instant-message service of one account. It keeps a table of the live
// conversations by peer (the address of record of the peer's URI), routes
// each incoming MESSAGE to its peer's conversation or opens one for it, and
// each final answer to the conversation that sent the MESSAGE. It never owns
// a conversation: the receiver of the new-channel signal does, and a
// conversation that goes is forgotten. The account makes it with itself and
// keeps it to its own end; the conversations it made are then cut loose.
class ImManager : public IImManager, private boost::noncopyable {
 public:
  // `timers` run the conversations' typing notices and acknowledgements.
  ImManager(IUserAccount& account, ITimerSource& timers);
  ~ImManager() override;

  IImChannel* CreateChannel(const resip::NameAddr& peer, const Contact& contact, bool incoming) override;
  NewChannelSignal::Connection ConnectOnNewChannel(const NewChannelSignal::Slot& slot) override {
    return newChannel_.Connect(slot);
  }
  void OnMessageArrived(const Responder& responder, const resip::SipMessage& request) override;
  void OnMessageSuccess(const resip::NameAddr& to, const resip::SipMessage& response) override;
  void OnMessageFailure(const resip::NameAddr& to, const resip::SipMessage& response,
                        std::unique_ptr<resip::Contents> sent) override;

  // The peer key of a URI: its address of record in SIP URI syntax.
  static std::wstring PeerKey(const resip::Uri& uri);

 private:
  ImChannel* OpenChannel(boost::shared_ptr<Contact> contact, bool incoming);
  // The conversation an incoming request belongs to, opening one when it
  // may; null when none takes it.
  ImChannel* Route(const resip::SipMessage& request);
  // The conversation that sent the MESSAGE of this answer, else the peer's.
  ImChannel* ChannelOfAnswer(const resip::NameAddr& to, const resip::SipMessage& response) const;
  void OnChannelDestroyed(IImChannel* channel);

  IUserAccount& account_;
  ITimerSource& timers_;
  NewChannelSignal newChannel_;
  // The newest conversation of each peer.
  std::map<std::wstring, ImChannel*> channels_;
  // Every live conversation made here, replaced ones included, with the
  // manager's handler on its destroyed signal.
  std::map<ImChannel*, boost::signals2::connection> live_;
  // Conversations opened while nobody listened for new ones.
  std::vector<std::unique_ptr<ImChannel>> unclaimed_;
};

}  // namespace mdl
