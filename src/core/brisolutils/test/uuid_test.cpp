/*
 * Generates a thousand UUIDs and checks that each is lowercase 8-4-4-4-12 text with version digit
 * 4 and variant digit 8, 9, a or b, and that none repeats.
 */
#include "brisolutils/uuid.h"

#include <set>

#include <boost/regex.hpp>
#include <gtest/gtest.h>

namespace {

TEST(GenerateUuidTest, GivesDistinctVersionFourUuidsInCanonicalForm) {
  const boost::wregex canonical(L"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::wstring> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::wstring uuid = mdl::GenerateUuid();
    ASSERT_TRUE(boost::regex_match(uuid, canonical)) << std::string(uuid.begin(), uuid.end());
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
