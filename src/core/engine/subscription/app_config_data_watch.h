#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/retry_back_off.h"
#include "resip/shared_ptr.h"
#include "resip/uri.h"

namespace resip {
class UserProfile;
}  // namespace resip

namespace mdl {

class AppConfigDataSubscription;
class AppConfigDataUac;
class IOneShotTimer;
class ITimerSource;

// What a NOTIFY of "app-config-data" asks of the account.
enum class AppConfigChange {
  DeviceInfo,     // "changedField" is "DEVICE_INFO": fetch the device list again
  Configuration,  // anything else, unreadable bodies included: reconfigure
};

// The account's subscription to its own configuration data: keeps one usage,
// tells what each NOTIFY asks for, and subscribes again when the server lost
// the dialog (codes 0, 481, 504), after a delay that starts at
// kFirstRetryMs and doubles up to kMaxRetryMs until a NOTIFY comes, so a
// server that keeps answering 481 is not asked in a loop. A server that
// does not allow the subscription (403, 405, 489, 501, 603) is not asked
// again for kRefusedHoldOffMs, however often Start comes (every
// registration refresh asks); other endings leave it without a
// subscription until the next Start.
// A usage that ended is deleted from a 0 ms timer, never inside its own
// signal. Stop ends the subscription at the server (un-SUBSCRIBE) and lets
// its usage go once the stop is over; Start may follow at once with a new
// one. GUI thread.
class AppConfigDataWatch : private boost::noncopyable {
 public:
  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 300000;
  static constexpr unsigned kRefusedHoldOffMs = 60 * 60 * 1000;

  typedef Signal<void(AppConfigChange)> ChangedSignal;

  AppConfigDataWatch(AppConfigDataUac& uac, const resip::Uri& aor,
                     const resip::SharedPtr<resip::UserProfile>& profile, ITimerSource& timers);
  ~AppConfigDataWatch();

  // Subscribes unless a subscription (or a retry) is already on its way,
  // or the server refused one within kRefusedHoldOffMs.
  void Start();
  // Ends the subscription politely (un-SUBSCRIBE), and any retry.
  void Stop();
  // Drops the subscription at once, sending nothing, and any retry.
  void ForceStop();
  bool IsSubscribed() const { return usage_ != nullptr; }

  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) { return changed_.Connect(slot); }

  // What a NOTIFY body asks for.
  static AppConfigChange ChangeOf(const std::string& body);

 private:
  void Subscribe();
  void OnUpdated(const resip::Contents* body);
  void OnTerminated(long code, const std::wstring& reason);
  // Deletes `usage` from a 0 ms timer.
  void LetGo(std::unique_ptr<AppConfigDataSubscription> usage);

  // A usage being stopped, until its stop report.
  struct Leaving {
    std::unique_ptr<AppConfigDataSubscription> usage;
    IStoppable::StoppedSignal::Connection stopped;
  };

  AppConfigDataUac& uac_;
  const resip::Uri aor_;
  const resip::SharedPtr<resip::UserProfile> profile_;
  ITimerSource& timers_;
  ChangedSignal changed_;
  std::unique_ptr<AppConfigDataSubscription> usage_;
  ISubscriptionUsage::UpdatedSignal::Connection updated_;
  ISubscriptionUsage::TerminatedSignal::Connection terminated_;
  std::vector<Leaving> leaving_;
  std::vector<std::unique_ptr<AppConfigDataSubscription>> ended_;
  std::unique_ptr<IOneShotTimer> deleteEnded_;
  std::unique_ptr<IOneShotTimer> retry_;
  // Runs while a refusal holds the next subscription off.
  std::unique_ptr<IOneShotTimer> refused_;
  RetryBackOff backOff_{kFirstRetryMs, kMaxRetryMs};
};

}  // namespace mdl
