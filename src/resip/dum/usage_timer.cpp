#include "resip/dum/usage_timer.h"

#include <glib.h>

namespace resip {
namespace dum {

UsageTimer::~UsageTimer() { cancel(); }

void UsageTimer::start(std::chrono::milliseconds delay, std::function<void()> action) {
  cancel();
  action_ = std::move(action);
  const auto ms = delay.count() < 0 ? 0 : static_cast<guint>(delay.count());
  source_ = g_timeout_add(ms, reinterpret_cast<GSourceFunc>(&UsageTimer::Fire), this);
}

void UsageTimer::cancel() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

int UsageTimer::Fire(void* data) {
  auto* self = static_cast<UsageTimer*>(data);
  self->source_ = 0;
  // The action may delete the timer's owner: keep it off the object first.
  std::function<void()> action = std::move(self->action_);
  action();
  return G_SOURCE_REMOVE;
}

}  // namespace dum
}  // namespace resip
