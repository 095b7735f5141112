#include "resip/dum/invite_session.h"

#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/server_subscription.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/usage_use_exception.h"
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

InviteSession::InviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite,
                             State state)
    : BaseUsage(dum, dialogSet), invite_(invite), state_(state) {}

InviteSession::~InviteSession() = default;

InviteSessionHandler* InviteSession::handler() const { return mDum.manager().inviteSessionHandler; }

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

bool InviteSession::isConnected() const {
  return state_ == Connected || state_ == SentReinvite || state_ == ReceivedReinvite;
}
bool InviteSession::isEarly() const { return state_ == Calling || state_ == Offered || state_ == Cancelling; }
bool InviteSession::isAccepted() const { return state_ == Accepted || isConnected(); }

DialogId InviteSession::getId() const {
  const sip_to_t* local = nua_handle_local(mDialogSet.handle());
  const sip_to_t* remote = nua_handle_remote(mDialogSet.handle());
  const Data callId = invite_.exists(h_CallId) ? invite_.header(h_CallId).value() : Data();
  return DialogId(callId, Data(local && local->a_tag ? local->a_tag : ""),
                  Data(remote && remote->a_tag ? remote->a_tag : ""));
}

SipMessage InviteSession::requestSkeleton(MethodTypes method) const {
  SipMessage msg;
  const Uri target = invite_.exists(h_To) ? invite_.header(h_To).uri() : Uri();
  msg.header(h_RequestLine) = RequestLine(method, target);
  return msg;
}

SipMessage InviteSession::responseSkeleton(int code) { return *dum::MakeResponse(code); }

void InviteSession::decorate(SipMessage& msg) {
  if (InviteSessionHandler* h = handler()) h->onReadyToSend(getSessionHandle(), msg);
}

void InviteSession::rememberPeer(const SipMessage& msg) {
  if (msg.exists(h_Supporteds)) peerSupported_ = msg.header(h_Supporteds);
}

void InviteSession::provideOffer(const Contents& offer) { sendReinvite(&offer); }

void InviteSession::requestOffer() { sendReinvite(nullptr); }

void InviteSession::sendReinvite(const Contents* offer) {
  if (state_ != Connected) throw DialogUsage::Exception("an offer/answer exchange is open", __FILE__, __LINE__);
  SipMessage reinvite = requestSkeleton(INVITE);
  if (offer) reinvite.setContents(offer);
  decorate(reinvite);
  proposedSdp_ = offer ? std::unique_ptr<SdpContents>(dynamic_cast<SdpContents*>(offer->clone().release())) : nullptr;
  state_ = SentReinvite;
  dum::TagList tags(reinvite, {Headers::To, Headers::From, Headers::Contact});
  nua_invite(mDialogSet.handle(), TAG_NEXT(tags.get()));
}

void InviteSession::provideAnswer(const Contents& answer) {
  if (state_ != ReceivedReinvite) throw DialogUsage::Exception("no offer to answer", __FILE__, __LINE__);
  SipMessage ok = responseSkeleton(200);
  ok.setContents(&answer);
  decorate(ok);
  localSdp_.reset(dynamic_cast<SdpContents*>(answer.clone().release()));
  if (offeredSdp_) remoteSdp_ = std::move(offeredSdp_);
  state_ = Connected;
  dum::TagList tags(ok, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), 200, "OK", TAG_NEXT(tags.get()));
}

void InviteSession::reject(int statusCode, WarningCategory* warning) {
  if (state_ != ReceivedReinvite) throw DialogUsage::Exception("no offer to reject", __FILE__, __LINE__);
  SipMessage refusal = responseSkeleton(statusCode);
  if (warning) refusal.header(h_Warnings).push_back(*warning);
  decorate(refusal);
  offeredSdp_.reset();
  state_ = Connected;
  dum::TagList tags(refusal, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), statusCode, refusal.header(h_StatusLine).reason().c_str(), TAG_NEXT(tags.get()));
}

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
    case ReceivedReinvite: {
      state_ = Terminating;
      SipMessage bye = requestSkeleton(BYE);
      decorate(bye);
      dum::TagList tags(bye, {Headers::To, Headers::From, Headers::Contact});
      nua_bye(mDialogSet.handle(), TAG_NEXT(tags.get()));
      return;
    }
    default:
      return;
  }
}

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

void InviteSession::acceptNIT(int statusCode) {
  if (!pendingInfo_) return;
  SipMessage answer = responseSkeleton(statusCode);
  decorate(answer);
  dum::TagList tags(answer, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), statusCode, answer.header(h_StatusLine).reason().c_str(),
              NUTAG_WITH_SAVED(pendingInfo_->get()), TAG_NEXT(tags.get()));
  pendingInfo_.reset();
}

void InviteSession::refer(const NameAddr& target, bool referSub) {
  if (!isConnected()) throw UsageUseException("REFER needs a connected session", __FILE__, __LINE__);
  SipMessage request = requestSkeleton(REFER);
  request.header(h_ReferTo) = target;
  decorate(request);
  // The subscription exists from now on: its first NOTIFY may overtake the
  // REFER's answer.
  mDialogSet.addUsage(std::unique_ptr<BaseUsage>(new ClientSubscription(mDum, mDialogSet, request, "refer", this)));
  dum::TagList tags(request, {Headers::To, Headers::From, Headers::Contact});
  nua_refer(mDialogSet.handle(), TAG_IF(!referSub, SIPTAG_HEADER_STR("Refer-Sub: false")), TAG_NEXT(tags.get()));
}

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

void InviteSession::terminate(InviteSessionHandler::TerminatedReason reason, const SipMessage* related) {
  if (ended_) return;
  ended_ = true;
  state_ = Terminated;
  const InviteSessionHandle self = getSessionHandle();
  if (InviteSessionHandler* h = handler()) h->onTerminated(self, reason, related);
  if (!self.isValid()) return;
  // A REFER's subscription does not outlive its dialog.
  std::vector<ClientSubscriptionHandle> refers;
  for (const auto& usage : mDialogSet.usages()) {
    if (auto* sub = dynamic_cast<ClientSubscription*>(usage.get())) refers.push_back(sub->getHandle());
  }
  for (ClientSubscriptionHandle sub : refers) {
    if (sub.isValid()) sub->end(true);
  }
  if (self.isValid()) destroy();
}

void InviteSession::onAck(const SipMessage& ack) {
  if (state_ != Accepted) return;
  state_ = Connected;
  if (InviteSessionHandler* h = handler()) h->onConnected(getSessionHandle(), ack);
}

void InviteSession::dispatch(const sofia::Event& event) {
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
      if (state_ != Connected) {
        nua_respond(mDialogSet.handle(), SIP_491_REQUEST_PENDING, TAG_END());
        return;
      }
      state_ = ReceivedReinvite;
      offeredSdp_ = SdpOf(*reinvite);
      if (offeredSdp_) {
        h->onOffer(self, *reinvite, *offeredSdp_);
      } else {
        h->onOfferRequired(self, *reinvite);
      }
      return;
    }
    case nua_i_info: {
      pendingInfo_ = std::make_unique<dum::SavedEvent>(manager.nua());
      std::unique_ptr<SipMessage> info = dum::MessageOf(*pendingInfo_);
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
      if (IsFinal(event.status)) terminate(InviteSessionHandler::LocalBye, nullptr);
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
      if (callState == nua_callstate_terminated) terminate(InviteSessionHandler::Error, nullptr);
      return;
    }
    default:
      return;
  }
}

ClientInviteSession::ClientInviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite)
    : InviteSession(dum, dialogSet, invite, Calling) {
  proposedSdp_ = SdpOf(invite);
}

void ClientInviteSession::send() {
  decorate(invite_);
  proposedSdp_ = SdpOf(invite_);
  const std::string target = Data::from(invite_.header(h_RequestLine).uri()).str();
  dum::TagList tags(invite_, {Headers::To, Headers::From, Headers::Contact});
  nua_invite(mDialogSet.handle(), NUTAG_URL(target.c_str()), TAG_NEXT(tags.get()));
}

void ClientInviteSession::dispatch(const sofia::Event& event) {
  if (event.event == nua_r_invite) {
    onInviteResponse(event);
    return;
  }
  InviteSession::dispatch(event);
}

void ClientInviteSession::onInviteResponse(const sofia::Event& event) {
  if (event.status < 101) return;
  dum::Manager& manager = mDum.manager();
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  InviteSessionHandler* h = handler();
  const ClientInviteSessionHandle self = getHandle();
  if (state_ == Calling || state_ == Cancelling) notifyReferrer(response);
  if (!h) return;

  if (state_ == SentReinvite) {
    if (event.status < 200) return;
    if (event.status < 300) {
      state_ = Connected;
      std::unique_ptr<SdpContents> answer = SdpOf(response);
      if (answer) {
        remoteSdp_ = std::move(answer);
        localSdp_ = std::move(proposedSdp_);
        h->onAnswer(self, response, *remoteSdp_);
      }
    } else {
      state_ = Connected;
      proposedSdp_.reset();
      h->onOfferRejected(self, &response);
    }
    return;
  }

  if (state_ != Calling && state_ != Cancelling) return;
  rememberPeer(response);
  const bool dialogCreating = event.status > 100 && response.exists(h_To) && response.header(h_To).exists(p_tag);
  if (!announced_ && (dialogCreating || event.status < 300)) {
    announced_ = true;
    appDialog_ = mDialogSet.app().createAppDialog(response);
    h->onNewSession(self, SdpOf(response) ? InviteSessionHandler::Answer : InviteSessionHandler::None, response);
    if (!self.isValid()) return;
  }
  if (event.status < 200) {
    std::unique_ptr<SdpContents> early = SdpOf(response);
    if (early) {
      earlyMedia_ = early->clone();
      h->onEarlyMedia(self, response, *early);
    } else {
      h->onProvisional(self, response);
    }
    return;
  }
  if (event.status < 300) {
    std::unique_ptr<SdpContents> answer = SdpOf(response);
    if (answer) {
      remoteSdp_ = std::move(answer);
      localSdp_ = std::move(proposedSdp_);
    }
    if (state_ == Cancelling) {
      // The answer crossed our CANCEL: the call is up, so end it with a BYE.
      state_ = Connected;
      end();
      return;
    }
    state_ = Connected;
    if (remoteSdp_) h->onAnswer(self, response, *remoteSdp_);
    if (self.isValid()) h->onConnected(self, response);
    return;
  }
  if (event.status < 400 && state_ == Calling) h->onRedirected(self, response);
  if (!self.isValid()) return;
  if (state_ == Cancelling) {
    terminate(InviteSessionHandler::LocalCancel, &response);
    return;
  }
  h->onFailure(self, response);
  if (!self.isValid()) return;
  terminate(event.status == 408 ? InviteSessionHandler::Timeout : InviteSessionHandler::Rejected, &response);
}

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

void ServerInviteSession::respond(int code, const Contents* body) {
  SipMessage response = responseSkeleton(code);
  if (body) response.setContents(body);
  decorate(response);
  const StatusLine& status = response.header(h_StatusLine);
  dum::TagList tags(response, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), status.responseCode(), status.reason().c_str(), TAG_NEXT(tags.get()));
}

void ServerInviteSession::provisional(int code, bool earlyFlag) {
  if (state_ != Offered) return;
  respond(code, earlyFlag ? pendingBody_.get() : nullptr);
}

void ServerInviteSession::accept(int code) {
  if (state_ != Offered) return;
  respond(code, pendingBody_.get());
  if (pendingBody_) {
    if (offeredSdp_) {
      localSdp_.reset(dynamic_cast<SdpContents*>(pendingBody_->clone().release()));
      remoteSdp_ = std::move(offeredSdp_);
    }
    pendingBody_.reset();
  }
  state_ = Accepted;
}

void ServerInviteSession::reject(int statusCode, WarningCategory* warning) {
  if (state_ != Offered) {
    InviteSession::reject(statusCode, warning);
    return;
  }
  SipMessage refusal = responseSkeleton(statusCode);
  if (warning) refusal.header(h_Warnings).push_back(*warning);
  decorate(refusal);
  const StatusLine& status = refusal.header(h_StatusLine);
  dum::TagList tags(refusal, {Headers::To, Headers::From, Headers::Contact});
  nua_respond(mDialogSet.handle(), status.responseCode(), status.reason().c_str(), TAG_NEXT(tags.get()));
  terminate(InviteSessionHandler::Rejected, nullptr);
}

}  // namespace resip
