#include "engine/subscription/subscription.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "resip/contents.h"
#include "resip/dum/client_subscription.h"
#include "resip/parse_exception.h"
#include "resip/sip_message.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

#define SUB_LOG(level) BLOG_##level(brisol::log_channel::subscription)

Subscription::Subscription(SubscriptionUac& uac, const resip::Uri& resourceUri,
                           const resip::SharedPtr<resip::UserProfile>& profile, ITimerSource& timers)
    : uac_(uac), timers_(timers), profile_(profile), resourceUri_(resourceUri) {
  SUB_LOG(INFO) << L"Subscription::Subscription, resourceUri=" << UriText();
}

Subscription::~Subscription() {
  SUB_LOG(INFO) << L"Subscription::~Subscription, resourceUri=" << UriText();
  // sofia answers the NOTIFYs of a dialog it knows and refreshes it on its
  // own: left to it, a dialog nobody owns would live on for good. Its end is
  // reported to the handler, which finds no subscription any more.
  if (client_.isValid()) client_->end(true);
}

std::wstring Subscription::UriText() const { return brisol::Utf8ToWide(resip::Data::from(resourceUri_).str()); }

void Subscription::SetContents(const resip::Contents* contents) {
  contents_ = contents ? contents->clone() : nullptr;
}

void Subscription::Stop() {
  SUB_LOG(INFO) << L"Subscription::Stop, resourceUri=" << UriText();
  if (stopping_ || stopped_flag_) {
    forceEnd_.reset();
    forceEnd_ = timers_.StartOneShot(0, [this] { FireOnStopped(); });
    return;
  }
  stopping_ = true;
  refreshPending_ = false;
  if (client_.isValid()) {
    forceEnd_ = timers_.StartOneShot(kStopGuardMs, [this] { ForceUsageEnd(); });
    client_->end();
  } else {
    forceEnd_ = timers_.StartOneShot(0, [this] { FireOnStopped(); });
  }
}

void Subscription::ForceStop() {
  SUB_LOG(INFO) << L"Subscription::ForceStop, resourceUri=" << UriText();
  // Set first: ending the dialog at once reports its end right away, which
  // must not come back as a termination.
  stopped_flag_ = true;
  refreshPending_ = false;
  if (client_.isValid()) client_->end(true);
}

void Subscription::ForceUsageEnd() {
  SUB_LOG(INFO) << L"Subscription::ForceUsageEnd, resourceUri_=" << UriText();
  if (client_.isValid()) {
    const bool wasStopped = stopped_flag_;
    stopped_flag_ = true;  // the end reported now is this stop's, told below
    client_->end(true);
    stopped_flag_ = wasStopped;
  }
  FireOnStopped();
}

void Subscription::FireOnStopped() {
  SUB_LOG(INFO) << L"Subscription::FireOnStopped, resourceUri_=" << UriText();
  stopping_ = false;
  stopped_flag_ = true;
  forceEnd_.reset();
  stopped_(*this);
}

bool Subscription::RequestRefresh() {
  if (stopping_ || stopped_flag_) {
    SUB_LOG(INFO) << L"Wont RequestRefresh: already stopped";
    return false;
  }
  if (refreshPending_) {
    SUB_LOG(INFO) << L"Wont RequestRefresh: waiting for a refresh alread";
    return false;
  }
  if (!client_.isValid()) {
    SUB_LOG(INFO) << L"Wont RequestRefresh: no valid client_";
    return false;
  }
  SUB_LOG(INFO) << L"Subscription::RequestRefresh, resourceUri=" << UriText();
  refreshPending_ = true;
  client_->requestRefresh(0);
  return true;
}

int Subscription::RejectCodeOfCurrentException() {
  try {
    throw;
  } catch (const UnknownMediaTypeException&) {
    return 415;
  } catch (const XMLSAX::ParseException&) {
    return 400;
  } catch (const XMLSAX::InternalException&) {
    return 500;
  } catch (const resip::ParseException&) {
    return 400;
  } catch (const std::exception& e) {
    SUB_LOG(ERROR) << L"exception : " << brisol::Widen(e.what());
    return 500;
  } catch (...) {
    return 500;
  }
}

void Subscription::onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool) {
  const resip::Contents* body = notify.getContents();
  retryBackOff_.Reset();
  BLOG_INFO_PER_MESSAGE(brisol::log_channel::subscription) << L"Subscription::onUpdateActive, resourceUri_=" << UriText();
  int code = 200;
  try {
    refreshPending_ = false;
    if (!stopping_) updated_(body);
  } catch (...) {
    code = RejectCodeOfCurrentException();
  }
  if (!h.isValid()) return;
  if (code == 200) {
    h->acceptUpdate(200);
  } else {
    h->rejectUpdate(code);
  }
}

void Subscription::onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) {
  BLOG_INFO_PER_MESSAGE(brisol::log_channel::subscription) << L"Subscription::onUpdatePending, resourceUri=" << UriText();
  retryBackOff_.Reset();
  refreshPending_ = false;
  if (h.isValid()) h->acceptUpdate(200);
}

void Subscription::onNewSubscription(resip::ClientSubscriptionHandle, const resip::SipMessage&) {
  SUB_LOG(INFO) << L"Subscription::onNewSubscription, resourceUri_=" << UriText();
  if (stopping_) {
    SUB_LOG(INFO) << L"Subscription::onNewSubscription. Already stopping. Force this usage to end";
    forceEnd_.reset();
    forceEnd_ = timers_.StartOneShot(0, [this] { ForceUsageEnd(); });
  }
}

void Subscription::Ended(long code, const std::wstring& reason) {
  if (stopped_flag_) {
    SUB_LOG(INFO) << L"Subscription::onTerminated. Already stopped. Ignore.";
    return;
  }
  if (stopping_) {
    SUB_LOG(INFO) << L"Subscription::onTerminated. Was stopping, so FireOnStopped";
    FireOnStopped();
    return;
  }
  terminated_(code, reason);
}

void Subscription::onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage* msg) {
  SUB_LOG(INFO) << L"Subscription::onTerminated, resourceUri_=" << UriText();
  std::wstring reason;
  long code = 0;
  if (msg) {
    if (msg->exists(resip::h_SubscriptionState) && msg->header(resip::h_SubscriptionState).exists(resip::p_reason)) {
      reason = brisol::Utf8ToWide(msg->header(resip::h_SubscriptionState).param(resip::p_reason).str());
    }
    if (msg->isResponse()) code = msg->header(resip::h_StatusLine).responseCode();
  }
  Ended(code, reason);
}

void Subscription::onNotifyNotReceived(resip::ClientSubscriptionHandle) {
  SUB_LOG(INFO) << L"Subscription::onNotifyNotReceived, resourceUri_=" << UriText();
  Ended(0, std::wstring());
}

void Subscription::onUnsubscribeAccepted(resip::ClientSubscriptionHandle, const resip::SipMessage&) {
  if (!stopping_) return;
  SUB_LOG(INFO) << L"Subscription::onUnsubscribeAccepted, resourceUri_=" << UriText()
                << L": the terminating NOTIFY is waited for " << kFinalNotifyWaitMs << L" ms";
  forceEnd_.reset();
  forceEnd_ = timers_.StartOneShot(kFinalNotifyWaitMs, [this] { ForceUsageEnd(); });
}

void Subscription::onFlowTerminated(resip::ClientSubscriptionHandle) {
  SUB_LOG(INFO) << L"Subscription::onFlowTerminated, resourceUri_=" << UriText();
  if (stopped_flag_) return;
  if (stopping_) {
    // No answer to the un-SUBSCRIBE can come over a connection that is gone.
    ForceUsageEnd();
    return;
  }
  // The notifier's end of the dialog went with the connection; a refresh
  // sent now would open a new one for a dialog the server may have dropped.
  Ended(0, kFlowTerminatedReason);
  if (!stopped_flag_ && client_.isValid()) {
    stopped_flag_ = true;  // the end reported now is the one told above
    client_->end(true);
  }
}

int Subscription::onRequestRetry(resip::ClientSubscriptionHandle, int retrySeconds, const resip::SipMessage& response) {
  SUB_LOG(INFO) << L"Subscription::onRequestRetry, resourceUri_=" << UriText();
  if (stopping_ || stopped_flag_) {
    SUB_LOG(INFO) << L"Subscription::onRequestRetry, Stopping or already stopped. Ask resp not to restart subscription.";
    return -1;
  }
  // The SIP layer asks about every failure. Only a server that names a time,
  // or one that is busy or slow for now, is asked again here; a refusal, or a
  // dialog the server does not know, goes to the usage's owner, which would
  // otherwise never hear of it while the same SUBSCRIBE went out every 10 s.
  const int code = response.isResponse() ? response.header(resip::h_StatusLine).responseCode() : 0;
  if (retrySeconds <= 0 && code != 408 && code != 503) {
    SUB_LOG(INFO) << L"Subscription::onRequestRetry, not retried after " << code;
    return -1;
  }
  // A server that stays busy is asked less and less often; its Retry-After
  // is the least it is left alone.
  unsigned delayMs = retryBackOff_.Next();
  if (retrySeconds > 0) {
    const unsigned asked = static_cast<unsigned>(std::min(retrySeconds, static_cast<int>(kLongestRetryAfterMs / 1000)));
    delayMs = std::max(delayMs, asked * 1000u);
  }
  const int seconds = static_cast<int>((delayMs + 999) / 1000);
  SUB_LOG(INFO) << L"Subscription::onRequestRetry, " << code << L": subscribing again in " << seconds << L" s";
  return seconds;
}

void Subscription::onReadyToSend(resip::ClientSubscriptionHandle, resip::SipMessage& msg) {
  SUB_LOG(INFO) << L"Subscription::onReadyToSend, resourceUri_=" << UriText();
  if (msg.isRequest() && msg.method() == resip::SUBSCRIBE) msg.setContents(contents_.get());
}

}  // namespace mdl
