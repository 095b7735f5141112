/*
 * Starts subscriptions by SIP SUBSCRIBE and hands what later happens in their dialogs to the
 * matching Subscription object. Subscribe creates that object, gives it any body and sends the
 * request with a dialog set tied to it. The stack's callbacks bring back only a handle, from which
 * SubscriptionOf finds the object again. Pending and active updates must match the handle the
 * subscription holds, while the other callbacks that are passed on store their handle in it first.
 */
#include "engine/subscription/subscription_uac.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/subscription.h"
#include "engine/subscription/subscription_client_app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/name_addr.h"
#include "resip/sip_message.h"

#define UAC_LOG(level) BLOG_##level(brisol::log_channel::subscription)

namespace mdl {

namespace {

// The subscription of the callback's dialog set, held for the callback.
boost::shared_ptr<Subscription> SubscriptionOf(resip::ClientSubscriptionHandle h) {
  // A handle can outlive the usage it names, so it is checked before it is followed. Each failed
  // step yields null, which the callers must test.
  if (!h.isValid()) return {};
  const resip::AppDialogSetHandle set = h->getAppDialogSet();
  if (!set.isValid()) return {};
  // A dialog set of another type gives null here, and its callback is then treated as having no
  // subscription.
  const auto* own = dynamic_cast<const SubscriptionClientAppDialogSet*>(set.get());
  return own ? own->GetSubscription() : boost::shared_ptr<Subscription>();
}

std::wstring UriOf(const Subscription& s) { return brisol::Utf8ToWide(resip::Data::from(s.GetResourceUri()).str()); }

}  // namespace

// Both `dum` and `timers` are kept by reference and must outlive this object.
SubscriptionUac::SubscriptionUac(const std::wstring& eventPackage, resip::DialogUsageManager& dum, ITimerSource& timers)
    : dum_(dum), eventPackage_(eventPackage), timers_(timers) {}

SubscriptionUac::SubscriptionUac(const std::wstring& eventPackage, resip::DialogUsageManager& dum)
    : SubscriptionUac(eventPackage, dum, GlibTimerSource()) {}

SubscriptionUac::~SubscriptionUac() = default;

// Subscribe calls this virtual for each new subscription, so a derived package can supply its own
// Subscription type.
boost::shared_ptr<Subscription> SubscriptionUac::CreateSubscription(const resip::Uri& resourceUri,
                                                                    const resip::SharedPtr<resip::UserProfile>& profile) {
  return boost::make_shared<Subscription>(*this, resourceUri, profile, timers_);
}

void SubscriptionUac::AdornSubscribe(resip::SipMessage&) {}

boost::shared_ptr<ISubscription> SubscriptionUac::Subscribe(const resip::Uri& resourceUri,
                                                            const resip::SharedPtr<resip::UserProfile>& profile,
                                                            const resip::Contents* body) {
  const boost::shared_ptr<Subscription> subscription = CreateSubscription(resourceUri, profile);
  // The body must be stored before SendSubscribe, which reads it back from the subscription.
  if (body) subscription->SetContents(body);
  SendSubscribe(subscription, profile);
  return subscription;
}

void SubscriptionUac::SendSubscribe(const boost::shared_ptr<Subscription>& subscription,
                                    const resip::SharedPtr<resip::UserProfile>& profile) {
  // The dialog set links later callbacks to the subscription. Its ownership moves to the dialog
  // usage manager below, so `set` is empty after makeSubscription.
  auto set = std::make_unique<SubscriptionClientAppDialogSet>(dum_, subscription);
  const resip::Data event(brisol::WideToUtf8(eventPackage_));
  const resip::NameAddr target(subscription->GetResourceUri());
  const resip::SharedPtr<resip::SipMessage> request = dum_.makeSubscription(target, profile, event, std::move(set));
  request->setContents(subscription->GetContents());
  // Runs after the contents are set and before the send, so an override sees the request with its
  // body and can still change it.
  AdornSubscribe(*request);
  dum_.send(request);
}

void SubscriptionUac::onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  // For a first NOTIFY the stack calls onNewSubscription beforehand, which stores the handle
  // compared here. If dialog 2 has since replaced dialog 1, a late NOTIFY on 1 still finds the
  // subscription but fails the comparison and gets 481.
  if (s && s->GetSubsriptionHandle() == h) {
    s->onUpdatePending(h, notify, outOfOrder);
    return;
  }
  UAC_LOG(INFO) << L"Rejecting notify";
  h->rejectUpdate(481);
}

void SubscriptionUac::onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (s && s->GetSubsriptionHandle() == h) {
    // This line is written for every NOTIFY taken, so it uses the rate-limited log macro; a storm
    // then leaves only part of its lines.
    BLOG_INFO_PER_MESSAGE(brisol::log_channel::subscription)
        << L"SubscriptionUac::onUpdateActive, resourceUri_=" << UriOf(*s);
    s->onUpdateActive(h, notify, outOfOrder);
    return;
  }
  UAC_LOG(INFO) << L"Got a notify for client handle that is not mine.";
  h->rejectUpdate(481);
}

// Subscription states other than active and pending are answered 400 and never reach the
// subscription.
void SubscriptionUac::onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) {
  h->rejectUpdate(400);
}

int SubscriptionUac::onRequestRetry(resip::ClientSubscriptionHandle h, int retrySeconds,
                                    const resip::SipMessage& response) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  // A negative result tells the stack not to retry; zero means at once and a positive value is a
  // wait in seconds.
  if (!s) return -1;
  s->SetSubsriptionHandle(h);
  return s->onRequestRetry(h, retrySeconds, response);
}

// A refused SUBSCRIBE can end here before any NOTIFY came, so the handle is stored now. `msg` may
// be null when no message caused the end.
void SubscriptionUac::onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (!s) return;
  s->SetSubsriptionHandle(h);
  s->onTerminated(h, msg);
}

void SubscriptionUac::onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  UAC_LOG(DEBUG) << L"appDialogSet->GetSubscription(): " << (s ? L"set" : L"none");
  if (!s) return;
  UAC_LOG(INFO) << L"SubscriptionUac::onNewSubscription, resourceUri_=" << UriOf(*s);
  // A second dialog is only logged: the new handle replaces the old one below, and updates on the
  // old dialog no longer match.
  if (s->IsHandleValid() && s->GetSubsriptionHandle() != h) {
    UAC_LOG(WARNING) << L"We got a new subscription event when we already have a client handle: "
                     << L", for resourceUri_ = " << UriOf(*s);
  }
  s->SetSubsriptionHandle(h);
  s->onNewSubscription(h, notify);
}

// `msg` is the outgoing request and is not const, so the subscription can still alter it.
void SubscriptionUac::onReadyToSend(resip::ClientSubscriptionHandle h, resip::SipMessage& msg) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (!s) return;
  UAC_LOG(DEBUG) << L"SubscriptionUac::onReadyToSend, resourceUri_=" << UriOf(*s);
  s->SetSubsriptionHandle(h);
  s->onReadyToSend(h, msg);
}

void SubscriptionUac::onNotifyNotReceived(resip::ClientSubscriptionHandle h) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (!s) return;
  UAC_LOG(INFO) << L"SubscriptionUac::onNotifyNotReceived, resourceUri_=" << UriOf(*s);
  s->SetSubsriptionHandle(h);
  s->onNotifyNotReceived(h);
}

// Nothing is sent from here; the subscription is told and the reaction is left to it.
void SubscriptionUac::onFlowTerminated(resip::ClientSubscriptionHandle h) {
  UAC_LOG(INFO) << L"SubscriptionUac::onFlowTerminated, Detected flow terminated. Assuming re-subscribe is initiated elsewhere";
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (!s) return;
  UAC_LOG(INFO) << L"SubscriptionUac::onFlowTerminated, resourceUri_=" << UriOf(*s);
  s->SetSubsriptionHandle(h);
  s->onFlowTerminated(h);
}

void SubscriptionUac::onUnsubscribeAccepted(resip::ClientSubscriptionHandle h, const resip::SipMessage& response) {
  const boost::shared_ptr<Subscription> s = SubscriptionOf(h);
  if (!s) return;
  s->SetSubsriptionHandle(h);
  s->onUnsubscribeAccepted(h, response);
}

}  // namespace mdl
