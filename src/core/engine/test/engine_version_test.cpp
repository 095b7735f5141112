/*
 * Checks that the engine reports the build's version whole and in parts, and that the revision
 * joins the full version for a snapshot alone: 1.20.0 stays bare, while 1.20.0-SNAPSHOT gains
 * .705ab.
 */
#include "engine/engine_version.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineVersionTest, AnswersTheBuildsVersion) {
  mdl::EngineVersion version;
  EXPECT_EQ(L"1.19.7", version.GetFullVersion());
  EXPECT_EQ(L"1.19.7", version.GetVersion());
  EXPECT_EQ(L"1", version.GetMajor());
  EXPECT_EQ(L"19", version.GetMinor());
  EXPECT_EQ(L"7", version.GetPatch());
  EXPECT_EQ(L"705ab", version.GetRevision());
  EXPECT_TRUE(version.GetComponentVersions().empty());
}

TEST(EngineVersionTest, ASnapshotShowsItsRevision) {
  EXPECT_EQ(L"1.20.0-SNAPSHOT.705ab", mdl::EngineVersion::FullVersion(L"1.20.0-SNAPSHOT", L"705ab"));
  EXPECT_EQ(L"1.20.0", mdl::EngineVersion::FullVersion(L"1.20.0", L"705ab"));
}

}  // namespace
