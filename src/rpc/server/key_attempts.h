#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace api {

// How often a peer may offer a key of the setting. A few wrong keys are
// free; from then on each wrong key makes the peer wait before its next try,
// 1 s after the last free one and twice as long after each further one, up
// to kLongestPause. A right key clears the peer's record, and so does a long
// quiet. A try inside a pause is refused without being compared, so a
// guesser that hammers the server learns nothing faster. Any thread.
class KeyAttempts {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  enum class Outcome { Right, Wrong, TooSoon };

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kFirstPause{1};
  static constexpr std::chrono::seconds kLongestPause{64};
  static constexpr std::chrono::minutes kForgetAfter{10};

  // An empty clock is the steady clock.
  explicit KeyAttempts(Clock clock = Clock());

  // Runs `compare` (whether the key is right) unless the peer must wait, and
  // records its answer; under one lock, so tries in parallel connections
  // cannot slip in before a failure is counted.
  Outcome Try(uid_t peer, const std::function<bool()>& compare);
  void SetClock(Clock clock);

 private:
  struct Record {
    int failures = 0;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::time_point until;
  };
  std::chrono::steady_clock::time_point Now() const;

  std::mutex mutex_;
  Clock clock_;
  std::map<uid_t, Record> records_;
};

}  // namespace api
