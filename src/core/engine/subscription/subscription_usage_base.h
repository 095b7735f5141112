#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/inotification_centre.h"
#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/isubscription.h"
#include "engine/subscription/subscription_uac.h"
#include "resip/uri.h"

namespace mdl {

// The name of the notification a usage posts when the server lost or
// dropped its dialog (codes 0, 481, 504); its data is a
// std::map<std::string, boost::any> with "responseCode" (long), "reason"
// (std::wstring), "subscriptionAor" (std::string) and "subscription".
inline const wchar_t* const kSubscriptionServiceNodeRestartDetected = L"SUBSCRIPTION_SERVICENODE_RESTART_DETECTED";

// An active NOTIFY must come this long after a SUBSCRIBE (128 × T1).
inline constexpr unsigned kNoNotifyDeadlineMs = 64000;

// Whether the end of a subscription with `code` means the server lost it
// (rather than refused it).
inline bool IsServiceNodeRestart(long code) { return code == 0 || code == 481 || code == 504; }

// Every package usage over one ISubscription: passes bodies on, reports the
// end, refreshes when asked, watches that NOTIFYs come, restarts in a new
// dialog and stops politely. It never resubscribes after an end by itself:
// its owner decides. `I` is the package's interface. GUI thread.
template <class I>
class SubscriptionUsageBase : public I, private boost::noncopyable {
 public:
  typedef typename I::UpdatedSignal UpdatedSignal;
  typedef typename I::TerminatedSignal TerminatedSignal;

  // `subscription` has just sent its first SUBSCRIBE; its handler's timers
  // run the usage's.
  explicit SubscriptionUsageBase(const boost::shared_ptr<ISubscription>& subscription,
                                 const boost::shared_ptr<INotificationCentre>& centre)
      : centre_(centre), timers_(subscription->GetSubscriptionUac().GetTimers()) {
    holder_ = std::make_unique<Holder>(*this, subscription);
    ScheduleNoNotifyCheck();
  }

  ~SubscriptionUsageBase() override {
    noNotify_.reset();
    stopReport_.reset();
    refresh_.reset();
    holder_.reset();
  }

  void Stop() override {
    stopping_ = true;
    refresh_.reset();
    noNotify_.reset();
    if (holder_) {
      BLOG_INFO(brisol::log_channel::subscription) << L"SubscriptionUsageBase::Stop, Stopping subscription";
      holder_->subscription->Stop();
    } else {
      BLOG_INFO(brisol::log_channel::subscription)
          << L"SubscriptionUsageBase::Stop, Firing stop signal (no subsciption available)";
      stopReport_ = timers_.StartOneShot(0, [this] { FireOnStopped(); });
    }
  }

  void ForceStop() override {
    refresh_.reset();
    noNotify_.reset();
    if (holder_) {
      BLOG_INFO(brisol::log_channel::subscription) << L"SubscriptionUsageBase::ForceStop, Removing subscription.";
      holder_->subscription->ForceStop();
    }
  }

  IStoppable::StoppedSignal::Connection ConnectOnStopped(const IStoppable::StoppedSlot& slot) override {
    return stopped_.Connect(slot);
  }
  typename TerminatedSignal::Connection ConnectOnTerminated(const typename TerminatedSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  typename UpdatedSignal::Connection ConnectOnUpdated(const typename UpdatedSignal::Slot& slot) override {
    return updated_.Connect(slot);
  }

  void RequestRefresh(int delayMs) override {
    if (stopping_) return;
    BLOG_INFO(brisol::log_channel::subscription) << L"SubscriptionUsageBase::RequestRefresh, delay " << delayMs / 1000;
    refresh_.reset();
    refresh_ = timers_.StartOneShot(static_cast<unsigned>(delayMs < 0 ? 0 : delayMs), [this] { OnRefreshTimer(); });
  }

  void ScheduleNoNotifyCheck() override {
    BLOG_INFO(brisol::log_channel::subscription)
        << L"SubscriptionUsageBase::ScheduleNoNotifyCheck, resourceUri_=" << UriText() << L". Must have notify in "
        << kNoNotifyDeadlineMs << L" ms.";
    noNotify_.reset();
    noNotify_ = timers_.StartOneShot(kNoNotifyDeadlineMs, [this] { OnTerminated(0, L"nonotifycheck"); });
  }

  boost::shared_ptr<ISubscription> GetSubscription() const {
    return holder_ ? holder_->subscription : boost::shared_ptr<ISubscription>();
  }

 protected:
  virtual void OnTerminated(long code, const std::wstring& reason) {
    noNotify_.reset();
    if (IsServiceNodeRestart(code)) {
      ForceStop();
      const boost::shared_ptr<ISubscription> subscription = GetSubscription();
      std::map<std::string, boost::any> data;
      data["responseCode"] = code;
      data["reason"] = reason;
      data["subscriptionAor"] = subscription ? subscription->GetResourceUri().getAor().str() : std::string();
      data["subscription"] = subscription;
      centre_->Post(boost::make_shared<NotificationBase>(kSubscriptionServiceNodeRestartDetected, boost::any(data)));
    }
    BLOG_INFO(brisol::log_channel::subscription)
        << L"SubscriptionUsageBase::OnTerminated, responseCode=" << code << L", reason=" << reason;
    terminated_(code, reason);
  }

  virtual void OnUpdated(const resip::Contents* body) {
    noNotify_.reset();
    updated_(body);
  }

  virtual void FireOnStopped() {
    stopping_ = false;
    stopped_(*this);
  }

  virtual void Restart() {
    BLOG_INFO(brisol::log_channel::subscription)
        << L"SubscriptionUsageBase::OnRestart, Restarting subscription with resourceUri_=" << UriText();
    const boost::shared_ptr<ISubscription> old = GetSubscription();
    if (!old) return;
    const boost::shared_ptr<ISubscription> fresh =
        old->GetSubscriptionUac().Subscribe(old->GetResourceUri(), old->GetUserProfile(), old->GetContents());
    holder_ = std::make_unique<Holder>(*this, fresh);
    ScheduleNoNotifyCheck();
    old->ForceStop();
  }

  void OnRefreshTimer() {
    const boost::shared_ptr<ISubscription> subscription = GetSubscription();
    if (subscription && subscription->IsHandleValid()) {
      subscription->RequestRefresh();
      ScheduleNoNotifyCheck();
    } else {
      Restart();
    }
  }

 private:
  // The current subscription and the usage's connections to it: dropping
  // it shuts the old dialog's late signals out.
  struct Holder {
    Holder(SubscriptionUsageBase& usage, const boost::shared_ptr<ISubscription>& s)
        : terminated(s->ConnectOnTerminated(
              [&usage](long code, const std::wstring& reason) { usage.OnTerminated(code, reason); })),
          updated(s->ConnectOnUpdated([&usage](const resip::Contents* body) { usage.OnUpdated(body); })),
          stopped(s->ConnectOnStopped([&usage](IStoppable&) { usage.FireOnStopped(); })),
          subscription(s) {}
    typename ISubscription::TerminatedSignal::Connection terminated;
    typename ISubscription::UpdatedSignal::Connection updated;
    IStoppable::StoppedSignal::Connection stopped;
    boost::shared_ptr<ISubscription> subscription;
  };

  std::wstring UriText() const {
    const boost::shared_ptr<ISubscription> s = GetSubscription();
    return s ? brisol::Utf8ToWide(resip::Data::from(s->GetResourceUri()).str()) : std::wstring();
  }

  UpdatedSignal updated_;
  TerminatedSignal terminated_;
  const boost::shared_ptr<INotificationCentre> centre_;
  ITimerSource& timers_;
  std::unique_ptr<Holder> holder_;
  std::unique_ptr<IOneShotTimer> refresh_;
  std::unique_ptr<IOneShotTimer> stopReport_;
  std::unique_ptr<IOneShotTimer> noNotify_;
  IStoppable::StoppedSignal stopped_;
  bool stopping_ = false;
};

}  // namespace mdl
