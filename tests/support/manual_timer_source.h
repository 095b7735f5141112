#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <boost/function.hpp>

#include "brisolutils/timer_source.h"

namespace testsupport {

// Timers on a clock the test moves by hand: Advance fires whatever falls due,
// in order of due time (then of starting). Same thread only. The source must
// outlive its timers.
class ManualTimerSource : public mdl::ITimerSource {
 public:
  ManualTimerSource() = default;
  ManualTimerSource(const ManualTimerSource&) = delete;
  ManualTimerSource& operator=(const ManualTimerSource&) = delete;

  std::unique_ptr<mdl::IOneShotTimer> StartOneShot(unsigned delayMs, const boost::function<void()>& function) override;

  // Moves the clock on; timers started by the functions it runs fire too when
  // they fall due within the step.
  void Advance(std::uint64_t ms);
  // Time left until the next timer, nothing when none is pending.
  std::optional<std::uint64_t> NextDueIn() const;
  // Whether a pending timer falls due exactly `ms` from now, whatever else
  // falls due before it.
  bool DueIn(std::uint64_t ms) const;
  std::size_t Pending() const { return timers_.size(); }
  // The clock's time, from 0 at the start; safe to read on any thread.
  std::uint64_t Now() const { return now_; }
  std::uint64_t ElapsedMs() const override { return now_; }

 private:
  class Timer;
  typedef std::pair<std::uint64_t, std::uint64_t> Key;  // due time, sequence

  std::atomic<std::uint64_t> now_{0};
  std::uint64_t sequence_ = 0;
  std::map<Key, boost::function<void()>> timers_;
};

}  // namespace testsupport
