#pragma once

namespace gui {

// When a widget page that failed is tried again. The first retry comes after
// 5 s, each further one after twice the wait before, never more than 5 min
// apart: a server that is down is not asked every 5 s for ever. A page that
// needs the user (an authentication nobody could answer) is not retried by
// itself; showing it again tries.
class ReloadBackoff {
 public:
  static constexpr unsigned kFirstDelayMs = 5000;
  static constexpr unsigned kLongestDelayMs = 300000;

  // The wait before the retry after the `failures`-th failure in a row (1 is
  // the first).
  static unsigned DelayAfter(int failures);
  // Failures no retry of its own mends.
  static bool NeedsTheUser(long code);
};

}  // namespace gui
