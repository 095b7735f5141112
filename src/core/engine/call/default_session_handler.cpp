#include "engine/call/default_session_handler.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/icall_media.h"
#include "resip/dum/server_subscription.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "sip_manager/session.h"

namespace mdl {

DefaultSessionHandler::DefaultSessionHandler(std::unique_ptr<ICallMedia> media) : media_(std::move(media)) {}

DefaultSessionHandler::~DefaultSessionHandler() {
  connections_.clear();
  media_.reset();
}

void DefaultSessionHandler::ConnectSessionSignals() {
  const boost::shared_ptr<Session> session = media_ ? media_->GetSession() : nullptr;
  if (!session) return;
  Session& s = *session;
  auto& c = connections_;
  c.push_back(s.SigTerminated.Connect([this](TerminatedReason reason, const resip::SipMessage* message) {
    // A slot may delete this handler: the signal outlives the emission
    // (Signal keeps its slots alive), and nothing else is touched after it.
    terminated_(reason, message);
  }));
  c.push_back(s.SigOffer.Connect([this](const resip::SipMessage&, const resip::SdpContents& offer) {
    if (!media_) return;
    try {
      media_->OnRemoteOffer(offer);
    }
    MDL_CATCH_ALL
  }));
  c.push_back(s.SigOfferRequired.Connect([this](const resip::SipMessage&) {
    if (!media_) return;
    try {
      media_->ProvideLocalOffer();
    }
    MDL_CATCH_ALL
  }));
  // A dialog kept aside is nobody's to transfer or take over.
  c.push_back(s.SigRefer.Connect([](resip::ServerSubscriptionHandle sub, const resip::SipMessage&) {
    BLOG_INFO(brisol::log_channel::localcallchannel) << L"DefaultSessionHandler: REFER refused (486)";
    if (sub.isValid()) sub->send(sub->reject(486));
  }));
  c.push_back(s.SigReplaced.Connect([](boost::shared_ptr<Session> other, const resip::SipMessage&, bool) {
    BLOG_INFO(brisol::log_channel::localcallchannel) << L"DefaultSessionHandler: a taking-over INVITE refused (603)";
    if (other) other->Reject(603);
  }));
}

DefaultSessionHandler::TerminatedSignal::Connection DefaultSessionHandler::ConnectOnTerminated(
    const TerminatedSignal::Slot& slot) {
  return terminated_.Connect(slot);
}

void DefaultSessionHandler::End() {
  if (!media_) return;
  media_->ReleaseMedia();
  media_->End();
}

bool DefaultSessionHandler::HasCallId(const std::wstring& callId) const {
  if (!media_ || callId.empty()) return false;
  return callId == media_->GetCallId() || callId == media_->GetCTICallId();
}

std::unique_ptr<ICallMedia> DefaultSessionHandler::ReleaseSdpChannel() {
  // The dialog is its owner's again from now on: no second answer to it.
  connections_.clear();
  return std::move(media_);
}

}  // namespace mdl
