/*
 * Counts wrong keys per user and turns them into pauses. Try honours a running pause, then forgets
 * a stale record, then compares, all against one reading of the clock.
 */
#include "rpc/server/key_attempts.h"

#include <algorithm>

namespace api {

KeyAttempts::KeyAttempts(Clock clock) : clock_(std::move(clock)) {}

void KeyAttempts::SetClock(Clock clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

std::chrono::steady_clock::time_point KeyAttempts::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

KeyAttempts::Outcome KeyAttempts::Try(uid_t peer, const std::function<bool()>& compare) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Now();
  const auto found = records_.find(peer);
  if (found != records_.end()) {
    // Leaves the record untouched, so tries inside a pause do not lengthen it.
    if (now < found->second.until) return Outcome::TooSoon;
    if (now - found->second.last >= kForgetAfter) records_.erase(found);
  }
  if (compare()) {
    records_.erase(peer);
    return Outcome::Right;
  }
  Record& record = records_[peer];
  ++record.failures;
  record.last = now;
  if (record.failures >= kFreeFailures) {
    // Doubling from the first pause; the shift stays small however many failures came.
    const int doublings = std::min(record.failures - kFreeFailures, 16);
    // The third failure gives 1 s, the fourth 2 s, the ninth 64 s; the tenth would give 128 s and
    // is cut to 64.
    record.until = now + std::min<std::chrono::steady_clock::duration>(kFirstPause * (1 << doublings), kLongestPause);
  }
  return Outcome::Wrong;
}

}  // namespace api
