#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "engine/subscription/isubscription.h"
#include "engine/subscription/retry_back_off.h"
#include "resip/dum/handles.h"
#include "resip/uri.h"

namespace resip {
class SipMessage;
}  // namespace resip

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// One client SUBSCRIBE dialog of the dialog usage manager: answers each
// NOTIFY, turns bodies into the updated signal and the end of the dialog
// into the terminated signal, and stops politely (un-SUBSCRIBE; its answer,
// or kStopGuardMs without one, ends the stop). The client handler forwards
// the manager's callbacks here.
class Subscription : public ISubscription, private boost::noncopyable {
 public:
  // A stop the server never answers is finished after this long (the
  // exit's own bound on the whole sign-out is as long: a silent server
  // holds it that long, and no longer).
  static constexpr unsigned kStopGuardMs = 5000;
  // After a 2xx to the un-SUBSCRIBE the terminating NOTIFY, which comes
  // right behind it, is waited for this long; one that never comes (lost
  // on a connection that had gone) does not hold the stop (RFC 6665 lets
  // the subscriber take the subscription as ended).
  static constexpr unsigned kFinalNotifyWaitMs = 500;
  // The reason of the termination when the dialog's connection ended.
  static constexpr const wchar_t* kFlowTerminatedReason = L"flowterminated";
  // A SUBSCRIBE the server could not take for now (408, 503) is sent again
  // after these waits, doubling, never sooner than its Retry-After, until
  // a NOTIFY comes.
  static constexpr unsigned kFirstRetryMs = 10000;
  static constexpr unsigned kMaxRetryMs = 300000;
  // The most a server's Retry-After keeps the subscription away: a busy
  // server naming a day would otherwise leave the list or the lamps dead
  // for a day; past that the steps go on.
  static constexpr unsigned kLongestRetryAfterMs = 600000;

  Subscription(SubscriptionUac& uac, const resip::Uri& resourceUri,
               const resip::SharedPtr<resip::UserProfile>& profile, ITimerSource& timers);
  ~Subscription() override;

  void Stop() override;
  void ForceStop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) override { return updated_.Connect(slot); }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  bool RequestRefresh() override;
  bool IsRefreshPending() const override { return refreshPending_; }
  bool IsHandleValid() const override { return client_.isValid(); }
  const resip::Contents* GetContents() const override { return contents_.get(); }
  resip::SharedPtr<resip::UserProfile> GetUserProfile() const override { return profile_; }
  const resip::Uri& GetResourceUri() const override { return resourceUri_; }
  SubscriptionUac& GetSubscriptionUac() const override { return uac_; }

  void SetContents(const resip::Contents* contents) override;
  void SetSubsriptionHandle(resip::ClientSubscriptionHandle h) { client_ = h; }
  resip::ClientSubscriptionHandle GetSubsriptionHandle() const { return client_; }
  bool IsStopping() const { return stopping_; }
  bool IsStopped() const { return stopped_flag_; }

  // The manager's callbacks, through the client handler.
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder);
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder);
  int onRequestRetry(resip::ClientSubscriptionHandle h, int retrySeconds, const resip::SipMessage& response);
  void onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg);
  void onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify);
  void onReadyToSend(resip::ClientSubscriptionHandle h, resip::SipMessage& msg);
  void onNotifyNotReceived(resip::ClientSubscriptionHandle h);
  // The un-SUBSCRIBE got its 2xx: a stop ends by kFinalNotifyWaitMs.
  void onUnsubscribeAccepted(resip::ClientSubscriptionHandle h, const resip::SipMessage& response);
  // The connection the dialog lived on has ended: the dialog is over, as
  // for a NOTIFY that never came (terminated with code 0 and the reason
  // kFlowTerminatedReason), and its owner subscribes again over a new one.
  void onFlowTerminated(resip::ClientSubscriptionHandle h);

  // The answer to a NOTIFY whose reader threw the exception in flight.
  static int RejectCodeOfCurrentException();

 private:
  void Ended(long code, const std::wstring& reason);
  void FireOnStopped();
  void ForceUsageEnd();
  std::wstring UriText() const;

  SubscriptionUac& uac_;
  ITimerSource& timers_;
  resip::SharedPtr<resip::UserProfile> profile_;
  resip::ClientSubscriptionHandle client_;
  resip::Uri resourceUri_;
  UpdatedSignal updated_;
  bool refreshPending_ = false;
  TerminatedSignal terminated_;
  StoppedSignal stopped_;
  std::unique_ptr<resip::Contents> contents_;
  bool stopping_ = false;
  bool stopped_flag_ = false;
  std::unique_ptr<IOneShotTimer> forceEnd_;
  RetryBackOff retryBackOff_{kFirstRetryMs, kMaxRetryMs};
};

}  // namespace mdl
