#include "support/manual_timer_source.h"

namespace testsupport {

class ManualTimerSource::Timer : public mdl::IOneShotTimer {
 public:
  Timer(ManualTimerSource& source, Key key) : source_(source), key_(key) {}
  ~Timer() override { source_.timers_.erase(key_); }

 private:
  ManualTimerSource& source_;
  const Key key_;
};

std::unique_ptr<mdl::IOneShotTimer> ManualTimerSource::StartOneShot(unsigned delayMs,
                                                                     const boost::function<void()>& function) {
  const Key key(now_ + delayMs, sequence_++);
  timers_[key] = function;
  return std::make_unique<Timer>(*this, key);
}

void ManualTimerSource::Advance(std::uint64_t ms) {
  const std::uint64_t end = now_ + ms;
  while (!timers_.empty() && timers_.begin()->first.first <= end) {
    const auto due = timers_.begin();
    now_ = due->first.first;
    // Taken out before it runs: the function may destroy its timer, or start new ones.
    const boost::function<void()> function = due->second;
    timers_.erase(due);
    function();
  }
  now_ = end;
}

std::optional<std::uint64_t> ManualTimerSource::NextDueIn() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first - now_;
}

bool ManualTimerSource::DueIn(std::uint64_t ms) const {
  const auto first = timers_.lower_bound(Key(now_ + ms, 0));
  return first != timers_.end() && first->first.first == now_ + ms;
}

}  // namespace testsupport
