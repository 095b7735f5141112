#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "brisolutils/log.h"
#include "brisolutils/signal.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/retry_back_off.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

// Keeps one subscription of a package alive for an owner that wants it for
// good (a contact list, a watch of colleagues): it subscribes, and when the
// server lost the dialog (codes 0, 481, 504, a lost connection, a NOTIFY
// that never came) it subscribes again in a new dialog, after a delay that
// starts at kFirstRetryMs and doubles up to kMaxRetryMs until a NOTIFY
// comes, so a server that keeps losing it is not asked in a loop. A refusal
// (403, 404, 489, …) ends it until Start. Only one dialog is ever kept: a
// usage that ended is deleted from a 0 ms timer, never inside its own
// signal, and Stop ends the dialog at the server (un-SUBSCRIBE) before the
// usage goes. GUI thread.
template <class Usage>
class SubscriptionKeeper : private boost::noncopyable {
 public:
  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 300000;

  typedef std::function<std::unique_ptr<Usage>()> Subscribe;
  // A new usage is in place: its owner connects to what it reads there.
  typedef Signal<void(Usage&)> SubscribedSignal;
  // The usage ended (code, reason) and whether it is subscribed again.
  typedef Signal<void(long, const std::wstring&, bool)> EndedSignal;

  SubscriptionKeeper(Subscribe subscribe, ITimerSource& timers) : subscribe_(std::move(subscribe)), timers_(timers) {}

  ~SubscriptionKeeper() {
    ForceStop();
    for (Leaving& leaving : leaving_) {
      leaving.stopped.reset();
      leaving.usage->ForceStop();
    }
  }

  // Subscribes unless a subscription (or a retry) is already on its way.
  void Start() {
    if (usage_ || retry_) return;
    SubscribeNow();
  }

  // Ends the subscription politely (un-SUBSCRIBE), and any retry.
  void Stop() {
    retry_.reset();
    backOff_.Reset();
    if (!usage_) return;
    Disconnect();
    Usage* usage = usage_.get();
    leaving_.push_back({std::move(usage_), nullptr});
    leaving_.back().stopped = usage->ConnectOnStopped([this, usage](IStoppable&) {
      const auto it =
          std::find_if(leaving_.begin(), leaving_.end(), [usage](const Leaving& l) { return l.usage.get() == usage; });
      if (it == leaving_.end()) return;
      std::unique_ptr<Usage> done = std::move(it->usage);
      leaving_.erase(it);
      LetGo(std::move(done));
    });
    usage->Stop();
  }

  // Drops the subscription at once, sending nothing, and any retry.
  void ForceStop() {
    retry_.reset();
    Disconnect();
    if (usage_) usage_->ForceStop();
    usage_.reset();
  }

  // The usage now; null between an end and the next subscription.
  Usage* Get() const { return usage_.get(); }
  bool IsRetrying() const { return retry_ != nullptr; }

  typename SubscribedSignal::Connection ConnectOnSubscribed(const typename SubscribedSignal::Slot& slot) {
    return subscribed_.Connect(slot);
  }
  typename EndedSignal::Connection ConnectOnEnded(const typename EndedSignal::Slot& slot) { return ended_.Connect(slot); }

 private:
  struct Leaving {
    std::unique_ptr<Usage> usage;
    IStoppable::StoppedSignal::Connection stopped;
  };

  void SubscribeNow() {
    retry_.reset();
    usage_ = subscribe_();
    if (!usage_) return;
    updated_ = usage_->ConnectOnUpdated([this](const resip::Contents*) { backOff_.Reset(); });
    terminated_ =
        usage_->ConnectOnTerminated([this](long code, const std::wstring& reason) { OnTerminated(code, reason); });
    subscribed_(*usage_);
  }

  void Disconnect() {
    updated_.reset();
    terminated_.reset();
  }

  void OnTerminated(long code, const std::wstring& reason) {
    // The usage is still firing this signal: it goes from a timer.
    Disconnect();
    LetGo(std::move(usage_));
    const bool again = IsServiceNodeRestart(code);
    if (again) {
      const unsigned delay = backOff_.Next();
      BLOG_INFO(brisol::log_channel::subscription) << L"SubscriptionKeeper: subscription lost (" << code << L", "
                                                   << reason << L"), subscribing again in " << delay << L" ms";
      retry_ = timers_.StartOneShot(delay, [this] { SubscribeNow(); });
    }
    ended_(code, reason, again);
  }

  void LetGo(std::unique_ptr<Usage> usage) {
    if (!usage) return;
    ended_usages_.push_back(std::move(usage));
    deleteEnded_ = timers_.StartOneShot(0, [this] {
      ended_usages_.clear();
      deleteEnded_.reset();
    });
  }

  const Subscribe subscribe_;
  ITimerSource& timers_;
  SubscribedSignal subscribed_;
  EndedSignal ended_;
  std::unique_ptr<Usage> usage_;
  ISubscriptionUsage::UpdatedSignal::Connection updated_;
  ISubscriptionUsage::TerminatedSignal::Connection terminated_;
  std::vector<Leaving> leaving_;
  std::vector<std::unique_ptr<Usage>> ended_usages_;
  std::unique_ptr<IOneShotTimer> deleteEnded_;
  std::unique_ptr<IOneShotTimer> retry_;
  RetryBackOff backOff_{kFirstRetryMs, kMaxRetryMs};
};

}  // namespace mdl
