#include "engine/session/safe_session_modification.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "resip/dum/dialog_usage.h"

namespace mdl {

SafeSessionModification::SafeSessionModification(const Function& modification, const Function& failureAction,
                                                 const TimerFactory& timers)
    : modification_(modification), failureAction_(failureAction), timers_(timers) {
  if (!timers_) {
    timers_ = [](const AsyncExec::Function& function, int delayMs) {
      return std::make_unique<AsyncExec>(function, delayMs, true);
    };
  }
  try {
    modification_();
  } catch (const resip::DialogUsage::Exception& e) {
    BLOG_ERROR(brisol::log_channel::session) << L"SafeSessionModification::SafeSessionModification, Exception caught: "
                                             << e.what() << L". Will retry.";
    ScheduleRetry();
  }
}

SafeSessionModification::~SafeSessionModification() = default;

void SafeSessionModification::ScheduleRetry() {
  ++retryCount_;
  const int delayMs = 100 << retryCount_;
  BLOG_DEBUG(brisol::log_channel::session) << L"SafeSessionModification::ScheduleRetry, Retry after " << delayMs;
  retryTimer_ = timers_([this] { OnTimer(); }, delayMs);
}

void SafeSessionModification::OnTimer() {
  try {
    modification_();
  } catch (const resip::DialogUsage::Exception&) {
    if (retryCount_ < kMaxRetries) {
      ScheduleRetry();
      return;
    }
    BLOG_WARNING(brisol::log_channel::session) << L"SafeSessionModification::OnTimer, Giving up.";
    failureAction_();
  } catch (const std::exception& e) {
    // Nobody waits on a retry's exception: without the failure action the
    // caller would never learn that its change was lost.
    BLOG_ERROR(brisol::log_channel::session) << L"SafeSessionModification::OnTimer, Exception caught: " << e.what()
                                             << L". Giving up.";
    failureAction_();
  }
}

}  // namespace mdl
