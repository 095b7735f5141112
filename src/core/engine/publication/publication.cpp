#include "engine/publication/publication.h"

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "resip/contents.h"
#include "resip/dum/client_publication.h"
#include "resip/sip_message.h"

#define PUB_LOG(level) BLOG_##level(brisol::log_channel::presence)

namespace mdl {

Publication::Publication(PublishUac& owner, const resip::NameAddr& target,
                         const resip::SharedPtr<resip::UserProfile>& profile, const resip::Contents& body,
                         const std::wstring& eventType, int expires, const std::optional<resip::Token>& entityTag,
                         ITimerSource& timers)
    : timers_(timers),
      eventType_(eventType),
      target_(target),
      expires_(expires),
      body_(body.clone()),
      entityTag_(entityTag),
      profile_(profile),
      owner_(owner) {
  PUB_LOG(TRACE) << L"Publication::Publication, target_=" << TargetText();
}

Publication::~Publication() {
  PUB_LOG(TRACE) << L"Publication::~Publication, target_=" << TargetText();
  if (handle_.isValid() && !stopped_flag_) handle_->end(true);
}

std::wstring Publication::TargetText() const {
  return brisol::MaskCredentials(brisol::Utf8ToWide(resip::Data::from(target_.uri()).str()));
}

void Publication::Update(const resip::Contents& body) {
  if (stopping_ || stopped_flag_) {
    PUB_LOG(DEBUG) << L"Publication::RequestRefresh, target_=" << TargetText() << L". Isn't publishing! Ignoring.";
    return;
  }
  body_ = body.clone();
  if (handle_.isValid()) {
    updatePending_ = false;
    handle_->update(body_.get());
    return;
  }
  // Sent with the first answer; a publication in this one's place starts
  // with it.
  PUB_LOG(DEBUG) << L"Publication::RequestRefresh, target_=" << TargetText()
                 << L". Trying to update but no publication active. Kept for later.";
  updatePending_ = true;
}

void Publication::Stop() {
  PUB_LOG(TRACE) << L"Publication::Stop, target_=" << TargetText();
  if (stopping_) return;
  if (stopped_flag_) {
    // Stopped already (forced): the stop a caller waits for is over too.
    stopping_ = true;
    stopTimer_ = timers_.StartOneShot(0, [this] { FireOnStopped(); });
    return;
  }
  stopping_ = true;
  // The removal's answer completes the stop; a server (or a SIP layer)
  // that never gives one does not hold it up for longer than this.
  stopTimer_ = timers_.StartOneShot(kStopGuardMs, [this] { FireOnStopped(); });
  if (handle_.isValid()) {
    removalSent_ = true;
    handle_->end();
  } else {
    // The first PUBLISH is still out: its answer, once the server holds
    // the state, is followed by the removal.
    PUB_LOG(DEBUG) << L"Publication::Stop, target_=" << TargetText() << L". Waiting for the first answer.";
  }
}

void Publication::ForceStop() {
  PUB_LOG(TRACE) << L"Publication::ForceStop, target_=" << TargetText();
  stopped_flag_ = true;
  if (handle_.isValid()) handle_->end(true);
}

void Publication::FireOnStopped() {
  if (stopped_flag_ && !stopping_) return;
  PUB_LOG(TRACE) << L"Publication::FireOnStopped, target_=" << TargetText();
  stopping_ = false;
  stopped_flag_ = true;
  const std::unique_ptr<IOneShotTimer> timer = std::move(stopTimer_);
  stopped_(*this);
}

void Publication::OnSuccess(const resip::SipMessage& response) {
  if (response.exists(resip::h_SIPETag)) entityTag_ = response.header(resip::h_SIPETag);
  if (stopping_ || stopped_flag_) {
    // Stopped before the server took the state (or its stop given up on):
    // what the server holds now is removed all the same.
    if (!removalSent_ && handle_.isValid()) {
      removalSent_ = true;
      handle_->end();
    }
    return;
  }
  succeeded_();
  if (updatePending_ && handle_.isValid()) {
    updatePending_ = false;
    handle_->update(body_.get());
  }
}

void Publication::OnFailure(const resip::SipMessage& response) {
  const long code = response.isResponse() ? response.header(resip::h_StatusLine).responseCode() : 0;
  // The server no longer knows the entity the tag names: the next
  // publication starts a new one.
  if (code == 412) entityTag_.reset();
  if (stopping_) {
    FireOnStopped();
    return;
  }
  if (stopped_flag_) return;
  terminated_(code);
}

void Publication::OnRemove(const resip::SipMessage&) {
  entityTag_.reset();
  if (stopping_) {
    FireOnStopped();
    return;
  }
  if (stopped_flag_) return;
  terminated_(0);
}

int Publication::OnRequestRetry(int retrySeconds, const resip::SipMessage& response) {
  if (stopping_ || stopped_flag_) return -1;
  // A server that names when to come back is asked again then; any other
  // failure ends this publication, and the usage publishes again later,
  // less and less often while the server keeps refusing.
  const long code = response.isResponse() ? response.header(resip::h_StatusLine).responseCode() : 0;
  PUB_LOG(DEBUG) << L"Publication::OnRequestRetry, " << code << L", retry after " << retrySeconds;
  return retrySeconds > 0 ? retrySeconds : -1;
}

}  // namespace mdl
