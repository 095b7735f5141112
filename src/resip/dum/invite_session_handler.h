#pragma once

#include "resip/dum/handles.h"

namespace resip {

class SdpContents;
class SipMessage;

// The application's side of INVITE sessions. Offers and answers reach it as
// SDP. Callbacks run on the manager's thread, inside its process step.
class InviteSessionHandler {
 public:
  // The numbers are part of what the program logs and reports.
  enum TerminatedReason {
    Error = 0,
    Timeout = 1,
    Replaced = 2,
    LocalBye = 3,
    RemoteBye = 4,
    LocalCancel = 5,
    RemoteCancel = 6,
    Rejected = 7,
    Referred = 8
  };
  enum OfferAnswerType { None, Offer, Answer };

  virtual ~InviteSessionHandler() = default;

  // A new incoming session (the INVITE) or a new outgoing dialog (its
  // first dialog-creating response).
  virtual void onNewSession(ServerInviteSessionHandle h, OfferAnswerType oat, const SipMessage& msg) = 0;
  virtual void onNewSession(ClientInviteSessionHandle h, OfferAnswerType oat, const SipMessage& msg) = 0;
  // The INVITE failed; onTerminated follows.
  virtual void onFailure(ClientInviteSessionHandle h, const SipMessage& msg) = 0;
  virtual void onEarlyMedia(ClientInviteSessionHandle h, const SipMessage& msg, const SdpContents& sdp) = 0;
  virtual void onProvisional(ClientInviteSessionHandle h, const SipMessage& msg) = 0;
  // Answered (the 2xx); for an incoming session, acknowledged (the ACK).
  virtual void onConnected(ClientInviteSessionHandle h, const SipMessage& msg) = 0;
  virtual void onConnected(InviteSessionHandle h, const SipMessage& msg) = 0;
  // Always the last callback of a session. `related` is the final
  // response, the BYE or CANCEL that ended it, or null.
  virtual void onTerminated(InviteSessionHandle h, TerminatedReason reason, const SipMessage* related) = 0;
  virtual void onRedirected(ClientInviteSessionHandle h, const SipMessage& msg) = 0;
  // Every request and response of the session, just before it leaves; the
  // handler may change it.
  virtual void onReadyToSend(InviteSessionHandle h, SipMessage& msg);

  virtual void onAnswer(InviteSessionHandle h, const SipMessage& msg, const SdpContents& sdp) = 0;
  virtual void onOffer(InviteSessionHandle h, const SipMessage& msg, const SdpContents& sdp) = 0;
  virtual void onRemoteSdpChanged(InviteSessionHandle h, const SipMessage& msg, const SdpContents& sdp);
  // A re-INVITE without SDP: the application provides an offer.
  virtual void onOfferRequired(InviteSessionHandle h, const SipMessage& msg) = 0;
  // Our offer was refused (the response, or null when none came).
  virtual void onOfferRejected(InviteSessionHandle h, const SipMessage* msg) = 0;

  virtual void onInfo(InviteSessionHandle h, const SipMessage& msg) = 0;
  virtual void onInfoSuccess(InviteSessionHandle h, const SipMessage& msg) = 0;
  virtual void onInfoFailure(InviteSessionHandle h, const SipMessage& msg) = 0;

  // The peer asks us to call someone; `sub` is the REFER's implicit
  // subscription, through which the REFER is answered and the progress
  // reported. Without an override the REFER is refused (603).
  virtual void onRefer(InviteSessionHandle h, ServerSubscriptionHandle sub, const SipMessage& refer);
  // Our REFER was accepted (its subscription's NOTIFYs go to the "refer"
  // subscription handler) or refused.
  virtual void onReferAccepted(InviteSessionHandle h, ClientSubscriptionHandle sub, const SipMessage& response);
  virtual void onReferRejected(InviteSessionHandle h, const SipMessage& response);

  virtual void onMessage(InviteSessionHandle h, const SipMessage& msg);
  virtual void onMessageSuccess(InviteSessionHandle h, const SipMessage& msg);
  virtual void onMessageFailure(InviteSessionHandle h, const SipMessage& msg);

  virtual void onSessionExpired(InviteSessionHandle h);
  virtual void onStaleCallTimeout(ClientInviteSessionHandle h);
  virtual void onFlowTerminated(InviteSessionHandle h);
  virtual void onForkDestroyed(ClientInviteSessionHandle h);
  // An UPDATE without a body.
  virtual void onUpdateWithNoContent(InviteSessionHandle h, const SipMessage& update);
  // In-dialog NOTIFY of the events "hold" and "talk"; the manager answers
  // them 200 itself.
  virtual void onHoldNotifyEventReceived(InviteSessionHandle h, const SipMessage& notify);
  virtual void onTalkNotifyEventReceived(InviteSessionHandle h, const SipMessage& notify);
};

}  // namespace resip
