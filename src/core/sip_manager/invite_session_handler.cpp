/*
 * Receives the stack's callbacks about calls and hands them to the program's session for the call.
 * OnIncomingInvite creates that session and stores it in the call's dialog set; later callbacks
 * look it up there, and the shared pointer they get keeps it alive while it works. Session code
 * runs under GuardedCall, or under the try block of onOffer, so what it throws does not enter the
 * stack. Without a session many callbacks just log, while a new offer, INFO or REFER is given a
 * refusal and an outgoing call is ended.
 */
#include "sip_manager/invite_session_handler.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/base_exception.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/server_subscription.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "sip_manager/guarded_call.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"

namespace mdl {

namespace {

// Turns a null text into an empty one, since the conversion is given a C string that may come
// straight from what().
std::wstring HandlerText(const char* text) { return brisol::Utf8ToWide(text ? text : ""); }

// Hands a stack callback to the call's session, or logs that it has none.
template <typename Call>
void Forward(const wchar_t* where, const boost::shared_ptr<Session>& session, Call&& call) {
  // The pointer is usually the temporary returned by FindSession, which lives until the whole
  // Forward call is over, so the session cannot vanish under the callback even when its owners let
  // go of it meanwhile. The result of GuardedCall is dropped here; callbacks that act on a
  // failure, such as onRefer, call GuardedCall themselves.
  if (session) {
    GuardedCall(where, [&] { call(*session); });
  } else {
    BLOG_INFO(brisol::log_channel::session) << where << L", can't find relevant session.";
  }
}

}  // namespace

// The three services are kept by reference and must outlive the handler.
InviteSessionHandler::InviteSessionHandler(ISessionFactory& factory, resip::DialogUsageManager& dum,
                                           IUserAccountLookup& accounts)
    : factory_(factory), dum_(dum), accounts_(accounts) {}

boost::shared_ptr<Session> InviteSessionHandler::FindSession(resip::InviteSessionHandle h) {
  return SessionOfUsage(h);
}

void InviteSessionHandler::onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType,
                                        const resip::SipMessage& msg) {
  // Whatever goes wrong, the INVITE gets its answer.
  const bool done = GuardedCall(L"InviteSessionHandler::onNewSession", [&] { OnIncomingInvite(h, msg); });
  // The session may have answered or ended the call before something threw, so the state is
  // checked first. For example, when the call was accepted and a later step failed, no 500 is
  // sent.
  if (!done && h.isValid() && !h->isAccepted() && !h->isTerminated()) h->reject(500);
}

// Sorts an incoming INVITE into a join, a replacement or a plain new call, and may throw, as
// onNewSession guards it. The early returns have either rejected the INVITE or passed its new
// session to the session it targets.
void InviteSessionHandler::OnIncomingInvite(resip::ServerInviteSessionHandle h, const resip::SipMessage& invite) {
  // AppDialogSetFactory gives an INVITE this type of set. Without it there is no place to keep the
  // session, and later callbacks could not find it.
  auto* dialogSet = dynamic_cast<InviteAppDialogSet*>(h->getAppDialogSet().get());
  if (!dialogSet) {
    BLOG_ERROR(brisol::log_channel::session) << L"InviteSessionHandler::onNewSession, not a call's dialog set";
    h->reject(500);
    return;
  }
  // A Join is looked at first: it wins when both are present.
  const bool join = invite.exists(resip::h_Join);
  if (join || invite.exists(resip::h_Replaces)) {
    // Both headers name a dialog by Call-ID and tags, so one lookup serves either.
    const resip::CallID& named = join ? invite.header(resip::h_Join) : invite.header(resip::h_Replaces);
    const auto found = dum_.findInviteSession(named);
    const resip::InviteSessionHandle target = found.first;
    boost::shared_ptr<Session> targetSession;
    // A Join needs a connected call, while a Replaces may also name one that is still early. So a
    // Join to an early call leaves targetSession null and ends in the 481 below.
    if (target.isValid() && (target->isConnected() || (!join && target->isEarly()))) {
      targetSession = FindSession(target);
    }
    // Null also covers a call the stack still knows but whose program session has gone.
    if (!targetSession) {
      BLOG_INFO(brisol::log_channel::session)
          << L"InviteSessionHandler::onNewSession, no call to " << (join ? L"join" : L"replace");
      h->reject(481);
      return;
    }
    boost::shared_ptr<Session> session = factory_.CreateIncomingSession(*dialogSet, h, invite);
    // Linked before OnReplaced runs, so that callbacks raised while the target session works on
    // the new call already find its session. The account check and FireOnNewSession below belong
    // to plain calls; here the target session receives the new one instead.
    dialogSet->SetSession(session);
    targetSession->OnReplaced(session, invite, join);
    return;
  }
  boost::shared_ptr<Session> session = factory_.CreateIncomingSession(*dialogSet, h, invite);
  // The dialog set holds a weak pointer, so until somebody takes the session during
  // FireOnNewSession, this local variable is what keeps it alive.
  dialogSet->SetSession(session);
  // The profile is the one the dialog set uses for this request. If no account matches it, the
  // session is not announced.
  if (accounts_.HasUserAccount(dialogSet->getUserProfile())) {
    factory_.FireOnNewSession(invite, session);
  } else {
    BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onNewSession, no account for the call";
    // Rejected ahead of the session's own refusal at the end of the scope, so that the caller gets
    // 404.
    h->reject(404);
  }
  // A session nobody took goes here; it refuses its call as it goes.
}

// The outgoing side: the session came before the stack's invite session, so it is looked up rather
// than created.
void InviteSessionHandler::onNewSession(resip::ClientInviteSessionHandle h, OfferAnswerType oat,
                                        const resip::SipMessage& msg) {
  // Logs the first Contact, or an empty text when the header is missing or has no entries; front()
  // needs that check. The temporary Data behind c_str() lives to the end of the statement, by
  // which time HandlerText has made its own string.
  BLOG_INFO(brisol::log_channel::session)
      << L"InviteSessionHandler::onNewSession, request URI: "
      << HandlerText(msg.exists(resip::h_Contacts) && !msg.header(resip::h_Contacts).empty()
                  ? resip::Data::from(msg.header(resip::h_Contacts).front().uri()).c_str()
                  : "");
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    GuardedCall(L"InviteSessionHandler::onNewSession", [&] { session->OnNewSession(h, oat, msg); });
    return;
  }
  // With no session left, nobody in the program could hang up this call, so it is ended here.
  BLOG_INFO(brisol::log_channel::session)
      << L"InviteSessionHandler::onNewSession, can't find relevant session. Ending ClientInviteSession or appdialogset";
  if (!h.isValid()) return;
  // An early call is ended through its whole dialog set, which takes in its other forks. Past that
  // stage this one invite session is ended.
  if (h->isEarly()) {
    resip::AppDialogSetHandle set = h->getAppDialogSet();
    if (set.isValid()) set->end();
  } else {
    h->end();
  }
}

void InviteSessionHandler::onFailure(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onFailure.";
  // The lambda captures h and msg by reference. That holds because Forward runs it before
  // returning; it must not be stored for later.
  Forward(L"InviteSessionHandler::onFailure", FindSession(h), [&](Session& s) { s.OnFailure(h, msg); });
}

void InviteSessionHandler::onEarlyMedia(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg,
                                        const resip::SdpContents& sdp) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onEarlyMedia.";
  Forward(L"InviteSessionHandler::onEarlyMedia", FindSession(h), [&](Session& s) { s.OnEarlyMedia(h, msg, sdp); });
}

void InviteSessionHandler::onProvisional(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onProvisional.";
  Forward(L"InviteSessionHandler::onProvisional", FindSession(h), [&](Session& s) { s.OnProvisional(h, msg); });
}

// The two onConnected overloads differ in the handle type: this one reports an outgoing call, the
// other an incoming one, and they lead to different session methods.
void InviteSessionHandler::onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onConnected-----";
  Forward(L"InviteSessionHandler::onConnected", FindSession(h), [&](Session& s) { s.OnOutgoingConnected(h, msg); });
}

void InviteSessionHandler::onConnected(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onConnected.";
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    // If the session fails while taking up the connected call, it is told to end, so that the peer
    // is not left in a call nobody handles. End may throw as well and so has its own guard.
    if (!GuardedCall(L"InviteSessionHandler::onConnected", [&] { session->OnIncomingConnected(h, msg); })) {
      GuardedCall(L"InviteSessionHandler::onConnected", [&] { session->End(); });
    }
  } else {
    BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onConnected, can't find relevant session.";
  }
}

void InviteSessionHandler::onUpdateWithNoContent(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  Forward(L"InviteSessionHandler::onUpdateWithNoContent", FindSession(h),
          [&](Session& s) { s.OnUpdateWithNoContent(h, msg); });
}

void InviteSessionHandler::onStaleCallTimeout(resip::ClientInviteSessionHandle h) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onStaleCallTimeout.";
  // Ends the call through the session and not through h, so that the program's side takes part.
  Forward(L"InviteSessionHandler::onStaleCallTimeout", FindSession(h), [&](Session& s) { s.End(); });
}

// The message is a pointer because a call can end without one, for instance on a timeout; the
// session gets it as it came, null included.
void InviteSessionHandler::onTerminated(resip::InviteSessionHandle h, TerminatedReason reason,
                                        const resip::SipMessage* msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onTerminated. reason: " << static_cast<int>(reason);
  Forward(L"InviteSessionHandler::onTerminated", FindSession(h), [&](Session& s) { s.OnTerminated(h, reason, msg); });
}

void InviteSessionHandler::onRedirected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onRedirected-----";
  Forward(L"InviteSessionHandler::onRedirected", FindSession(h), [&](Session& s) { s.onRedirected(h, msg); });
}

// Called while an outgoing message can still be changed. The REFER headers are set first and under
// their own guard, so a failure there does not keep the session from seeing the message, and the
// session has the last word on the headers.
void InviteSessionHandler::onReadyToSend(resip::InviteSessionHandle h, resip::SipMessage& msg) {
  // A REFER names us as the account's From says (display name included),
  // whatever the dialog began with.
  if (msg.isRequest() && msg.header(resip::h_RequestLine).method() == resip::REFER && h.isValid()) {
    GuardedCall(L"InviteSessionHandler::onReadyToSend", [&] {
      resip::AppDialogSetHandle set = h->getAppDialogSet();
      // Leaves only the lambda; the message still goes to the session below, with its headers as
      // they were.
      if (!set.isValid() || !set->getUserProfile()) return;
      const resip::NameAddr from = set->getUserProfile()->getDefaultFrom();
      msg.header(resip::h_ReferredBy) = from;
      // Referred-By takes the whole address, but in From just the display name changes: its tag
      // identifies the dialog, and the peer would not match the request with another one.
      msg.header(resip::h_From).displayName() = from.displayName();
    });
  }
  Forward(L"InviteSessionHandler::onReadyToSend", FindSession(h), [&](Session& s) { s.OnReadyToSend(h, msg); });
}

void InviteSessionHandler::onAnswer(resip::InviteSessionHandle h, const resip::SipMessage& msg,
                                    const resip::SdpContents& sdp) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onAnswer.";
  Forward(L"InviteSessionHandler::onAnswer", FindSession(h), [&](Session& s) { s.OnAnswer(h, msg, sdp); });
}

// Runs the session in a try block of its own instead of GuardedCall, because the kind of exception
// decides the status of the refusal.
void InviteSessionHandler::onOffer(resip::InviteSessionHandle h, const resip::SipMessage& msg,
                                   const resip::SdpContents& sdp) {
  boost::shared_ptr<Session> session = FindSession(h);
  if (!session) {
    BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onOffer, can't find relevant session.";
    // The peer is waiting for an answer to its offer, so a missing session is reported with 481
    // and not just logged.
    GuardedCall(L"InviteSessionHandler::onOffer", [&] {
      if (h.isValid()) h->reject(481);
    });
    return;
  }
  // Zero means that OnOffer returned normally and no refusal is due from here.
  int refusal = 0;
  try {
    session->OnOffer(h, msg, sdp);
  } catch (const resip::BaseException& e) {
    BLOG_ERROR(brisol::log_channel::session) << L"InviteSessionHandler::onOffer. Got Exception, " << HandlerText(e.what());
    refusal = 400;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::session) << L"InviteSessionHandler::onOffer. Got exception, " << HandlerText(e.what());
    refusal = 500;
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::session) << L"InviteSessionHandler::onOffer. Got an unknown exception";
    refusal = 500;
  }
  if (refusal) {
    GuardedCall(L"InviteSessionHandler::onOffer", [&] {
      // The session may have ended the call before it threw, so the handle and state are checked
      // again.
      if (h.isValid() && !h->isTerminated()) h->reject(refusal);
    });
  }
}

void InviteSessionHandler::onRemoteSdpChanged(resip::InviteSessionHandle h, const resip::SipMessage& msg,
                                              const resip::SdpContents& sdp) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onRemoteSdpChanged.";
  Forward(L"InviteSessionHandler::onRemoteSdpChanged", FindSession(h),
          [&](Session& s) { s.OnRemoteSdpChanged(h, msg, sdp); });
}

// The peer has left the offer to this side, as a re-INVITE without SDP does, so there is no SDP to
// pass on.
void InviteSessionHandler::onOfferRequired(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onOfferRequired.";
  Forward(L"InviteSessionHandler::onOfferRequired", FindSession(h), [&](Session& s) { s.OnOfferRequired(h, msg); });
}

// The message may be null here too and is passed on unchecked, so OnOfferRejected has to allow for
// that.
void InviteSessionHandler::onOfferRejected(resip::InviteSessionHandle h, const resip::SipMessage* msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onOfferRejected.";
  Forward(L"InviteSessionHandler::onOfferRejected", FindSession(h), [&](Session& s) { s.OnOfferRejected(h, msg); });
}

void InviteSessionHandler::onInfo(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onInfo.";
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    // Once a session is found, answering the INFO is left to OnInfo.
    GuardedCall(L"InviteSessionHandler::onInfo", [&] { session->OnInfo(h, msg); });
    return;
  }
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onInfo, can't find relevant session.";
  // The request is still owed its answer.
  if (h.isValid()) h->acceptNIT(481);
}

// This and onInfoFailure report on an INFO sent from this side, whereas onInfo brings one from the
// peer.
void InviteSessionHandler::onInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onInfoSuccess.";
  Forward(L"InviteSessionHandler::onInfoSuccess", FindSession(h), [&](Session& s) { s.OnInfoSuccess(h, msg); });
}

void InviteSessionHandler::onInfoFailure(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onInfoFailure.";
  Forward(L"InviteSessionHandler::onInfoFailure", FindSession(h), [&](Session& s) { s.OnInfoFailure(h, msg); });
}

void InviteSessionHandler::onRefer(resip::InviteSessionHandle h, resip::ServerSubscriptionHandle sub,
                                   const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onRefer.";
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    // False means that OnRefer threw, and the guard has already logged why.
    const bool done = GuardedCall(L"InviteSessionHandler::onRefer", [&] { session->OnRefer(h, sub, msg); });
    // A REFER still unanswered when its handler failed is refused.
    if (!done && sub.isValid()) GuardedCall(L"InviteSessionHandler::onRefer", [&] { sub->send(sub->reject(500)); });
    return;
  }
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onRefer, can't find relevant session.";
  // The REFER is answered through the subscription it opened, not through h. The reject call
  // builds the response and send passes it to the stack.
  if (sub.isValid()) sub->send(sub->reject(481));
}

void InviteSessionHandler::onReferRejected(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onReferRejected.";
  Forward(L"InviteSessionHandler::onReferRejected", FindSession(h), [&](Session& s) { s.OnReferRejected(h, msg); });
}

// The subscription goes along with the message because the peer reports the progress of the
// transfer on it.
void InviteSessionHandler::onReferAccepted(resip::InviteSessionHandle h, resip::ClientSubscriptionHandle sub,
                                           const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onReferAccepted.";
  Forward(L"InviteSessionHandler::onReferAccepted", FindSession(h),
          [&](Session& s) { s.OnReferAccepted(h, sub, msg); });
}

// Written out instead of using Forward, as is onTalkNotifyEventReceived, so that a missing session
// is logged with the name of the event.
void InviteSessionHandler::onHoldNotifyEventReceived(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onHoldNotifyEventReceived.";
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    GuardedCall(L"InviteSessionHandler::onHoldNotifyEventReceived", [&] { session->OnHoldNotify(h, msg); });
  } else {
    BLOG_INFO(brisol::log_channel::session) << L"Can't find relevant session for hold event.";
  }
}

void InviteSessionHandler::onTalkNotifyEventReceived(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onTalkNotifyEventReceived.";
  if (boost::shared_ptr<Session> session = FindSession(h)) {
    GuardedCall(L"InviteSessionHandler::onTalkNotifyEventReceived", [&] { session->OnTalkNotify(h, msg); });
  } else {
    BLOG_INFO(brisol::log_channel::session) << L"Can't find relevant session for talk event.";
  }
}

void InviteSessionHandler::onSessionExpired(resip::InviteSessionHandle) {
  // The stack ends the call itself; there is nothing to repair here.
  BLOG_TRACE(brisol::log_channel::session) << L"InviteSessionHandler::onSessionExpired";
}

// Leaves a trace record and does not touch the call or its session.
void InviteSessionHandler::onFlowTerminated(resip::InviteSessionHandle) {
  BLOG_TRACE(brisol::log_channel::session) << L"InviteSessionHandler::onFlowTerminated";
}

// These four events reach no session and leave no log record.
void InviteSessionHandler::onForkDestroyed(resip::ClientInviteSessionHandle) {}
void InviteSessionHandler::onMessage(resip::InviteSessionHandle, const resip::SipMessage&) {}
void InviteSessionHandler::onMessageSuccess(resip::InviteSessionHandle, const resip::SipMessage&) {}
void InviteSessionHandler::onMessageFailure(resip::InviteSessionHandle, const resip::SipMessage&) {}

// A 100 response creates no dialog, so there is no invite session handle yet and the session is
// found through the dialog set.
void InviteSessionHandler::onTrying(resip::AppDialogSetHandle h, const resip::SipMessage& msg) {
  BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onTrying.";
  // Leaves without a log record when the set is not a call's, so the message below speaks only of
  // calls whose session has gone or was never set.
  if (!h.isValid() || !dynamic_cast<InviteAppDialogSet*>(h.get())) return;
  if (boost::shared_ptr<Session> session = SessionOfDialogSet(h)) {
    GuardedCall(L"InviteSessionHandler::onTrying", [&] { session->OnTrying(msg); });
  } else {
    BLOG_INFO(brisol::log_channel::session) << L"InviteSessionHandler::onTrying, can't find relevant session.";
  }
}

// A provisional response without a To tag, such as a bare 180, creates no dialog either. It goes
// to the session's OnTrying, just as a 100 does.
void InviteSessionHandler::onNonDialogCreatingProvisional(resip::AppDialogSetHandle h, const resip::SipMessage& msg) {
  if (!h.isValid() || !dynamic_cast<InviteAppDialogSet*>(h.get())) return;
  if (boost::shared_ptr<Session> session = SessionOfDialogSet(h)) {
    GuardedCall(L"InviteSessionHandler::onNonDialogCreatingProvisional", [&] { session->OnTrying(msg); });
  } else {
    BLOG_INFO(brisol::log_channel::session)
        << L"InviteSessionHandler::onNonDialogCreatingProvisional, can't find relevant session.";
  }
}

}  // namespace mdl
