#include "resip/dum/usage_timer.h"

#include <glib.h>

#include <algorithm>
#include <exception>

#include "resip/stack/log.h"

namespace resip {
namespace dum {

UsageTimer::~UsageTimer() { cancel(); }

void UsageTimer::start(std::chrono::milliseconds delay, std::function<void()> action) {
  cancel();
  action_ = std::move(action);
  if (queue_) {
    queued_ = queue_->start(delay, [this] {
      // The run is over once it starts: the action may start the timer anew.
      std::unique_ptr<TimerQueue::Pending> done = std::move(queued_);
      run();
    });
    return;
  }
  // GLib counts in 32-bit milliseconds: a longer wait (a peer's huge
  // Expires or Retry-After) is cut to the longest it can keep, never wrapped
  // round into a short one.
  const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
  source_ = g_timeout_add(ms, reinterpret_cast<GSourceFunc>(&UsageTimer::Fire), this);
}

void UsageTimer::cancel() {
  if (source_) g_source_remove(source_);
  source_ = 0;
  queued_.reset();
}

int UsageTimer::Fire(void* data) {
  auto* self = static_cast<UsageTimer*>(data);
  self->source_ = 0;
  self->run();
  return G_SOURCE_REMOVE;
}

void UsageTimer::run() {
  // The action may delete the timer's owner: keep it off the object first.
  std::function<void()> action = std::move(action_);
  // Nothing may unwind through GLib's C frames.
  try {
    action();
  } catch (const std::exception& e) {
    RESIP_LOG(Log::Err, Log::Subsystem::DUM, "timer action failed: " << e.what());
  } catch (...) {
    RESIP_LOG(Log::Err, Log::Subsystem::DUM, "timer action failed");
  }
}

bool RetryAsAsked(int retry, UsageTimer& timer, const std::function<void()>& send) {
  if (retry == 0) {
    send();
    return true;
  }
  if (retry > 0) {
    timer.start(std::chrono::seconds(retry), send);
    return true;
  }
  return false;
}

}  // namespace dum
}  // namespace resip
