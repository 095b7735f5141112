#include "resip/dum/server_subscription.h"

#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_tag.h>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"

namespace resip {

void ServerSubscriptionHandler::onReadyToSend(ServerSubscriptionHandle, SipMessage&) {}

namespace {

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

}  // namespace

ServerSubscription::ServerSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet,
                                       std::unique_ptr<dum::SavedEvent> request, const Data& event,
                                       const Data& eventHeader)
    : BaseUsage(dum, dialogSet), request_(std::move(request)), event_(event), eventHeader_(eventHeader) {}

SharedPtr<SipMessage> ServerSubscription::accept(int statusCode) { return dum::MakeResponse(statusCode); }

SharedPtr<SipMessage> ServerSubscription::reject(int statusCode) { return dum::MakeResponse(statusCode); }

void ServerSubscription::send(SharedPtr<SipMessage> response) {
  if (answered_) return;
  answered_ = true;
  dum::Respond(mDialogSet.handle(), *request_, *response);
  if (response->header(h_StatusLine).responseCode() >= 300) {
    const ServerSubscriptionHandle self = getHandle();
    if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) h->onTerminated(self);
    if (self.isValid()) destroy();
  }
}

void ServerSubscription::notify(const char* state, const Contents* contents) {
  SipMessage message;
  message.header(h_RequestLine) = RequestLine(NOTIFY, Uri());
  if (contents) message.setContents(contents);
  message.header(h_SubscriptionState).value() = Data(state);
  if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) {
    h->onReadyToSend(getHandle(), message);
  }
  dum::TagList tags(message, {Headers::To, Headers::From, Headers::Contact, Headers::SubscriptionState});
  const std::string substate = Data::from(message.header(h_SubscriptionState)).str();
  nua_notify(mDialogSet.handle(), SIPTAG_EVENT_STR(eventHeader_.c_str()), SIPTAG_SUBSCRIPTION_STATE_STR(substate.c_str()),
             TAG_NEXT(tags.get()));
}

void ServerSubscription::update(const Contents* contents) { notify("active", contents); }

void ServerSubscription::end(TerminateReason reason, const Contents* contents) {
  notify((std::string("terminated;reason=") + ReasonText(reason)).c_str(), contents);
  const ServerSubscriptionHandle self = getHandle();
  if (ServerSubscriptionHandler* h = mDum.manager().serverSubscriptionHandler(event_)) h->onTerminated(self);
  if (self.isValid()) destroy();
}

void ServerSubscription::dispatch(const sofia::Event&) {}

}  // namespace resip
