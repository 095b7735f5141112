#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "resip/dum/client_subscription.h"
#include "resip/shared_ptr.h"

namespace resip {
class Contents;
class DialogUsageManager;
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class ISubscription;
class ITimerSource;
class Subscription;

// The client-subscription handler of one event package and the maker of its
// SUBSCRIBEs. Each callback goes to the subscription of its dialog set; a
// NOTIFY for a dialog whose subscription is gone (or is no longer its
// current dialog) is refused with 481, so the server ends that dialog.
// Package factories derive from it. GUI thread.
class SubscriptionUac : public resip::ClientSubscriptionHandler, private boost::noncopyable {
 public:
  // `timers` runs the subscriptions' stop timers.
  SubscriptionUac(const std::wstring& eventPackage, resip::DialogUsageManager& dum, ITimerSource& timers);
  SubscriptionUac(const std::wstring& eventPackage, resip::DialogUsageManager& dum);
  ~SubscriptionUac() override;

  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  int onRequestRetry(resip::ClientSubscriptionHandle h, int retrySeconds, const resip::SipMessage& response) override;
  void onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) override;
  void onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify) override;
  void onReadyToSend(resip::ClientSubscriptionHandle h, resip::SipMessage& msg) override;
  void onNotifyNotReceived(resip::ClientSubscriptionHandle h) override;
  void onFlowTerminated(resip::ClientSubscriptionHandle h) override;
  void onUnsubscribeAccepted(resip::ClientSubscriptionHandle h, const resip::SipMessage& response) override;

  // A new subscription to `resourceUri`, its first SUBSCRIBE sent (with a
  // copy of `body` when given, on every SUBSCRIBE of the dialog).
  boost::shared_ptr<ISubscription> Subscribe(const resip::Uri& resourceUri,
                                             const resip::SharedPtr<resip::UserProfile>& profile,
                                             const resip::Contents* body = nullptr);

  const std::wstring& GetEventPackage() const { return eventPackage_; }
  ITimerSource& GetTimers() const { return timers_; }

 protected:
  virtual boost::shared_ptr<Subscription> CreateSubscription(const resip::Uri& resourceUri,
                                                             const resip::SharedPtr<resip::UserProfile>& profile);
  // The package's own headers on a new SUBSCRIBE.
  virtual void AdornSubscribe(resip::SipMessage& subscribe);

  resip::DialogUsageManager& dum_;

 private:
  void SendSubscribe(const boost::shared_ptr<Subscription>& subscription,
                     const resip::SharedPtr<resip::UserProfile>& profile);

  const std::wstring eventPackage_;
  ITimerSource& timers_;
};

}  // namespace mdl
