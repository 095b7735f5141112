#include "resip/dum/client_subscription.h"

#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/stack/connection_flows.h"
#include "resip/stack/log.h"

namespace resip {

void ClientSubscriptionHandler::onReadyToSend(ClientSubscriptionHandle, SipMessage&) {}
void ClientSubscriptionHandler::onNotifyNotReceived(ClientSubscriptionHandle h) {
  if (h.isValid()) h->end(true);
}
void ClientSubscriptionHandler::onFlowTerminated(ClientSubscriptionHandle h) {
  if (h.isValid()) h->requestRefresh();
}
void ClientSubscriptionHandler::onUnsubscribeAccepted(ClientSubscriptionHandle, const SipMessage&) {}

ClientSubscription::ClientSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request,
                                       const Data& event, InviteSession* referrer)
    : BaseUsage(dum, dialogSet),
      request_(request),
      event_(event),
      refer_(referrer != nullptr),
      retry_(dum.manager().timers),
      notifyWait_(dum.manager().timers),
      expiry_(dum.manager().timers) {
  if (referrer) referrer_ = referrer->getSessionHandle();
}

ClientSubscription::~ClientSubscription() = default;

void ClientSubscription::send() {
  ClientSubscriptionHandler* h = mDum.manager().clientSubscriptionHandler(event_);
  if (h) h->onReadyToSend(getHandle(), request_);
  // What the SUBSCRIBE says it supports (eventlist, say) the NOTIFYs may
  // require: sofia checks their Require against the handle's list.
  if (request_.exists(h_Supporteds)) {
    std::string supported;
    for (const Token& tag : mDum.getMasterProfile()->getSupportedOptionTags()) supported += tag.value().str() + ", ";
    for (const Token& tag : request_.header(h_Supporteds)) supported += tag.value().str() + ", ";
    supported.resize(supported.size() - 2);
    nua_set_hparams(mDialogSet.handle(), SIPTAG_SUPPORTED_STR(supported.c_str()), TAG_END());
  }
  const std::string target = Data::from(request_.header(h_RequestLine).uri()).str();
  dum::TagList tags(request_, {Headers::To, Headers::From, Headers::Contact});
  nua_subscribe(mDialogSet.handle(), NUTAG_URL(target.c_str()), TAG_NEXT(tags.get()));
}

void ClientSubscription::requestRefresh(std::uint32_t expires) {
  request_.header(h_Expires).value() = expires ? expires : getUserProfile()->getDefaultSubscriptionTime();
  send();
}

void ClientSubscription::end(bool immediate) {
  // A handler may end the subscription from its onTerminated: it is over.
  if (finished_) return;
  if (immediate) {
    finish(nullptr);
    return;
  }
  if (ending_) return;
  ending_ = true;
  SipMessage unsubscribe = request_;
  unsubscribe.header(h_Expires).value() = 0;
  if (ClientSubscriptionHandler* h = mDum.manager().clientSubscriptionHandler(event_)) {
    h->onReadyToSend(getHandle(), unsubscribe);
  }
  dum::TagList tags(unsubscribe, {Headers::To, Headers::From, Headers::Contact, Headers::Expires});
  nua_unsubscribe(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

void ClientSubscription::acceptUpdate(int statusCode) {
  if (!pendingNotify_) return;
  // Answering a NOTIFY sofia has answered already would reach whichever
  // request of the dialog is pending now (an INFO got our 200 that way).
  if (!notifyAnswered_) {
    nua_respond(mDialogSet.handle(), statusCode, statusCode < 300 ? "OK" : "Refused",
                NUTAG_WITH_SAVED(pendingNotify_->get()), TAG_END());
  }
  pendingNotify_.reset();
}

void ClientSubscription::rejectUpdate(int statusCode) { acceptUpdate(statusCode); }

void ClientSubscription::finish(const SipMessage* related) {
  if (finished_) return;
  finished_ = true;
  const ClientSubscriptionHandle self = getHandle();
  if (ClientSubscriptionHandler* h = mDum.manager().clientSubscriptionHandler(event_)) h->onTerminated(self, related);
  if (self.isValid()) destroy();
}

void ClientSubscription::dispatch(const sofia::Event& event) {
  dum::Manager& manager = mDum.manager();
  if (event.event == nua_i_notify) {
    if (refer_ == (event.sip && event.sip->sip_event && su_casematch(event.sip->sip_event->o_type, "refer"))) {
      onNotify(event);
    }
    return;
  }
  if (event.event == nua_r_refer && refer_) {
    onReferAnswer(event);
    return;
  }
  if ((event.event != nua_r_subscribe && event.event != nua_r_unsubscribe) || event.status < 200) return;
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  if (dum::AnswerChallenge(manager, mDialogSet.handle(), *getUserProfile(), request_, response, event,
                           authAnswered_)) {
    return;
  }
  if (event.status < 300) {
    // The NOTIFYs tell the rest, and one must come.
    if (event.event == nua_r_subscribe) {
      if (!refer_) answeredOver_ = response.getSource();
      learnNextHop(response);
      awaitFirstNotify(128 * manager.sipT1Ms);
    } else if (ClientSubscriptionHandler* h = manager.clientSubscriptionHandler(event_)) {
      h->onUnsubscribeAccepted(getHandle(), response);
    }
    return;
  }
  // No answer at all (sofia's own 408): the connection the request went over
  // is up but the peer no longer serves it (a server that hangs). It is
  // shut, so that the retry, and every later request to that peer, opens a
  // new one; left up, every retry went over it for ever.
  if (event.status == 408 && response.isLocallyGenerated()) closeTimedOutFlow();
  if (event.event == nua_r_unsubscribe) {
    finish(&response);
    return;
  }
  ClientSubscriptionHandler* h = manager.clientSubscriptionHandler(event_);
  const ClientSubscriptionHandle self = getHandle();
  const int seconds = response.exists(h_RetryAfter) ? static_cast<int>(response.header(h_RetryAfter).value()) : 0;
  const int retry = h ? h->onRequestRetry(self, seconds, response) : -1;
  if (!self.isValid()) return;
  if (dum::RetryAsAsked(retry, retry_, [this] { send(); })) return;
  finish(&response);
}

void ClientSubscription::followFlow(const SipMessage& notify) {
  Tuple source = notify.getSource();
  if (!source.mFlowKey) return;
  // A notifier (kamailio) that opens a connection of its own for its
  // NOTIFYs opens another once that one is gone: its end says nothing of
  // the subscription. The connection the SUBSCRIBE was answered over is
  // the one whose loss cuts the dialog off.
  if (flows::FactsOf(source.mFlowKey).inbound) {
    flowHold_.follow(source.mFlowKey);
    source = answeredOver_;
    if (!source.mFlowKey) return;
  }
  flow_ = source;
  mDum.manager().watchFlows();
}

namespace {
// The address of `uri`'s host and port when the host is one (a name would
// need a look-up, which is not made here), with SIP's default ports.
bool AddressOf(const Uri& uri, sockaddr_storage& address, socklen_t& length) {
  const bool tls = uri.scheme() == "sips" || (uri.exists(p_transport) && uri.param(p_transport).isEqualNoCase("tls"));
  const int port = uri.port() != 0 ? uri.port() : (tls ? 5061 : 5060);
  return flows::NumericAddress(uri.host().str(), port, address, length);
}
}  // namespace

void ClientSubscription::learnNextHop(const SipMessage& fromNotifier) {
  // The dialog's requests go to the first of its route (the notifier's
  // Record-Route), else to the notifier's Contact: often a connection of
  // the subscription's own, to another host and port than the registrar's.
  if (fromNotifier.exists(h_RecordRoutes) && !fromNotifier.header(h_RecordRoutes).empty()) {
    const auto& routes = fromNotifier.header(h_RecordRoutes);
    nextHop_ = fromNotifier.isRequest() ? routes.front().uri() : routes.back().uri();
  } else if (fromNotifier.exists(h_Contacts) && !fromNotifier.header(h_Contacts).empty()) {
    nextHop_ = fromNotifier.header(h_Contacts).front().uri();
  }
}

void ClientSubscription::closeTimedOutFlow() {
  // By an outbound proxy, the request went to the proxy, whose own
  // connection its keep-alives and the registration watch.
  if (getUserProfile()->hasOutboundProxy()) return;
  sockaddr_storage peer{};
  socklen_t length = 0;
  if (!nextHop_ || !AddressOf(*nextHop_, peer, length)) return;
  if (!flows::CloseWith(reinterpret_cast<const sockaddr*>(&peer), length)) return;
  RESIP_LOG(Log::Info, Log::Subsystem::DUM,
            "no answer to a " << event_ << " SUBSCRIBE sent to " << Data::from(*nextHop_)
                              << ": its connection is closed, the next request opens a new one");
}

void ClientSubscription::onReferAnswer(const sofia::Event& event) {
  if (event.status < 200) return;
  dum::Manager& manager = mDum.manager();
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  InviteSessionHandler* h = manager.inviteSessionHandler;
  const ClientSubscriptionHandle self = getHandle();
  if (event.status < 300) {
    // The REFER made the subscription, and its first NOTIFY must follow
    // (RFC 6665's Timer N); without one the transfer's outcome would never
    // be known.
    awaitFirstNotify(64 * manager.sipT1Ms);
    if (h) h->onReferAccepted(referrer_, self, response);
    return;
  }
  if (h) h->onReferRejected(referrer_, response);
  if (self.isValid()) destroy();
}

void ClientSubscription::awaitFirstNotify(unsigned milliseconds) {
  if (announced_ || notifyWait_.pending()) return;
  notifyWait_.start(std::chrono::milliseconds(milliseconds), [this] { onNotifyMissing(); });
}

void ClientSubscription::onNotifyMissing() {
  if (ClientSubscriptionHandler* h = mDum.manager().clientSubscriptionHandler(event_)) {
    h->onNotifyNotReceived(getHandle());
  }
}

namespace {
// RFC 3261's largest delta-seconds.
constexpr unsigned long kLongestExpirySeconds = 4294967295UL;
}  // namespace

void ClientSubscription::watchExpiry(const char* expires) {
  // RFC 6665: a subscription its notifier neither refreshes nor ends by its
  // expiry is over. A transferee that reported once and then fell silent
  // would otherwise leave the call transferring for good; it ends as one
  // that never reported does.
  expiry_.cancel();
  if (!expires) return;
  char* end = nullptr;
  const unsigned long seconds = std::strtoul(expires, &end, 10);
  if (end == expires) return;
  expiry_.start(std::chrono::seconds(std::min(seconds, kLongestExpirySeconds)), [this] { onNotifyMissing(); });
}

void ClientSubscription::onNotify(const sofia::Event& event) {
  dum::Manager& manager = mDum.manager();
  notifyWait_.cancel();
  pendingNotify_ = std::make_unique<dum::SavedEvent>(manager.nua());
  notifyAnswered_ = event.status >= 200;
  std::unique_ptr<SipMessage> notify = dum::MessageOf(*pendingNotify_);
  ClientSubscriptionHandler* h = manager.clientSubscriptionHandler(event_);
  if (!notify || !h) {
    acceptUpdate(notify ? 481 : 400);
    return;
  }
  const ClientSubscriptionHandle self = getHandle();
  keepAliveTowards(*notify);
  if (!refer_) followFlow(*notify);
  learnNextHop(*notify);
  const char* state = event.sip && event.sip->sip_subscription_state ? event.sip->sip_subscription_state->ss_substate : "";
  if (su_casematch(state, "terminated")) {
    acceptUpdate(200);
    finish(notify.get());
    return;
  }
  if (refer_ && event.sip && event.sip->sip_subscription_state) {
    watchExpiry(event.sip->sip_subscription_state->ss_expires);
  }
  if (!announced_) {
    announced_ = true;
    h->onNewSubscription(self, *notify);
    if (!self.isValid()) return;
  }
  if (su_casematch(state, "active")) {
    h->onUpdateActive(self, *notify, false);
  } else if (su_casematch(state, "pending")) {
    h->onUpdatePending(self, *notify, false);
  } else {
    h->onUpdateExtension(self, *notify, false);
  }
}

}  // namespace resip
