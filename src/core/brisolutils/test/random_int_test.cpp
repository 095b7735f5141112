/*
 * Checks that RandomInt(n) gives 0 for n of zero or less and otherwise draws evenly from 0 to n,
 * judging by many draws since single results cannot be foretold.
 */
#include "brisolutils/random_int.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RandomIntTest, ZeroOrLessGivesZero) {
  for (int n : {0, -1, -1000, INT_MIN}) {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(brisol::RandomInt(n), 0) << n;
    }
  }
}

TEST(RandomIntTest, GivesEveryValueFromZeroToNIncluded) {
  for (int n : {1, 2, 6, 99}) {
    // Both ends count, so n = 6 needs seven counters and gets 1400 draws, enough to make a value
    // missed by chance practically impossible.
    std::vector<int> seen(n + 1, 0);
    for (int i = 0; i < 200 * (n + 1); ++i) {
      const int value = brisol::RandomInt(n);
      // The range checks must be fatal because value is the index into seen below.
      ASSERT_GE(value, 0) << n;
      ASSERT_LE(value, n) << n;
      ++seen[value];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << n;
  }
}

TEST(RandomIntTest, ValuesAreEvenlySpread) {
  // 100000 draws over 10 values: a count outside 9500..10500 is more than
  // five standard deviations off.
  constexpr int kDraws = 100000;
  std::vector<int> counts(10, 0);
  for (int i = 0; i < kDraws; ++i) {
    ++counts[brisol::RandomInt(9)];
  }
  for (int value = 0; value < 10; ++value) {
    EXPECT_NEAR(counts[value], kDraws / 10, 500) << value;
  }
}

TEST(RandomIntTest, CoversTheUpperHalfOfTheLargestRange) {
  int largest = 0;
  for (int i = 0; i < 1000; ++i) {
    const int value = brisol::RandomInt(INT_MAX);
    ASSERT_GE(value, 0);
    largest = std::max(largest, value);
  }
  // 1000 even draws would all land in the lower half with a chance of about 1 in 2^1000.
  EXPECT_GT(largest, INT_MAX / 2);
}

}  // namespace
