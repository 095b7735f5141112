/*
 * Doubles the wait from the first delay and clamps it: the seventh failure's 320000 ms becomes
 * 300000.
 */
#include "web/widgets/reload_backoff.h"

namespace gui {

unsigned ReloadBackoff::DelayAfter(int failures) {
  unsigned delay = kFirstDelayMs;
  for (int i = 1; i < failures && delay < kLongestDelayMs; ++i) delay *= 2;
  return delay < kLongestDelayMs ? delay : kLongestDelayMs;
}

bool ReloadBackoff::NeedsTheUser(long code) { return code == 401 || code == 407; }

}  // namespace gui
