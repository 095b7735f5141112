// A REFER the far end sent: the call becomes a call to the Refer-To target,
// the referrer's dialog kept aside until that call is answered, or taken
// back when it fails; and the dialog a Join took the call over from.
#include "engine/call/local_call_channel.h"

#include <stdexcept>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/call_events.h"
#include "engine/call/default_join_session_handler.h"
#include "engine/call/default_referred_session_handler.h"
#include "engine/call/imusic_on_hold_leg.h"
#include "resip/base_exception.h"
#include "resip/dum/server_subscription.h"
#include "resip/name_addr.h"
#include "resip/sip_message.h"

namespace mdl {

#define MDL_REFER_LOG(level) level(brisol::log_channel::localcallchannel, GetCallIdText()) << LogPrefix()

void LocalCallChannel::OnRefer(resip::ServerSubscriptionHandle subscription, const resip::SipMessage& refer) {
  if (receivedRefer_) RefuseRefer(486);
  receivedRefer_ = std::make_unique<resip::SipMessage>(refer);
  referSubscription_ = subscription;
  Post(EvOnRefer());
  // No state took it (the call is not talking or on hold: being set up,
  // transferring, ending): refused, never left unanswered.
  if (receivedRefer_) RefuseRefer(486);
}

void LocalCallChannel::RefuseRefer(int code) {
  MDL_REFER_LOG(BLOG_INFO_UC) << L"LocalCallChannel: REFER refused with " << code;
  const resip::ServerSubscriptionHandle subscription = referSubscription_;
  receivedRefer_.reset();
  referSubscription_ = resip::ServerSubscriptionHandle();
  try {
    if (subscription.isValid()) subscription->send(subscription->reject(code));
  }
  MDL_CATCH_ALL
}

bool LocalCallChannel::AcceptRefer() {
  if (!receivedRefer_) return false;
  resip::NameAddr target;
  try {
    if (!receivedRefer_->exists(resip::h_ReferTo)) {
      RefuseRefer(400);
      return false;
    }
    target = receivedRefer_->header(resip::h_ReferTo);
  } catch (const resip::BaseException& e) {
    MDL_REFER_LOG(BLOG_WARNING_UC) << L"LocalCallChannel::AcceptRefer, unreadable Refer-To: " << e.what();
    RefuseRefer(400);
    return false;
  }
  std::unique_ptr<ICallMedia> referred;
  try {
    referred = media_->MakeReferredCall(target);
  } catch (const std::exception& e) {
    MDL_REFER_LOG(BLOG_ERROR_UC) << L"LocalCallChannel::AcceptRefer, no call to the target: " << e.what();
  }
  if (!referred) {
    RefuseRefer(503);
    return false;
  }
  const std::unique_ptr<resip::SipMessage> refer = std::move(receivedRefer_);
  const resip::ServerSubscriptionHandle subscription = referSubscription_;
  referSubscription_ = resip::ServerSubscriptionHandle();
  if (subscription.isValid()) subscription->send(subscription->accept(202));

  // The referrer's dialog stays, silent, until the new call settles.
  try {
    media_->ChangeDirection(Inactive);
  }
  MDL_CATCH_ALL
  if (referredHandler_) RetireHandler(std::move(referredHandler_));
  referredHandler_ = std::make_unique<DefaultReferredSessionHandler>(std::move(media_), subscription, timerSource_);
  DefaultSessionHandler* kept = referredHandler_.get();
  referredTerminated_ = kept->ConnectOnTerminated([this, kept](TerminatedReason, const resip::SipMessage*) {
    // The referrer hung up: nothing to go back to any more.
    if (referredHandler_.get() == kept) RetireHandler(std::move(referredHandler_));
  });
  media_ = std::move(referred);
  // The new leg keeps the microphone as the user has it.
  try {
    ApplyMute();
  }
  MDL_CATCH_ALL
  bool sent = false;
  try {
    sent = media_->InviteFromRefer(*refer, subscription);
  }
  MDL_CATCH_ALL
  AttachSdpChannel();
  MDL_REFER_LOG(BLOG_INFO_UC) << L"LocalCallChannel::AcceptRefer, calling "
                           << brisol::Utf8ToWide(resip::Data::from(target.uri()).str());
  // Nothing went out: the new call fails, and the call goes back.
  if (!sent) StartTimer(0, [this] { Post(EvOnFinalFailure()); });
  return true;
}

void LocalCallChannel::RestoreReferredSession() {
  if (!referredHandler_) return;
  std::unique_ptr<ICallMedia> old = referredHandler_->ReleaseSdpChannel();
  RetireHandler(std::move(referredHandler_));
  if (!old) return;
  MDL_REFER_LOG(BLOG_INFO_UC) << L"LocalCallChannel: the referred call failed; back to the referring call";
  // The failed leg goes on the next tick: its session may be the one
  // reporting the failure.
  auto failed = std::make_shared<std::unique_ptr<ICallMedia>>(std::move(media_));
  media_ = std::move(old);
  StartTimer(0, [failed] { failed->reset(); });
  try {
    ApplyMute();
  }
  MDL_CATCH_ALL
  try {
    media_->ChangeDirection(SendRecv);
  }
  MDL_CATCH_ALL
  AttachSdpChannel();
}

void LocalCallChannel::DropReferredSession() {
  if (referredHandler_) RetireHandler(std::move(referredHandler_));
}

void LocalCallChannel::RetireHandler(std::unique_ptr<DefaultSessionHandler> handler) {
  if (!handler) return;
  retiredHandlers_.push_back(std::move(handler));
  StartTimer(0, [this] { retiredHandlers_.clear(); });
}

void LocalCallChannel::KeepJoinedSession(std::unique_ptr<ICallMedia> joined) {
  try {
    joined->ChangeDirection(Inactive);
  }
  MDL_CATCH_ALL
  if (joinHandler_) RetireHandler(std::move(joinHandler_));
  joinHandler_ = std::make_unique<DefaultJoinSessionHandler>(std::move(joined));
  DefaultSessionHandler* kept = joinHandler_.get();
  joinTerminated_ = kept->ConnectOnTerminated([this, kept](TerminatedReason, const resip::SipMessage*) {
    if (joinHandler_.get() == kept) RetireHandler(std::move(joinHandler_));
  });
}

void LocalCallChannel::ReportReplacedToReferrer() {
  if (!referredHandler_) return;
  // The call the referrer asked for has taken this one over.
  if (!referredHandler_->NotifyReferProgress(200)) referredHandler_->End();
}

bool LocalCallChannel::HandlersHaveCallId(const std::wstring& callId) const {
  return (mohSession_ && mohSession_->HasCallId(callId)) ||
         (referredHandler_ && referredHandler_->HasCallId(callId)) ||
         (joinHandler_ && joinHandler_->HasCallId(callId));
}

}  // namespace mdl
