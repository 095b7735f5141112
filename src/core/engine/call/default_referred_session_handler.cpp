/*
 * Handles a session that came from a REFER: it connects to the session's signals on a timer tick
 * after construction and reports progress to the referring side through the subscription.
 */
#include "engine/call/default_referred_session_handler.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/icall_media.h"
#include "resip/dum/server_subscription.h"
#include "resip/helper.h"
#include "resip/sip_frag.h"

namespace mdl {

DefaultReferredSessionHandler::DefaultReferredSessionHandler(std::unique_ptr<ICallMedia> media,
                                                             resip::ServerSubscriptionHandle subscription,
                                                             ITimerSource& timers)
    : DefaultSessionHandler(std::move(media)), subscription_(subscription) {
  // The 0 ms timer puts the connecting off until the constructor has returned. The callback uses
  // this object, so the timer must not outlive it.
  connect_ = timers.StartOneShot(0, [this] {
    try {
      ConnectSessionSignals();
    }
    MDL_CATCH_ALL
  });
}

// The pending connection goes first: a handler deleted before the tick
// never connects.
DefaultReferredSessionHandler::~DefaultReferredSessionHandler() { connect_.reset(); }

bool DefaultReferredSessionHandler::NotifyReferProgress(int code) {
  // False tells the caller that no report was sent because the subscription is gone.
  if (!subscription_.isValid()) return false;
  resip::SipFrag progress;
  progress.message().header(resip::h_StatusLine) = resip::StatusLine(code, resip::Helper::getResponseCodeReason(code));
  // A provisional code keeps the subscription open, a final one closes it: 180 is an update, 200
  // or 486 ends it.
  if (code < 200) {
    subscription_->update(&progress);
  } else {
    subscription_->end(resip::ServerSubscription::NoResource, &progress);
  }
  return true;
}

}  // namespace mdl
