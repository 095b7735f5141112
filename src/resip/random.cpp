/*
 * Draws numbers from an engine that each thread seeds once, so callers need no lock.
 */
#include "resip/random.h"

#include <limits>
#include <random>

namespace resip {

int Random::getRandom() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, std::numeric_limits<int>::max())(engine);
}

}  // namespace resip
