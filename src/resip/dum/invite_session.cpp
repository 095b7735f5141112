/*
 * Runs INVITE sessions on sofia's nua handles, turning stack events into handler callbacks and the
 * application's calls into SIP messages. An event enters through dispatch, which moves state_ and
 * calls the handler; calls such as provideOffer, provideAnswer and end check state_ before they
 * send. Our offer waits in proposedSdp_ and the peer's in offeredSdp_, until an answer turns them
 * into localSdp_ and remoteSdp_. A forked outgoing INVITE has one session per early dialog, all on
 * one sofia handle, and the oldest hands out the responses. A handler may destroy the session, so
 * many callbacks are followed by a check of a handle taken beforehand.
 */
#include "resip/dum/invite_session.h"

#include <algorithm>
#include <utility>

#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/server_subscription.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/usage_use_exception.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_frag.h"
#include "resip/stack/log.h"
#include "resip/warning_category.h"

namespace resip {

namespace {

// The events that end an INVITE dialog's transactions but not the session.
bool IsFinal(int status) { return status >= 200; }

}  // namespace

void InviteSessionHandler::onReadyToSend(InviteSessionHandle, SipMessage&) {}
void InviteSessionHandler::onRemoteSdpChanged(InviteSessionHandle, const SipMessage&, const SdpContents&) {}
// Unless overridden, an incoming REFER is declined with 603.
void InviteSessionHandler::onRefer(InviteSessionHandle, ServerSubscriptionHandle sub, const SipMessage&) {
  if (sub.isValid()) sub->send(sub->reject(603));
}
void InviteSessionHandler::onReferAccepted(InviteSessionHandle, ClientSubscriptionHandle, const SipMessage&) {}
void InviteSessionHandler::onReferRejected(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onMessage(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onMessageSuccess(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onMessageFailure(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onSessionExpired(InviteSessionHandle) {}
void InviteSessionHandler::onStaleCallTimeout(ClientInviteSessionHandle) {}
void InviteSessionHandler::onFlowTerminated(InviteSessionHandle) {}
void InviteSessionHandler::onForkDestroyed(ClientInviteSessionHandle) {}
void InviteSessionHandler::onUpdateWithNoContent(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onHoldNotifyEventReceived(InviteSessionHandle, const SipMessage&) {}
void InviteSessionHandler::onTalkNotifyEventReceived(InviteSessionHandle, const SipMessage&) {}

// server_ is settled here because state_ moves on. A session that starts in Offered is the called
// side, which later decides whose tag is whose in getId and which INVITE header names us in refer.
InviteSession::InviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite,
                             State state)
    : BaseUsage(dum, dialogSet), invite_(invite), state_(state), server_(state == Offered) {}

InviteSession::~InviteSession() = default;

InviteSessionHandler* InviteSession::handler() const { return mDum.manager().inviteSessionHandler; }

// Returns a copy that the caller owns, or null. Null covers both a message without SDP and one
// whose body cannot be read, so callers cannot tell the two apart. The exception is caught here so
// that a malformed body does not unwind through dispatch.
std::unique_ptr<SdpContents> InviteSession::SdpOf(const SipMessage& msg) {
  try {
    if (const auto* sdp = dynamic_cast<const SdpContents*>(msg.getContents())) {
      return std::make_unique<SdpContents>(*sdp);
    }
  } catch (const BaseException& e) {
    RESIP_LOG(Log::Warning, Log::Subsystem::DUM, "unreadable body: " << e.what());
  }
  return nullptr;
}

// An open re-INVITE or UPDATE still counts as connected, so info and refer work during it.
// Accepted does not: our 2xx is out, but its ACK has not arrived.
bool InviteSession::isConnected() const {
  return state_ == Connected || state_ == SentReinvite || state_ == ReceivedReinvite;
}
bool InviteSession::isEarly() const { return state_ == Calling || state_ == Offered || state_ == Cancelling; }
bool InviteSession::isAccepted() const { return state_ == Accepted || isConnected(); }

// Builds the id as we see it: Call-ID, our tag, the peer's tag. For an outgoing call the tags kept
// by the session win over those of the sofia handle. For an incoming one our tag stays empty until
// noteLocalTag has learnt it.
DialogId InviteSession::getId() const {
  const sip_to_t* local = nua_handle_local(mDialogSet.handle());
  const sip_to_t* remote = nua_handle_remote(mDialogSet.handle());
  const Data callId = invite_.exists(h_CallId) ? invite_.header(h_CallId).value() : Data();
  // sofia knows one remote tag per handle; each early dialog of a forked
  // INVITE keeps its own.
  if (server_) {
    // sofia's handle of an incoming call names the caller's side as its
    // local one: the caller's tag is the INVITE's From-tag, ours the one the
    // caller's requests carry in To.
    const Data callerTag =
        invite_.exists(h_From) && invite_.header(h_From).exists(p_tag) ? invite_.header(h_From).param(p_tag) : Data();
    return DialogId(callId, localTag_, callerTag);
  }
  const Data remoteTag = !remoteTag_.empty() ? remoteTag_ : Data(remote && remote->a_tag ? remote->a_tag : "");
  const Data localTag = !localTag_.empty() ? localTag_ : Data(local && local->a_tag ? local->a_tag : "");
  return DialogId(callId, localTag, remoteTag);
}

// Runs on each dispatched event until it finds a tag, then keeps that first one. For an outgoing
// call the dialog set's id is completed at the same moment, but only if it still lacks a local
// tag.
void InviteSession::noteLocalTag(const sofia::Event& event) {
  if (!localTag_.empty() || !event.sip) return;
  // sofia's handle does not tell the tag it gave our side of the dialog;
  // the peer's requests carry it in To, the answers to ours in From.
  const sip_addr_t* ours = event.sip->sip_request ? event.sip->sip_to : event.sip->sip_status ? event.sip->sip_from : nullptr;
  if (ours && ours->a_tag) localTag_ = ours->a_tag;
  if (!server_ && !localTag_.empty() && mDialogSet.id().getLocalTag().empty()) {
    mDialogSet.setId(DialogSetId(mDialogSet.id().getCallId(), localTag_));
  }
}

SipMessage InviteSession::requestSkeleton(MethodTypes method) const {
  SipMessage msg;
  const Uri target = invite_.exists(h_To) ? invite_.header(h_To).uri() : Uri();
  msg.header(h_RequestLine) = RequestLine(method, target);
  return msg;
}

SipMessage InviteSession::responseSkeleton(int code, const CSeqCategory& answered) {
  SipMessage response = *dum::MakeResponse(code);
  // sofia writes the CSeq; the handler's onReadyToSend reads what is answered from it.
  response.header(h_CSeq) = answered;
  return response;
}

// Lets the handler edit the message in place, so callers run it before they build the tag list. A
// reason phrase read from the message afterwards includes the handler's changes.
void InviteSession::decorate(SipMessage& msg) {
  if (InviteSessionHandler* h = handler()) h->onReadyToSend(getSessionHandle(), msg);
  // sofia writes Allow-Events into INVITEs and their answers itself, from
  // the handle's setting, and drops the message's own: the application's
  // list goes there.
  if (msg.exists(h_AllowEvents)) {
    std::string list;
    for (const Token& event : msg.header(h_AllowEvents)) list += (list.empty() ? "" : ", ") + event.value().str();
    if (list != allowEvents_) {
      allowEvents_ = list;
      nua_set_hparams(mDialogSet.handle(), NUTAG_ALLOW_EVENTS(allowEvents_.c_str()), TAG_END());
    }
  }
}

void InviteSession::followFlow(const SipMessage& fromPeer) {
  const Tuple& source = fromPeer.getSource();
  if (!source.mFlowKey) return;
  flow_ = source;
  flowHold_.follow(source.mFlowKey);
  mDum.manager().watchFlows();
}

void InviteSession::rememberPeer(const SipMessage& msg) {
  if (msg.exists(h_Supporteds)) peerSupported_ = msg.header(h_Supporteds);
}

// Covers two cases. If the peer's re-INVITE brought no SDP, our offer goes in its 200 and the
// answer is due in the ACK. Otherwise the offer goes in a re-INVITE of our own, which throws if
// another exchange is open.
void InviteSession::provideOffer(const Contents& offer) {
  if (state_ == ReceivedReinvite && !offeredSdp_) {
    answerReinviteWithOffer(offer);
    return;
  }
  sendReinvite(&offer);
}

void InviteSession::requestOffer() { sendReinvite(nullptr); }

void InviteSession::sendReinvite(const Contents* offer) {
  // The state alone does not show an open exchange: while an answer is due in an ACK, ours or the
  // peer's, state_ is already Connected. Both flags are therefore checked too.
  if (state_ != Connected || answerInAck_ || answerAwaitedInAck_) {
    throw DialogUsage::Exception("an offer/answer exchange is open", __FILE__, __LINE__);
  }
  SipMessage reinvite = requestSkeleton(INVITE);
  if (offer) reinvite.setContents(offer);
  decorate(reinvite);
  proposedSdp_ = offer ? std::unique_ptr<SdpContents>(dynamic_cast<SdpContents*>(offer->clone().release())) : nullptr;
  state_ = SentReinvite;
  // sofia may acknowledge the 2xx by itself only if our re-INVITE had the offer. If the 2xx brings
  // the offer, the ACK has to carry the application's answer and goes out through sendAck.
  setAutoAck(offer != nullptr);
  dum::TagList tags(reinvite, {Headers::To, Headers::From, Headers::Contact});
  nua_invite(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

// The state returns to Connected as the 200 goes out, although the exchange is still open.
// answerAwaitedInAck_ marks that: it blocks new offers in sendReinvite and makes onAck look for
// the answer to proposedSdp_.
void InviteSession::answerReinviteWithOffer(const Contents& offer) {
  SipMessage ok = responseSkeleton(200, offerRequestCseq_);
  ok.setContents(&offer);
  decorate(ok);
  proposedSdp_.reset(dynamic_cast<SdpContents*>(offer.clone().release()));
  answerAwaitedInAck_ = true;
  state_ = Connected;
  dum::TagList tags(ok, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), 200, "OK", TAG_NEXT(tags.get()));
}

void InviteSession::sendAck(const Contents* answer) {
  SipMessage ack = requestSkeleton(ACK);
  if (answer) ack.setContents(answer);
  decorate(ack);
  dum::TagList tags(ack, {Headers::To, Headers::From, Headers::Contact});
  nua_ack(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

void InviteSession::setAutoAck(bool on) {
  // autoAck_ mirrors the handle's setting, so sofia is told only of changes. connect reads it to
  // learn whether a 2xx still needs our ACK.
  if (autoAck_ == on) return;
  autoAck_ = on;
  nua_set_hparams(mDialogSet.handle(), NUTAG_AUTOACK(on ? 1 : 0), TAG_END());
}

// Takes the offer from a 2xx to an INVITE that had none. The ACK is withheld until the application
// calls provideAnswer or reject, so a handler that does neither leaves the 2xx unacknowledged.
void InviteSession::onOfferInAnswer(const SipMessage& response, std::unique_ptr<SdpContents> offer) {
  if (!offer) {
    // Nothing to answer: the ACK goes out plain.
    sendAck(nullptr);
    return;
  }
  offeredSdp_ = std::move(offer);
  answerInAck_ = true;
  if (InviteSessionHandler* h = handler()) h->onOffer(getSessionHandle(), response, *offeredSdp_);
}

void InviteSession::provideAnswer(const Contents& answer) {
  // The offer came in a 2xx, so the answer goes in the ACK. This is tested before the state
  // because state_ is Connected here, which the check below would refuse.
  if (answerInAck_) {
    answerInAck_ = false;
    sendAck(&answer);
    localSdp_.reset(dynamic_cast<SdpContents*>(answer.clone().release()));
    remoteSdp_ = std::move(offeredSdp_);
    return;
  }
  if (state_ != ReceivedReinvite) throw DialogUsage::Exception("no offer to answer", __FILE__, __LINE__);
  SipMessage ok = responseSkeleton(200, offerRequestCseq_);
  ok.setContents(&answer);
  decorate(ok);
  localSdp_.reset(dynamic_cast<SdpContents*>(answer.clone().release()));
  if (offeredSdp_) remoteSdp_ = std::move(offeredSdp_);
  state_ = Connected;
  dum::TagList tags(ok, {Headers::To, Headers::From, Headers::Contact});
  respondToOffer(200, "OK", tags);
}

// Refuses the peer's offer but keeps the session, which returns to Connected with its former SDP.
// An offer that came in a 2xx is the exception: no status code can refuse it, so the 2xx is
// acknowledged and the session ended.
void InviteSession::reject(int statusCode, WarningCategory* warning) {
  if (answerInAck_) {
    // The 2xx that carried the offer still needs its ACK; the session
    // cannot go on without an answer.
    answerInAck_ = false;
    offeredSdp_.reset();
    sendAck(nullptr);
    end();
    return;
  }
  if (state_ != ReceivedReinvite) throw DialogUsage::Exception("no offer to reject", __FILE__, __LINE__);
  SipMessage refusal = responseSkeleton(statusCode, offerRequestCseq_);
  if (warning) refusal.header(h_Warnings).push_back(*warning);
  decorate(refusal);
  offeredSdp_.reset();
  state_ = Connected;
  dum::TagList tags(refusal, {Headers::To, Headers::From, Headers::Contact});
  respondToOffer(statusCode, dum::LastingPhrase(refusal.header(h_StatusLine).reason()), tags);
}

// Ends the session as its state allows: CANCEL before the answer, 480 for an unanswered incoming
// call, BYE once accepted. After a CANCEL or BYE the usage lives on until the outcome arrives in
// dispatch. In Cancelling, Terminating and Terminated a repeated call sends nothing.
void InviteSession::end() {
  switch (state_) {
    case Calling: {
      state_ = Cancelling;
      SipMessage cancel = requestSkeleton(CANCEL);
      decorate(cancel);
      dum::TagList tags(cancel, {Headers::To, Headers::From, Headers::Contact});
      nua_cancel(mDialogSet.handle(), TAG_NEXT(tags.get()));
      return;
    }
    case Offered:
      reject(480);
      return;
    case Accepted:
    case Connected:
    case SentReinvite:
    case ReceivedReinvite:
      state_ = Terminating;
      if (mDum.manager().sessionEndsHeld) {
        // No way to the peer now: a BYE sent would be lost, and the peer
        // left in the call. It goes once the hold is let go.
        byeHeld_ = true;
        mDum.manager().reportHeldEnds();
        return;
      }
      sendBye();
      return;
    default:
      return;
  }
}

// byeHeld_ is cleared first so that terminate does not take this BYE for one still held. end has
// already set Terminating, which is how dispatch knows that the BYE was ours.
void InviteSession::sendBye() {
  byeHeld_ = false;
  SipMessage bye = requestSkeleton(BYE);
  decorate(bye);
  dum::TagList tags(bye, {Headers::To, Headers::From, Headers::Contact});
  nua_bye(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

// Offers the current SDP again, with our address changed from one value to another if both differ
// and from is not empty. Returns false and sends nothing unless the session is Connected, no
// answer is due in an ACK and a negotiated local SDP exists.
bool InviteSession::refresh(const Data& from, const Data& to) {
  if (state_ != Connected || answerInAck_ || answerAwaitedInAck_ || !localSdp_) return false;
  SdpContents offer = *localSdp_;
  SdpContents::Session& session = offer.session();
  // A modified SDP must raise its origin version by one (RFC 3264), so version 7 goes out as 8.
  // offer is a copy: localSdp_ keeps 7 until the peer accepts.
  session.origin().setVersion(session.origin().getVersion() + 1);
  if (!from.empty() && from != to) {
    const SdpContents::AddrType type = to.str().find(':') == std::string::npos ? SdpContents::IP4 : SdpContents::IP6;
    // Only our own address moves: a connection line that names another
    // party (the music server's, offered in our name) stays.
    if (session.origin().getAddress() == from) session.origin().setAddress(to, type);
    if (session.connection().getAddress() == from) session.connection().setAddress(to, type);
  }
  sendReinvite(&offer);
  // Routes the response to onRefreshResponse, so the application hears no onAnswer or
  // onOfferRejected for an offer it did not make.
  refreshing_ = true;
  return true;
}

// Queues a copy of the body and sends at once if no INFO awaits its answer. Given bodies A and B
// in quick succession, A goes out and B waits for the final response to A, success or failure
// alike.
void InviteSession::info(const Contents& contents) {
  if (!isConnected()) throw UsageUseException("INFO needs a connected session", __FILE__, __LINE__);
  infoQueue_.push_back(contents.clone());
  if (!infoOutstanding_) sendInfo();
}

void InviteSession::sendInfo() {
  if (infoQueue_.empty()) return;
  std::unique_ptr<Contents> body = std::move(infoQueue_.front());
  infoQueue_.pop_front();
  SipMessage info = requestSkeleton(INFO);
  info.setContents(body.get());
  decorate(info);
  infoOutstanding_ = true;
  dum::TagList tags(info, {Headers::To, Headers::From, Headers::Contact});
  nua_info(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

// Answers the INFO or MESSAGE that is waiting, and does nothing if there is none, so a second call
// sends nothing. The saved event ties the response to that request rather than to a later one on
// the handle.
void InviteSession::acceptNIT(int statusCode) {
  if (!pendingInfo_) return;
  SipMessage answer = responseSkeleton(statusCode, nitCseq_);
  decorate(answer);
  dum::TagList tags(answer, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), statusCode, dum::LastingPhrase(answer.header(h_StatusLine).reason()),
              NUTAG_WITH_SAVED(pendingInfo_->get()), TAG_NEXT(tags.get()));
  pendingInfo_.reset();
}

// Asks the peer to contact target. With referSub false, a Refer-Sub header asks it not to create a
// subscription, but our own ClientSubscription is added in either case.
void InviteSession::refer(const NameAddr& target, bool referSub) {
  if (!isConnected()) throw UsageUseException("REFER needs a connected session", __FILE__, __LINE__);
  SipMessage request = requestSkeleton(REFER);
  request.header(h_ReferTo) = target;
  // The referrer is the user (RFC 3892). Without a Referred-By of ours,
  // sofia writes its own default identity: the machine's address and a
  // listener port, no user.
  NameAddr referrer = mDialogSet.profile() ? mDialogSet.profile()->getDefaultFrom() : NameAddr();
  if (referrer.uri().host().empty()) {
    if (server_ && invite_.exists(h_To)) referrer = invite_.header(h_To);
    if (!server_ && invite_.exists(h_From)) referrer = invite_.header(h_From);
  }
  // A tag belongs to a dialog, not to an identity, and the INVITE's To or From may carry one.
  referrer.remove(p_tag);
  if (!referrer.uri().host().empty()) request.header(h_ReferredBy) = referrer;
  decorate(request);
  // The subscription exists from now on: its first NOTIFY may overtake the
  // REFER's answer.
  mDialogSet.addUsage(std::unique_ptr<BaseUsage>(new ClientSubscription(mDum, mDialogSet, request, "refer", this)));
  dum::TagList tags(request, {Headers::To, Headers::From, Headers::Contact});
  nua_refer(mDialogSet.handle(), TAG_IF(!referSub, SIPTAG_HEADER_STR("Refer-Sub: false")), TAG_NEXT(tags.get()));
}

// Attended transfer: the Refer-To URI embeds a Replaces header naming the other call, so the
// INVITE that the peer sends to target can take that call's place. toReplace must be valid, or
// following it throws HandleException.
void InviteSession::refer(const NameAddr& target, InviteSessionHandle toReplace, bool referSub) {
  NameAddr referTo = target;
  // Seen from the peer who receives the INVITE with it: its tag is the
  // to-tag, ours the from-tag.
  const DialogId other = toReplace->getId();
  CallID replaces(other.getCallId());
  replaces.param(p_toTag) = other.getRemoteTag();
  replaces.param(p_fromTag) = other.getLocalTag();
  referTo.uri().embedded().header(h_Replaces) = replaces;
  refer(referTo, referSub);
}

// Tells the handler of the end and destroys the usage. ended_ makes this happen once, since
// several events can report the same end, such as the response to a BYE and sofia's terminated
// call state. state_ is Terminated before the callback, so an end() called from onTerminated does
// nothing.
void InviteSession::terminate(InviteSessionHandler::TerminatedReason reason, const SipMessage* related) {
  if (ended_) return;
  ended_ = true;
  state_ = Terminated;
  // Ended otherwise (the peer's own BYE, an error): no BYE of ours is left
  // to send, and its end is no longer untold.
  if (std::exchange(byeHeld_, false)) mDum.manager().reportHeldEnds();
  const InviteSessionHandle self = getSessionHandle();
  if (InviteSessionHandler* h = handler()) h->onTerminated(self, reason, related);
  if (!self.isValid()) return;
  // A REFER's subscription does not outlive its dialog.
  std::vector<ClientSubscriptionHandle> refers;
  // Handles are gathered before any subscription is ended, so the usage list is not walked while
  // its members may go away.
  for (const auto& usage : mDialogSet.usages()) {
    auto* sub = dynamic_cast<ClientSubscription*>(usage.get());
    if (sub && sub->referrer_ == self) refers.push_back(sub->getHandle());
  }
  for (ClientSubscriptionHandle sub : refers) {
    if (sub.isValid()) sub->end(true);
  }
  // The session may be gone after this, so a caller must not touch its members once terminate
  // returns.
  if (self.isValid()) destroy();
}

void InviteSession::onAck(const SipMessage& ack) {
  const bool initial = state_ == Accepted;
  // The ACK to a re-INVITE whose answer went in our 200 changes nothing.
  if (!initial && !answerAwaitedInAck_) return;
  if (initial) {
    // The state here and the flag below change before the callbacks, so the handler can start a
    // new exchange from onAnswer or onConnected.
    state_ = Connected;
    followFlow(invite_);
  }
  InviteSessionHandler* h = handler();
  const InviteSessionHandle self = getSessionHandle();
  if (answerAwaitedInAck_) {
    answerAwaitedInAck_ = false;
    std::unique_ptr<SdpContents> answer = SdpOf(ack);
    if (!answer) {
      // Our offer went unanswered: the session has no media to go on with.
      RESIP_LOG(Log::Warning, Log::Subsystem::DUM, "ACK without the answer to our offer; ending the session");
      proposedSdp_.reset();
      byeReason_ = InviteSessionHandler::Error;
      end();
      return;
    }
    remoteSdp_ = std::move(answer);
    localSdp_ = std::move(proposedSdp_);
    if (h) h->onAnswer(self, ack, *remoteSdp_);
    if (!self.isValid()) return;
  }
  if (initial && h) h->onConnected(self, ack);
}

void InviteSession::onReinviteResponse(const sofia::Event& event) {
  if (!IsFinal(event.status)) return;
  const dum::SavedEvent saved(mDum.manager().nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  // Back to Connected whatever the outcome, since a refused re-INVITE leaves the session as it
  // was. This precedes the callbacks so that the handler may offer again at once.
  state_ = Connected;
  InviteSessionHandler* h = handler();
  if (std::exchange(refreshing_, false)) {
    onRefreshResponse(event, response);
    return;
  }
  if (event.status >= 300) {
    proposedSdp_.reset();
    if (h) h->onOfferRejected(getSessionHandle(), &response);
    return;
  }
  std::unique_ptr<SdpContents> answer = SdpOf(response);
  if (!proposedSdp_) {
    // We asked for an offer (requestOffer): this 200 carries it.
    onOfferInAnswer(response, std::move(answer));
    return;
  }
  if (!answer) return;
  remoteSdp_ = std::move(answer);
  localSdp_ = std::move(proposedSdp_);
  if (h) h->onAnswer(getSessionHandle(), response, *remoteSdp_);
}

// Settles a refresh: 481 and 408 end the session, another refusal leaves the old SDP in force, and
// a 2xx with an answer commits both descriptions and reports onRemoteSdpChanged. The proposal is
// moved out first so that no branch leaves it behind in proposedSdp_.
void InviteSession::onRefreshResponse(const sofia::Event& event, const SipMessage& response) {
  std::unique_ptr<SdpContents> proposed = std::move(proposedSdp_);
  if (event.status == 481 || event.status == 408) {
    // The peer no longer knows the dialog, or does not answer in it
    // (RFC 5057): it is over.
    RESIP_LOG(Log::Info, Log::Subsystem::DUM, "the refresh found the dialog gone (" << event.status << "); ending it");
    byeReason_ = InviteSessionHandler::Error;
    end();
    return;
  }
  if (event.status >= 300) {
    // The session goes on as it was negotiated before.
    RESIP_LOG(Log::Info, Log::Subsystem::DUM, "the peer refused the refresh (" << event.status << ")");
    return;
  }
  std::unique_ptr<SdpContents> answer = SdpOf(response);
  if (!answer) return;
  remoteSdp_ = std::move(answer);
  localSdp_ = std::move(proposed);
  if (InviteSessionHandler* h = handler()) h->onRemoteSdpChanged(getSessionHandle(), response, *remoteSdp_);
}

// Turns one sofia event into state changes and callbacks. Requests are saved while they are the
// current event, so that their content can be read and some of them, such as INFO and REFER,
// answered later.
void InviteSession::dispatch(const sofia::Event& event) {
  noteLocalTag(event);
  dum::Manager& manager = mDum.manager();
  InviteSessionHandler* h = handler();
  const InviteSessionHandle self = getSessionHandle();
  switch (event.event) {
    case nua_i_ack: {
      const dum::SavedEvent saved(manager.nua());
      if (std::unique_ptr<SipMessage> ack = dum::MessageOf(saved)) onAck(*ack);
      return;
    }
    case nua_i_invite: {  // a re-INVITE
      const dum::SavedEvent saved(manager.nua());
      std::unique_ptr<SipMessage> reinvite = dum::MessageOf(saved);
      if (!reinvite || !h) return;
      // Outside Connected, another exchange or the start or end of the session is still in
      // progress, so the peer gets 491 and may try again.
      if (state_ != Connected) {
        nua_respond(mDialogSet.handle(), SIP_491_REQUEST_PENDING, TAG_END());
        return;
      }
      state_ = ReceivedReinvite;
      offerRequestCseq_ = reinvite->header(h_CSeq);
      offeredSdp_ = SdpOf(*reinvite);
      if (offeredSdp_) {
        h->onOffer(self, *reinvite, *offeredSdp_);
      } else {
        h->onOfferRequired(self, *reinvite);
      }
      return;
    }
    case nua_r_invite: {
      // A fork answered by the INVITE's 2xx sees that 2xx here too.
      const bool initial =
          inviteCseq_ && event.sip && event.sip->sip_cseq && event.sip->sip_cseq->cs_seq == inviteCseq_;
      // With the INVITE at CSeq 10 and our re-INVITE at 11, a 2xx with CSeq 10 is skipped and one
      // with 11 is handled. While inviteCseq_ is 0, nothing counts as initial.
      if (state_ == SentReinvite && !initial) onReinviteResponse(event);
      return;
    }
    case nua_i_update:
      onUpdate();
      return;
    case nua_i_message:
      onMessageRequest();
      return;
    case nua_i_info: {
      pendingInfo_ = std::make_unique<dum::SavedEvent>(manager.nua());
      std::unique_ptr<SipMessage> info = dum::MessageOf(*pendingInfo_);
      if (info) nitCseq_ = info->header(h_CSeq);
      if (info && h) h->onInfo(self, *info);
      return;
    }
    case nua_r_info: {
      if (!IsFinal(event.status)) return;
      const dum::SavedEvent saved(manager.nua());
      const SipMessage response = dum::ResponseOf(saved, event);
      infoOutstanding_ = false;
      if (h) {
        if (event.status < 300) {
          h->onInfoSuccess(self, response);
        } else {
          h->onInfoFailure(self, response);
        }
      }
      // A final response of either kind lets the next queued INFO go, unless the handler destroyed
      // the session in its callback.
      if (self.isValid()) sendInfo();
      return;
    }
    case nua_i_refer: {
      auto saved = std::make_unique<dum::SavedEvent>(manager.nua());
      std::unique_ptr<SipMessage> refer = dum::MessageOf(*saved);
      const sip_event_t* referEvent = nullptr;
      tl_gets(event.tags, NUTAG_REFER_EVENT_REF(referEvent), TAG_END());
      su_home_t home[1] = {SU_HOME_INIT(home)};
      const Data eventHeader(referEvent ? sip_header_as_string(home, reinterpret_cast<const sip_header_t*>(referEvent))
                                        : "refer");
      su_home_deinit(home);
      // A REFER that cannot be passed on is answered here: 500 if no message could be made from
      // it, 400 if it lacks Refer-To or there is no handler.
      if (!refer || !h || !refer->exists(h_ReferTo)) {
        nua_respond(mDialogSet.handle(), refer ? 400 : 500, refer ? "Bad Request" : "Server Error",
                    NUTAG_WITH_SAVED(saved->get()), TAG_END());
        return;
      }
      auto usage = std::unique_ptr<ServerSubscription>(
          new ServerSubscription(mDum, mDialogSet, std::move(saved), "refer", eventHeader));
      const ServerSubscriptionHandle sub = usage->getHandle();
      mDialogSet.addUsage(std::move(usage));
      h->onRefer(self, sub, *refer);
      return;
    }
    case nua_i_notify: {
      // NOTIFYs of our REFER belong to its subscription.
      if (event.sip && event.sip->sip_event && su_casematch(event.sip->sip_event->o_type, "refer")) return;
      const dum::SavedEvent saved(manager.nua());
      std::unique_ptr<SipMessage> notify = dum::MessageOf(saved);
      const char* package = event.sip && event.sip->sip_event ? event.sip->sip_event->o_type : "";
      const bool hold = su_casematch(package, "hold");
      const bool talk = su_casematch(package, "talk");
      // Packages other than hold and talk get 489. The response goes out before the callbacks, so
      // the handler has nothing to answer.
      nua_respond(mDialogSet.handle(), hold || talk ? 200 : 489, hold || talk ? "OK" : "Bad Event",
                  NUTAG_WITH_SAVED(saved.get()), TAG_END());
      if (notify && h && hold) h->onHoldNotifyEventReceived(self, *notify);
      if (notify && h && talk) h->onTalkNotifyEventReceived(self, *notify);
      return;
    }
    case nua_i_bye: {
      const dum::SavedEvent saved(manager.nua());
      std::unique_ptr<SipMessage> bye = dum::MessageOf(saved);
      terminate(InviteSessionHandler::RemoteBye, bye.get());
      return;
    }
    case nua_r_bye:
      if (!IsFinal(event.status)) return;
      // A BYE we did not send: sofia ended the call when its session timer
      // ran out without a refresh.
      if (state_ != Terminating) {
        if (h) h->onSessionExpired(self);
        if (self.isValid()) terminate(InviteSessionHandler::Timeout, nullptr);
        return;
      }
      // onAck and onRefreshResponse set byeReason_ to Error before they call end, so the handler
      // learns why our BYE was sent.
      terminate(byeReason_, nullptr);
      return;
    case nua_i_cancel: {
      const dum::SavedEvent saved(manager.nua());
      std::unique_ptr<SipMessage> cancel = dum::MessageOf(saved);
      terminate(InviteSessionHandler::RemoteCancel, cancel.get());
      return;
    }
    case nua_i_state: {
      int callState = -1;
      tl_gets(event.tags, NUTAG_CALLSTATE_REF(callState), TAG_END());
      // Catches an end that no other event reported; if one did, ended_ makes this do nothing.
      if (callState == nua_callstate_terminated) terminate(InviteSessionHandler::Error, nullptr);
      return;
    }
    default:
      return;
  }
}

ClientInviteSession::ClientInviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite)
    : InviteSession(dum, dialogSet, invite, Calling), staleCall_(dum.manager().timers) {
  proposedSdp_ = SdpOf(invite);
}

void ClientInviteSession::send() {
  decorate(invite_);
  // Read again because the handler may have changed the body in decorate. Whether an offer is left
  // decides who sends the ACK, and whether SDP in a response counts as an answer or as an offer.
  proposedSdp_ = SdpOf(invite_);
  setAutoAck(proposedSdp_ != nullptr);
  const std::string target = Data::from(invite_.header(h_RequestLine).uri()).str();
  dum::TagList tags(invite_, {Headers::To, Headers::From, Headers::Contact});
  nua_invite(mDialogSet.handle(), NUTAG_URL(target.c_str()), TAG_NEXT(tags.get()));
}

void ClientInviteSession::end() {
  if (state_ != Calling) {
    InviteSession::end();
    return;
  }
  // One CANCEL ends the INVITE, and with it every early dialog it made.
  bool cancelSent = false;
  for (ClientInviteSession* fork : earlyForks()) {
    // Read before it is overwritten: a fork already in Cancelling shows that the CANCEL has gone
    // out.
    cancelSent = cancelSent || fork->state_ == Cancelling;
    fork->state_ = Cancelling;
  }
  if (cancelSent) return;
  SipMessage cancel = requestSkeleton(CANCEL);
  decorate(cancel);
  dum::TagList tags(cancel, {Headers::To, Headers::From, Headers::Contact});
  nua_cancel(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

// Lists the dialogs still waiting for the INVITE's final response, in the order of the usage list.
// Callers take the first for the oldest, so usages must stay in order of creation.
std::vector<ClientInviteSession*> ClientInviteSession::earlyForks() const {
  std::vector<ClientInviteSession*> forks;
  for (const auto& usage : mDialogSet.usages()) {
    auto* fork = dynamic_cast<ClientInviteSession*>(usage.get());
    if (fork && (fork->state_ == Calling || fork->state_ == Cancelling)) forks.push_back(fork);
  }
  return forks;
}

void ClientInviteSession::dispatch(const sofia::Event& event) {
  noteLocalTag(event);
  // While an INVITE has several early dialogs they share sofia's handle: a
  // request from the peer belongs to the one its From-tag names.
  if (nua_event_is_incoming_request(event.event) && !remoteTag_.empty() && event.sip && event.sip->sip_from &&
      event.sip->sip_from->a_tag && remoteTag_ != Data(event.sip->sip_from->a_tag)) {
    return;
  }
  // The answers to the INVITE that made the session; those to a re-INVITE
  // are the common part's.
  if (event.event == nua_r_invite && (state_ == Calling || state_ == Cancelling)) {
    // sofia keeps one handle for all the early dialogs of a forked INVITE:
    // the oldest of them hands each response to the dialog it belongs to.
    const std::vector<ClientInviteSession*> forks = earlyForks();
    // The other forks drop the event, or one response would be handled once for each early dialog.
    if (!forks.empty() && forks.front() == this) onInviteResponse(event);
    return;
  }
  InviteSession::dispatch(event);
}

void ClientInviteSession::onInviteResponse(const sofia::Event& event) {
  // 100 Trying comes from the next hop and creates no dialog, so handling starts at 101.
  if (event.status < 101 || !handler()) return;
  const dum::SavedEvent saved(mDum.manager().nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  // The INVITE's responses all arrive at its first session, which is the
  // one a REFER asked for.
  if (state_ == Calling || state_ == Cancelling) notifyReferrer(response);
  if (event.sip && event.sip->sip_cseq) {
    // Lets each fork, once connected, tell a late 2xx to the INVITE from the response to its own
    // re-INVITE.
    for (ClientInviteSession* fork : earlyForks()) fork->inviteCseq_ = event.sip->sip_cseq->cs_seq;
  }
  const Data tag = response.exists(h_To) && response.header(h_To).exists(p_tag) ? response.header(h_To).param(p_tag)
                                                                                : Data();
  if (event.status >= 300) {
    // The INVITE is over, and every early dialog ends with it. Its failure
    // is one final response, told once: on the dialog the response names
    // (else the oldest), before any of them ends.
    std::vector<ClientInviteSessionHandle> forks;
    for (ClientInviteSession* fork : earlyForks()) forks.push_back(fork->getHandle());
    const auto named = std::find_if(forks.begin(), forks.end(),
                                    [&](const ClientInviteSessionHandle& fork) { return fork->remoteTag_ == tag; });
    // Moves the named dialog to the front and keeps the order of the rest: with A, B, C and a
    // response that names C, the result is C, A, B. Only index 0 may report the failure. The list
    // holds handles because a callback for one dialog may destroy another.
    if (named != forks.end()) std::rotate(forks.begin(), named, named + 1);
    for (std::size_t i = 0; i < forks.size(); ++i) {
      if (forks[i].isValid()) forks[i]->onFailed(event.status, response, i == 0);
    }
    return;
  }
  ClientInviteSession& fork = forkFor(tag);
  if (event.status < 200) {
    fork.onEarlyResponse(response);
  } else {
    fork.onAnswered(response);
  }
}

// Finds the early dialog for a To-tag, or makes one. The first tag goes to the session created
// with the INVITE: a 180 with tag a claims it, and a 183 with tag b then gets a session of its
// own. At least one early dialog must exist, since front() relies on it; onInviteResponse runs
// only on such a dialog.
ClientInviteSession& ClientInviteSession::forkFor(const Data& tag) {
  const std::vector<ClientInviteSession*> forks = earlyForks();
  // A response without a tag creates no dialog.
  if (tag.empty()) return *forks.front();
  for (ClientInviteSession* fork : forks) {
    if (fork->remoteTag_ == tag) return *fork;
  }
  for (ClientInviteSession* fork : forks) {
    if (fork->remoteTag_.empty()) {
      fork->remoteTag_ = tag;
      return *fork;
    }
  }
  // A new tag: the INVITE was forked, and this is another early dialog.
  auto fork = std::unique_ptr<ClientInviteSession>(new ClientInviteSession(mDum, mDialogSet, invite_));
  // The new session never went through send(), so what was set there and by earlier responses is
  // copied. A fork that appears after end() thus starts in Cancelling and is not taken for a
  // wanted call.
  fork->state_ = state_;
  fork->remoteTag_ = tag;
  fork->localTag_ = localTag_;
  fork->autoAck_ = autoAck_;
  fork->inviteCseq_ = inviteCseq_;
  ClientInviteSession& made = *fork;
  mDialogSet.addUsage(std::move(fork));
  return made;
}

// Tells the application of the session once, at the first response handed to it, provisional or
// 2xx. Returns false if the handler destroyed the session in onNewSession; the caller must then
// stop.
bool ClientInviteSession::announce(const SipMessage& response) {
  if (announced_) return true;
  announced_ = true;
  appDialog_ = mDialogSet.app().createAppDialog(response);
  const ClientInviteSessionHandle self = getHandle();
  const bool sdp = SdpOf(response) != nullptr;
  // SDP in the response is an answer if our INVITE carried an offer, which proposedSdp_ still
  // shows, and an offer if it did not.
  handler()->onNewSession(self,
                          !sdp ? InviteSessionHandler::None
                               : proposedSdp_ ? InviteSessionHandler::Answer : InviteSessionHandler::Offer,
                          response);
  return self.isValid();
}

void ClientInviteSession::onEarlyResponse(const SipMessage& response) {
  rememberPeer(response);
  if (!announce(response)) return;
  // One wait for the whole INVITE (its CANCEL ends every fork), kept by its
  // first dialog and restarted by a sign of life from any of them.
  earlyForks().front()->awaitFinalResponse();
  InviteSessionHandler* h = handler();
  std::unique_ptr<SdpContents> early = SdpOf(response);
  if (early) {
    earlyMedia_ = early->clone();
    h->onEarlyMedia(getHandle(), response, *early);
  } else {
    h->onProvisional(getHandle(), response);
  }
}

void ClientInviteSession::onAnswered(const SipMessage& response) {
  // The INVITE's other early dialogs end once this one is up (sofia itself
  // acknowledges and ends a later 2xx from another of them).
  std::vector<ClientInviteSessionHandle> others;
  // Collected before connect, whose callbacks may destroy this session and put its usage list out
  // of reach. The loop after connect uses only this local list.
  for (ClientInviteSession* fork : earlyForks()) {
    if (fork != this) others.push_back(fork->getHandle());
  }
  connect(response);
  for (ClientInviteSessionHandle other : others) {
    if (other.isValid()) other->onForkLost();
  }
}

void ClientInviteSession::connect(const SipMessage& response) {
  staleCall_.cancel();
  rememberPeer(response);
  if (!announce(response)) return;
  InviteSessionHandler* h = handler();
  const ClientInviteSessionHandle self = getHandle();
  std::unique_ptr<SdpContents> sdp = SdpOf(response);
  // The state goes to Connected so that end() chooses a BYE; in Cancelling it would do nothing.
  // The ACK goes first, unless sofia sends it, because a 2xx must be acknowledged even when the
  // call is no longer wanted.
  if (state_ == Cancelling) {
    // The answer crossed our CANCEL: the call is up, so end it with a BYE.
    state_ = Connected;
    if (!autoAck_) sendAck(nullptr);
    end();
    return;
  }
  state_ = Connected;
  keepAliveTowards(response);
  followFlow(response);
  if (!proposedSdp_) {
    // Our INVITE had no offer: the 2xx carries it.
    onOfferInAnswer(response, std::move(sdp));
  } else if (sdp) {
    remoteSdp_ = std::move(sdp);
    localSdp_ = std::move(proposedSdp_);
    h->onAnswer(self, response, *remoteSdp_);
  } else if (earlyMedia_) {
    // The first SDP the callee sent is its answer (RFC 3261 13.2.1): a 2xx
    // after a 183 with SDP need not repeat it.
    remoteSdp_.reset(static_cast<SdpContents*>(earlyMedia_->clone().release()));
    localSdp_ = std::move(proposedSdp_);
    h->onAnswer(self, response, *remoteSdp_);
  }
  // With an offer in the 2xx, this can come before the application has given its answer.
  if (self.isValid()) h->onConnected(self, response);
}

// Runs on a fork that lost to another dialog's 2xx. Nothing is sent, since the INVITE is already
// answered. The handler hears onForkDestroyed and then, if the session still exists, onTerminated.
void ClientInviteSession::onForkLost() {
  const InviteSessionHandler::TerminatedReason reason =
      state_ == Cancelling ? InviteSessionHandler::LocalCancel : InviteSessionHandler::Rejected;
  const ClientInviteSessionHandle self = getHandle();
  handler()->onForkDestroyed(self);
  if (self.isValid()) terminate(reason, nullptr);
}

// After our own CANCEL, any failure is told only as LocalCancel. Otherwise a 302 brings
// onRedirected, onFailure and onTerminated in that order, and a 486 the last two. A 408 ends with
// Timeout instead of Rejected. Forks with reportFailure false hear onTerminated alone.
void ClientInviteSession::onFailed(int status, const SipMessage& response, bool reportFailure) {
  staleCall_.cancel();
  InviteSessionHandler* h = handler();
  const ClientInviteSessionHandle self = getHandle();
  if (state_ == Cancelling) {
    terminate(InviteSessionHandler::LocalCancel, &response);
    return;
  }
  rememberPeer(response);
  if (reportFailure) {
    if (status < 400) h->onRedirected(self, response);
    if (!self.isValid()) return;
    h->onFailure(self, response);
    if (!self.isValid()) return;
  }
  terminate(status == 408 ? InviteSessionHandler::Timeout : InviteSessionHandler::Rejected, &response);
}

// Each call starts the wait afresh with the profile's stale call time, so a callee that keeps
// sending 180 within that time is not cancelled.
void ClientInviteSession::awaitFinalResponse() {
  const std::chrono::seconds wait(getUserProfile()->getDefaultStaleCallTime());
  staleCall_.start(wait, [this] { onStaleCall(); });
}

void ClientInviteSession::onStaleCall() {
  // Nothing is left to do if the call was cancelled, answered or refused meanwhile. The state is
  // checked again after the callback because the handler may have ended the call itself.
  if (state_ != Calling) return;
  RESIP_LOG(Log::Info, Log::Subsystem::DUM, "no final response to the INVITE in time; cancelling it");
  const ClientInviteSessionHandle self = getHandle();
  if (InviteSessionHandler* h = handler()) h->onStaleCallTimeout(self);
  if (self.isValid() && state_ == Calling) end();
}

// Reports an INVITE that a REFER asked for back to the referrer, as a status line in a SIP
// fragment. A 100 is skipped, a 180 updates the subscription, and a 200 or 486 ends it with that
// result. Without a valid subscription nothing happens.
void ClientInviteSession::notifyReferrer(const SipMessage& response) {
  if (!referSub_.isValid()) return;
  const int code = response.header(h_StatusLine).responseCode();
  if (code <= 100) return;
  SipFrag progress;
  progress.message().header(h_StatusLine) = response.header(h_StatusLine);
  if (code < 200) {
    referSub_->update(&progress);
  } else {
    referSub_->end(ServerSubscription::NoResource, &progress);
  }
}

ServerInviteSession::ServerInviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite)
    : InviteSession(dum, dialogSet, invite, Offered) {
  offeredSdp_ = SdpOf(invite);
  rememberPeer(invite);
  appDialog_ = mDialogSet.app().createAppDialog(invite);
}

void ServerInviteSession::provideOffer(const Contents& offer, DialogUsageManager::EncryptionLevel,
                                       const Contents*, bool) {
  provideOffer(offer);
}

// Before the call is accepted nothing is sent: the offer waits in pendingBody_ for provisional or
// accept. The copy in proposedSdp_ tells accept that the ACK must bring an answer. Later offers
// follow the common rules.
void ServerInviteSession::provideOffer(const Contents& offer) {
  if (state_ != Offered) {
    InviteSession::provideOffer(offer);
    return;
  }
  pendingBody_ = offer.clone();
  proposedSdp_.reset(dynamic_cast<SdpContents*>(offer.clone().release()));
}

void ServerInviteSession::provideAnswer(const Contents& answer) {
  if (state_ != Offered) {
    InviteSession::provideAnswer(answer);
    return;
  }
  pendingBody_ = answer.clone();
}

// Status and reason are read back after decorate, so a status line changed by the handler is what
// goes out.
void ServerInviteSession::respond(int code, const Contents* body) {
  SipMessage response = responseSkeleton(code, invite_.header(h_CSeq));
  if (body) response.setContents(body);
  decorate(response);
  const StatusLine& status = response.header(h_StatusLine);
  dum::TagList tags(response, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), status.responseCode(), dum::LastingPhrase(status.reason()), TAG_NEXT(tags.get()));
}

// With earlyFlag the pending body goes out in the 1xx as early media, and stays pending so that
// accept repeats it in the 2xx. Outside Offered this does nothing.
void ServerInviteSession::provisional(int code, bool earlyFlag) {
  if (state_ != Offered) return;
  respond(code, earlyFlag ? pendingBody_.get() : nullptr);
}

void ServerInviteSession::accept(int code) {
  if (state_ != Offered) return;
  respond(code, pendingBody_.get());
  if (pendingBody_) {
    // If the INVITE had an offer, the pending body is our answer, and both descriptions are
    // settled as the 2xx goes out.
    if (offeredSdp_) {
      localSdp_.reset(dynamic_cast<SdpContents*>(pendingBody_->clone().release()));
      remoteSdp_ = std::move(offeredSdp_);
    } else {
      // The INVITE had no offer: ours went in the 200, the ACK answers it.
      answerAwaitedInAck_ = proposedSdp_ != nullptr;
    }
    pendingBody_.reset();
  }
  // onAck moves the session to Connected when the peer confirms the 2xx. Having left Offered, a
  // second accept sends nothing.
  state_ = Accepted;
}

void ServerInviteSession::reject(int statusCode, WarningCategory* warning) {
  // Once the call is accepted, only a later offer can be refused, not the call itself.
  if (state_ != Offered) {
    InviteSession::reject(statusCode, warning);
    return;
  }
  SipMessage refusal = responseSkeleton(statusCode, invite_.header(h_CSeq));
  if (warning) refusal.header(h_Warnings).push_back(*warning);
  decorate(refusal);
  const StatusLine& status = refusal.header(h_StatusLine);
  dum::TagList tags(refusal, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), status.responseCode(), dum::LastingPhrase(status.reason()), TAG_NEXT(tags.get()));
  terminate(InviteSessionHandler::Rejected, nullptr);
}

// pendingUpdate_ tells whether the offer came in an UPDATE, answered through its saved event, or
// in a re-INVITE, answered directly on the handle. It is moved out so that the next offer starts
// without a leftover.
void InviteSession::respondToOffer(int code, const char* phrase, const dum::TagList& tags) {
  if (!pendingUpdate_) {
    nua_respond(mDialogSet.handle(), code, phrase, TAG_NEXT(tags.get()));
    return;
  }
  const std::unique_ptr<dum::SavedEvent> update = std::move(pendingUpdate_);
  nua_respond(mDialogSet.handle(), code, phrase, NUTAG_WITH_SAVED(update->get()), TAG_NEXT(tags.get()));
}

// Answers an UPDATE at once unless its offer must go to the application. An unreadable message
// gives 400, an empty body 200 in any state, and a body that is not SDP 400. For an offer, 491
// means that an INVITE or re-INVITE of ours is open, and 500 with Retry-After 1 that there is no
// handler or the session cannot take an offer yet. Only in Connected does the offer reach onOffer.
void InviteSession::onUpdate() {
  auto saved = std::make_unique<dum::SavedEvent>(mDum.manager().nua());
  std::unique_ptr<SipMessage> update = dum::MessageOf(*saved);
  InviteSessionHandler* h = handler();
  const InviteSessionHandle self = getSessionHandle();
  const auto answer = [&](int code) {
    SipMessage response = responseSkeleton(code, update ? update->header(h_CSeq) : CSeqCategory(UPDATE, 0));
    // Their offer is still open (RFC 3311): try again shortly.
    if (code == 500) response.header(h_RetryAfter).value() = 1;
    decorate(response);
    dum::TagList tags(response, {Headers::To, Headers::From, Headers::Contact});
    nua_respond(mDialogSet.handle(), code, dum::LastingPhrase(response.header(h_StatusLine).reason()),
                NUTAG_WITH_SAVED(saved->get()), TAG_NEXT(tags.get()));
  };
  if (!update) {
    answer(400);
    return;
  }
  if (update->getRawBody().empty()) {
    answer(200);
    if (h) h->onUpdateWithNoContent(self, *update);
    return;
  }
  std::unique_ptr<SdpContents> offer = SdpOf(*update);
  if (!offer || !h) {
    answer(offer ? 500 : 400);
    return;
  }
  // Our own offer is open (glare), or the early dialog's offer/answer is
  // not ours to change here.
  if (state_ == SentReinvite || state_ == Calling || state_ == Cancelling) {
    answer(491);
    return;
  }
  if (state_ != Connected) {
    answer(500);
    return;
  }
  state_ = ReceivedReinvite;
  offerRequestCseq_ = update->header(h_CSeq);
  offeredSdp_ = std::move(offer);
  // Kept for respondToOffer. The answer lambda uses saved, so it must not be called after this
  // move.
  pendingUpdate_ = std::move(saved);
  h->onOffer(self, *update, *offeredSdp_);
}

void InviteSession::onMessageRequest() {
  // acceptNIT answers the MESSAGE while the handler has it; an INFO still
  // unanswered waits meanwhile.
  std::unique_ptr<dum::SavedEvent> info = std::move(pendingInfo_);
  pendingInfo_ = std::make_unique<dum::SavedEvent>(mDum.manager().nua());
  std::unique_ptr<SipMessage> message = dum::MessageOf(*pendingInfo_);
  // The CSeq waits together with the INFO, because acceptNIT needs the one that belongs to the
  // request it answers.
  const CSeqCategory infoCseq = nitCseq_;
  if (message) nitCseq_ = message->header(h_CSeq);
  const InviteSessionHandle self = getSessionHandle();
  if (InviteSessionHandler* h = handler(); h && message) h->onMessage(self, *message);
  if (!self.isValid()) return;
  // acceptNIT clears pendingInfo_, so if it is still set the handler gave no answer and the
  // MESSAGE gets 405. A MESSAGE must therefore be answered inside onMessage, while an INFO may
  // wait.
  if (pendingInfo_) {
    nua_respond(mDialogSet.handle(), SIP_405_METHOD_NOT_ALLOWED, NUTAG_WITH_SAVED(pendingInfo_->get()), TAG_END());
  }
  pendingInfo_ = std::move(info);
  nitCseq_ = infoCseq;
}

}  // namespace resip
