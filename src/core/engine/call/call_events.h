#pragma once
// The events of a call's state machine. Private to the call component: the
// statechart headers stay out of every header other components include.

#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/statechart/event.hpp>

#include "engine/call/transfer_options.h"
#include "engine/contact/remote_id.h"
#include "resip/dum/handles.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"

namespace resip {
class InviteSession;
}

namespace mdl {

class ICallControl;

#define MDL_CALL_EVENT(Name) \
  struct Name : boost::statechart::event<Name> {}

// User and API actions.
MDL_CALL_EVENT(EvInitOutgoing);
MDL_CALL_EVENT(EvAnswerClicked);
MDL_CALL_EVENT(EvHangupCalled);
MDL_CALL_EVENT(EvHoldClicked);
MDL_CALL_EVENT(EvHoldCalled);
MDL_CALL_EVENT(EvUnholdCalled);
MDL_CALL_EVENT(EvTransferClicked);
MDL_CALL_EVENT(EvTransferCancelClicked);
MDL_CALL_EVENT(EvSilenceRingerClicked);
MDL_CALL_EVENT(EvUnsilenceRingerClicked);
// Headset buttons.
MDL_CALL_EVENT(EvHeadsetAcceptCall);
MDL_CALL_EVENT(EvHeadsetTerminateCall);
MDL_CALL_EVENT(EvHeadsetHoldCall);
MDL_CALL_EVENT(EvHeadsetResumeCall);
// The invite session.
MDL_CALL_EVENT(EvOnProvisional);
MDL_CALL_EVENT(EvOnAlerting);
MDL_CALL_EVENT(EvOnConnectedUac);
MDL_CALL_EVENT(EvOnConnectedUas);
MDL_CALL_EVENT(EvOnFinalFailure);
MDL_CALL_EVENT(EvOnTerminated);
MDL_CALL_EVENT(EvOnOfferRequired);
MDL_CALL_EVENT(EvOnReplaced);
// REFER, both ways.
MDL_CALL_EVENT(EvOnRefer);
MDL_CALL_EVENT(EvReferAccepted);
MDL_CALL_EVENT(EvReferFailed);
// The other call of a transfer or of a hold of the others.
MDL_CALL_EVENT(EvHoldOtherSuccess);
MDL_CALL_EVENT(EvHoldOtherFailed);
MDL_CALL_EVENT(EvOtherTerminated);
// The music-on-hold leg.
MDL_CALL_EVENT(EvOnMohOfferRequired);
MDL_CALL_EVENT(EvOnMohTerminated);
// Entry events, each posted by its own state's entry action only.
MDL_CALL_EVENT(EvInitialEntry);
MDL_CALL_EVENT(EvReplacedInitialEntry);
MDL_CALL_EVENT(EvCallingEntry);
MDL_CALL_EVENT(EvProceedingEntry);
MDL_CALL_EVENT(EvRingingEntry);
MDL_CALL_EVENT(EvRejectingEntry);
MDL_CALL_EVENT(EvFailedEntry);
MDL_CALL_EVENT(EvDisconnectingIncomingEntry);
MDL_CALL_EVENT(EvDisconnectingOutgoingEntry);
MDL_CALL_EVENT(EvIncomingHoldingOthersEntry);
MDL_CALL_EVENT(EvConnectedEntry);
MDL_CALL_EVENT(EvActiveEntry);
MDL_CALL_EVENT(EvLocalHoldEntry);
MDL_CALL_EVENT(EvHoldingEntry);
MDL_CALL_EVENT(EvUnholdingEntry);
MDL_CALL_EVENT(EvUnholdingHoldingOthersEntry);
MDL_CALL_EVENT(EvUserInitiatedTransferEntry);
MDL_CALL_EVENT(EvTransferringEntry);
MDL_CALL_EVENT(EvPrepareTransferHoldingEntry);
MDL_CALL_EVENT(EvPrepareTransferLocalHoldEntry);
MDL_CALL_EVENT(EvBlindTransferringEntry);
MDL_CALL_EVENT(EvBlindTransferringNotifyWaitingEntry);
MDL_CALL_EVENT(EvAttendedTransferringEntry);
MDL_CALL_EVENT(EvHoldingOtherEntry);
MDL_CALL_EVENT(EvAttendedTransferringReplacesEntry);
MDL_CALL_EVENT(EvAttendedTransferringNotifyWaitingEntry);

#undef MDL_CALL_EVENT

// Events with a payload. A queued or deferred event is a clone, so each owns
// its data: SDP bodies are copied whole. The sessions and messages passed by
// pointer are the stack's, valid while the event is handed.

// The early session, and a copy of the SDP it brought: the event may wait in
// the queue behind entry events.
struct EvOnEarlyMedia : boost::statechart::event<EvOnEarlyMedia> {
  EvOnEarlyMedia(resip::ClientInviteSessionHandle h, const resip::SdpContents& s) : handle(h), sdp(s) {}
  resip::ClientInviteSessionHandle handle;
  resip::SdpContents sdp;
};
struct EvOnEarlyMediaUpdate : boost::statechart::event<EvOnEarlyMediaUpdate> {
  explicit EvOnEarlyMediaUpdate(resip::ClientInviteSessionHandle h) : handle(h) {}
  resip::ClientInviteSessionHandle handle;
};

struct EvOnRemoteOffer : boost::statechart::event<EvOnRemoteOffer> {
  explicit EvOnRemoteOffer(const resip::SdpContents& s) : sdp(s) {}
  resip::SdpContents sdp;
};
struct EvOnRemoteAnswer : boost::statechart::event<EvOnRemoteAnswer> {
  EvOnRemoteAnswer(const resip::SdpContents& s, resip::InviteSession* on) : sdp(s), session(on) {}
  resip::SdpContents sdp;
  resip::InviteSession* session;
};
struct EvOnRemoteSdpChanged : boost::statechart::event<EvOnRemoteSdpChanged> {
  EvOnRemoteSdpChanged(const resip::SdpContents& s, resip::InviteSession* on) : sdp(s), session(on) {}
  resip::SdpContents sdp;
  resip::InviteSession* session;
};

// The response code a refusal of our offer carries: a response's own, 491
// when there is no response (a glare, a failed safe modification).
inline int RejectionCode(const resip::SipMessage* message) {
  return message && message->isResponse() ? message->header(resip::h_StatusLine).responseCode() : 491;
}
struct EvOnRemoteOfferRejected : boost::statechart::event<EvOnRemoteOfferRejected> {
  explicit EvOnRemoteOfferRejected(const resip::SipMessage* m) : code(RejectionCode(m)) {}
  int code;
};

struct EvOnMohOffer : boost::statechart::event<EvOnMohOffer> {
  explicit EvOnMohOffer(const resip::SdpContents& s) : sdp(s) {}
  resip::SdpContents sdp;
};
struct EvOnMohAnswer : boost::statechart::event<EvOnMohAnswer> {
  explicit EvOnMohAnswer(const resip::SdpContents& s) : sdp(s) {}
  resip::SdpContents sdp;
};
struct EvOnMohOfferRejected : boost::statechart::event<EvOnMohOfferRejected> {
  explicit EvOnMohOfferRejected(const resip::SipMessage* m) : code(RejectionCode(m)) {}
  int code;
};

// The status code of the NOTIFY's sipfrag, 0 when it has none.
struct EvOnReferNotifyActive : boost::statechart::event<EvOnReferNotifyActive> {
  explicit EvOnReferNotifyActive(int c) : code(c) {}
  int code;
};
struct EvOnReferNotifyTerminated : boost::statechart::event<EvOnReferNotifyTerminated> {
  explicit EvOnReferNotifyTerminated(int c) : code(c) {}
  int code;
};

struct EvTransferToChannel : boost::statechart::event<EvTransferToChannel> {
  explicit EvTransferToChannel(boost::shared_ptr<ICallControl> c) : other(std::move(c)) {}
  boost::shared_ptr<ICallControl> other;
};
struct EvTransferToNameAddr : boost::statechart::event<EvTransferToNameAddr> {
  EvTransferToNameAddr(const RemoteId& t, const TransferOptions& o) : target(t), options(o) {}
  RemoteId target;
  TransferOptions options;
};

}  // namespace mdl
