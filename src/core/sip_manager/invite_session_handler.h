#pragma once

#include <boost/shared_ptr.hpp>

#include "resip/dum/dialog_set_handler.h"
#include "resip/dum/invite_session_handler.h"

namespace resip {
class DialogUsageManager;
}  // namespace resip

namespace mdl {

class ISessionFactory;
class IUserAccountLookup;
class Session;

// Where the dialog usage manager reports everything about INVITE dialogs:
// each callback goes to the session of the dialog set; an incoming INVITE
// gets a new session, announced to the call layer or handed to the call it
// joins or replaces. Without a session it logs, and answers what the peer
// is still owed. Stateless; nothing from peer input escapes a callback.
class InviteSessionHandler : public resip::InviteSessionHandler, public resip::DialogSetHandler {
 public:
  InviteSessionHandler(ISessionFactory& factory, resip::DialogUsageManager& dum, IUserAccountLookup& accounts);

  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType oat, const resip::SipMessage& msg) override;
  void onNewSession(resip::ClientInviteSessionHandle h, OfferAnswerType oat, const resip::SipMessage& msg) override;
  void onFailure(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override;
  void onEarlyMedia(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg,
                    const resip::SdpContents& sdp) override;
  void onProvisional(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override;
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override;
  void onConnected(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onUpdateWithNoContent(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onStaleCallTimeout(resip::ClientInviteSessionHandle h) override;
  void onTerminated(resip::InviteSessionHandle h, TerminatedReason reason, const resip::SipMessage* msg) override;
  void onRedirected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override;
  void onReadyToSend(resip::InviteSessionHandle h, resip::SipMessage& msg) override;
  void onAnswer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp) override;
  void onOffer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp) override;
  void onRemoteSdpChanged(resip::InviteSessionHandle h, const resip::SipMessage& msg,
                          const resip::SdpContents& sdp) override;
  void onOfferRequired(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onOfferRejected(resip::InviteSessionHandle h, const resip::SipMessage* msg) override;
  void onInfo(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onInfoFailure(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onRefer(resip::InviteSessionHandle h, resip::ServerSubscriptionHandle sub,
               const resip::SipMessage& msg) override;
  void onReferRejected(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onReferAccepted(resip::InviteSessionHandle h, resip::ClientSubscriptionHandle sub,
                       const resip::SipMessage& msg) override;
  void onHoldNotifyEventReceived(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onTalkNotifyEventReceived(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onSessionExpired(resip::InviteSessionHandle h) override;
  void onFlowTerminated(resip::InviteSessionHandle h) override;
  void onForkDestroyed(resip::ClientInviteSessionHandle h) override;
  void onMessage(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onMessageSuccess(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;
  void onMessageFailure(resip::InviteSessionHandle h, const resip::SipMessage& msg) override;

  void onTrying(resip::AppDialogSetHandle h, const resip::SipMessage& msg) override;
  void onNonDialogCreatingProvisional(resip::AppDialogSetHandle h, const resip::SipMessage& msg) override;

  // The session of the dialog set `h` belongs to; none when it is gone.
  static boost::shared_ptr<Session> FindSession(resip::InviteSessionHandle h);

 private:
  void OnIncomingInvite(resip::ServerInviteSessionHandle h, const resip::SipMessage& invite);

  ISessionFactory& factory_;
  resip::DialogUsageManager& dum_;
  IUserAccountLookup& accounts_;
};

}  // namespace mdl
