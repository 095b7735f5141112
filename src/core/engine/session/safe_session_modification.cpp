#include "engine/session/safe_session_modification.h"

#include <exception>

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "resip/dum/dialog_usage.h"

namespace mdl {

SafeSessionModification::SafeSessionModification(const Function& modification, const Function& failureAction,
                                                 ITimerSource& timers)
    : modification_(modification), failureAction_(failureAction), timers_(timers) {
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
  retryTimer_ = timers_.StartOneShot(static_cast<unsigned>(delayMs), [this] { OnTimer(); });
}

void SafeSessionModification::OnTimer() {
  try {
    try {
      modification_();
      return;
    } catch (const resip::DialogUsage::Exception&) {
      if (retryCount_ < kMaxRetries) {
        ScheduleRetry();
        return;
      }
      BLOG_WARNING(brisol::log_channel::session) << L"SafeSessionModification::OnTimer, Giving up.";
    }
  } catch (...) {
    // Whatever else a retry throws (a std::exception, an AsyncExecException
    // that is only a boost::exception, a timer that cannot be armed for the
    // next retry): nobody waits on it, and without the failure action the
    // caller would never learn that its change was lost.
    BLOG_ERROR(brisol::log_channel::session) << L"SafeSessionModification::OnTimer, Exception caught: "
                                             << brisol::Utf8ToWide(boost::current_exception_diagnostic_information())
                                             << L". Giving up.";
  }
  // The action may delete this object (the hold state that owns it is left):
  // it runs from a copy, and nothing of the object is touched after it.
  const Function failureAction = failureAction_;
  failureAction();
}

}  // namespace mdl
