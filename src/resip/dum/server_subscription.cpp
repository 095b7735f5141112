#include "resip/dum/server_subscription.h"

#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"

namespace resip {

void ServerSubscriptionHandler::onReadyToSend(ServerSubscriptionHandle, SipMessage&) {}

void ServerSubscriptionHandler::onRefresh(ServerSubscriptionHandle h, const SipMessage&) {
  h->send(h->accept(202));
  if (h.isValid()) h->update(nullptr);
}

namespace {

constexpr std::chrono::seconds kExpiryGrace{2};

const char* ReasonText(ServerSubscription::TerminateReason reason) {
  switch (reason) {
    case ServerSubscription::Rejected: return "rejected";
    case ServerSubscription::Timeout: return "timeout";
    case ServerSubscription::Deactivated: return "deactivated";
    case ServerSubscription::Probation: return "probation";
    case ServerSubscription::Giveup: return "giveup";
    default: return "noresource";
  }
}

// The id parameter of an Event header's text ("refer;id=7" → "7").
Data EventId(const Data& eventHeader) {
  const std::string text = eventHeader.str();
  const std::size_t at = text.find(";id=");
  if (at == std::string::npos) return Data();
  return Data(text.substr(at + 4, text.find(';', at + 4) - (at + 4)));
}

}  // namespace

ServerSubscription::ServerSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet,
                                       std::unique_ptr<dum::SavedEvent> request, const Data& event,
                                       const Data& eventHeader)
    : BaseUsage(dum, dialogSet),
      request_(std::move(request)),
      event_(event),
      eventHeader_(eventHeader),
      eventId_(EventId(eventHeader)),
      expiry_(dum.manager().timers) {
  // sofia made its side of the subscription with the default expiry the
  // manager started it with (the handler's).
  granted_ = defaultExpires();
  // Refreshes come as SUBSCRIBEs in this dialog, which sofia turns away
  // unless the dialog allows them.
  const std::string methods = mDum.manager().allowHeader();
  const std::string allow = methods.empty() ? "SUBSCRIBE" : methods + ", SUBSCRIBE";
  nua_set_hparams(mDialogSet.handle(), SIPTAG_ALLOW_STR(allow.c_str()), TAG_END());
}

std::uint32_t ServerSubscription::defaultExpires() const {
  const ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_);
  return h && h->hasDefaultExpires() ? h->getDefaultExpires() : 60;
}

std::uint32_t ServerSubscription::getTimeLeft() const {
  if (!expiry_.pending() || ended_) return 0;
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
}

SharedPtr<SipMessage> ServerSubscription::accept(int statusCode) {
  SharedPtr<SipMessage> response = dum::MakeResponse(statusCode);
  if (refresh_) response->header(h_Expires).value() = granted_;
  return response;
}

SharedPtr<SipMessage> ServerSubscription::reject(int statusCode) { return dum::MakeResponse(statusCode); }

void ServerSubscription::send(SharedPtr<SipMessage> response) {
  if (answered_ || !request_) return;
  answered_ = true;
  const int code = response->header(h_StatusLine).responseCode();
  const StatusLine& status = response->header(h_StatusLine);
  dum::TagList tags(*response, {Headers::To, Headers::From});
  nua_respond(mDialogSet.handle(), code, dum::LastingPhrase(status.reason()), NUTAG_WITH_SAVED(request_->get()),
              TAG_NEXT(tags.get()));
  request_.reset();
  if (code >= 200 && code < 300) {
    // sofia sends the final NOTIFY when the time is up and reports it
    // (nua_r_notify, terminated); this one only stands in if it does not.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(granted_);
    expiry_.start(std::chrono::seconds(granted_) + kExpiryGrace, [this] { end(Timeout); });
    return;
  }
  // A refused refresh leaves the subscription running out as it was; a
  // refused REFER has none.
  if (code >= 300 && !refresh_) finish();
}

void ServerSubscription::notify(const char* state, const Contents* contents) {
  SipMessage message;
  message.header(h_RequestLine) = RequestLine(NOTIFY, Uri());
  if (contents) message.setContents(contents);
  message.header(h_SubscriptionState).value() = Data(state);
  // Before the subscription is accepted it has no time left to tell, and
  // sofia would take expires=0 for its end.
  if (std::string_view(state) == "active" && getTimeLeft() > 0) {
    message.header(h_SubscriptionState).param(p_expires) = getTimeLeft();
  }
  if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) {
    h->onReadyToSend(getHandle(), message);
  }
  lastBody_ = message.getRawBody();
  dum::TagList tags(message, {Headers::To, Headers::From, Headers::Contact, Headers::SubscriptionState});
  const std::string substate = Data::from(message.header(h_SubscriptionState)).str();
  nua_notify(mDialogSet.handle(), SIPTAG_EVENT_STR(eventHeader_.c_str()), SIPTAG_SUBSCRIPTION_STATE_STR(substate.c_str()),
             TAG_NEXT(tags.get()));
}

void ServerSubscription::update(const Contents* contents) {
  // sofia has sent the last NOTIFY again for the refresh: only a new body
  // is worth another.
  if (refreshAnsweredBySofia_ && (!contents || contents->getBodyData() == lastBody_)) return;
  notify("active", contents);
}

void ServerSubscription::end(TerminateReason reason, const Contents* contents) {
  if (ended_) return;
  expiry_.cancel();
  notify((std::string("terminated;reason=") + ReasonText(reason)).c_str(), contents);
  finish();
}

void ServerSubscription::finish() {
  if (ended_) return;
  ended_ = true;
  expiry_.cancel();
  const ServerSubscriptionHandle self = getHandle();
  if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) h->onTerminated(self);
  if (self.isValid()) destroy();
}

void ServerSubscription::dispatch(const sofia::Event& event) {
  const sip_event_t* package = event.sip ? event.sip->sip_event : nullptr;
  if (event.event == nua_i_subscribe && package && su_casematch(package->o_type, event_.c_str()) &&
      su_strmatch(package->o_id ? package->o_id : "", eventId_.c_str())) {
    onRefresh(event);
    return;
  }
  if (event.event == nua_r_notify && event.status >= 200) {
    // sofia ends the subscription itself when it outlives its own expiry.
    int substate = nua_substate_active;
    const sip_event_t* notified = nullptr;
    tl_gets(event.tags, NUTAG_SUBSTATE_REF(substate), SIPTAG_EVENT_REF(notified), TAG_END());
    const bool ours = notified ? su_strmatch(notified->o_id ? notified->o_id : "", eventId_.c_str())
                               : mDialogSet.find<ServerSubscription>() == this;
    if (substate == nua_substate_terminated && ours && !ended_) finish();
  }
}

void ServerSubscription::onRefresh(const sofia::Event& event) {
  auto saved = std::make_unique<dum::SavedEvent>(mDum.manager().nua());
  std::unique_ptr<SipMessage> subscribe = dum::MessageOf(*saved);
  const bool expiresGiven = event.sip->sip_expires != nullptr;
  const std::uint32_t asked = expiresGiven ? static_cast<std::uint32_t>(event.sip->sip_expires->ex_delta) : defaultExpires();
  if (event.status >= 200) {
    // sofia answers a refresh of a subscription it knows itself (200, the
    // asked Expires) and sends the last NOTIFY again; an un-SUBSCRIBE it
    // ends with a final NOTIFY, reported as nua_r_notify.
    if (event.status >= 300 || asked == 0 || !subscribe || ended_) return;
    granted_ = asked;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(granted_);
    expiry_.start(std::chrono::seconds(granted_) + kExpiryGrace, [this] { end(Timeout); });
    ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_);
    if (!h) return;
    // The handler's answer is sofia's already, and its NOTIFY of the same
    // state would be a second copy.
    refreshAnsweredBySofia_ = true;
    answered_ = true;
    const ServerSubscriptionHandle self = getHandle();
    h->onRefresh(self, *subscribe);
    if (self.isValid()) refreshAnsweredBySofia_ = false;
    return;
  }
  if (!subscribe || ended_) {
    nua_respond(mDialogSet.handle(), subscribe ? 481 : 400, subscribe ? "Subscription Does Not Exist" : "Bad Request",
                NUTAG_WITH_SAVED(saved->get()), TAG_END());
    return;
  }
  if (expiresGiven && asked == 0) {
    // The subscriber ends it.
    nua_respond(mDialogSet.handle(), SIP_200_OK, NUTAG_WITH_SAVED(saved->get()), SIPTAG_EXPIRES_STR("0"), TAG_END());
    end(Timeout);
    return;
  }
  request_ = std::move(saved);
  refresh_ = true;
  answered_ = false;
  granted_ = asked;
  const ServerSubscriptionHandle self = getHandle();
  if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) {
    h->onRefresh(self, *subscribe);
  } else {
    send(reject(500));
  }
}

}  // namespace resip
