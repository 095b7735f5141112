#include "brisolutils/random_int.h"

#include <cstdint>
#include <ctime>

#include <boost/random/mersenne_twister.hpp>

namespace brisol {

int RandomInt(int n) {
  static boost::random::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
  if (n <= 0) {
    return 0;
  }
  // Taking the output modulo n + 1 would favour the small values; instead
  // the 2^32 outputs are cut into n + 1 equal buckets and draws landing in
  // the short remainder past the last full bucket are repeated.
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  const std::uint64_t buckets = static_cast<std::uint64_t>(n) + 1;
  const std::uint64_t bucketSize = kOutputs / buckets;
  std::uint64_t bucket;
  do {
    bucket = generator() / bucketSize;
  } while (bucket >= buckets);
  return static_cast<int>(bucket);
}

}  // namespace brisol
