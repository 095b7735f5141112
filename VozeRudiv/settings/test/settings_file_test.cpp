/*
 * Exercises whole-file reading and replacing on real folders, each test in a temporary directory
 * of its own. A replacement either becomes the complete new contents or throws and leaves the
 * folder as it was, and leftovers of interrupted replacements are cleared by a separate call.
 * Folder listings are counted after writes, because a forgotten temporary file would show only
 * there.
 */
#include "settings/settings_file.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

using testsupport::WriteFile;

TEST(SettingsFileTest, ReplacesAndReadsTheWholeFileInAFolderItCreates) {
  testsupport::TempDir dir;
  const mdl::SettingsFile file(dir.Path() / "a" / "b" / "config.dat");
  std::string contents = "stale";
  // A missing file is an ordinary result, false with the output emptied, so the "stale" text must
  // not survive the call.
  EXPECT_FALSE(file.Read(contents));
  EXPECT_TRUE(contents.empty());

  // The explicit length carries the text past the embedded zero byte, where construction from the
  // bare literal would stop.
  const std::string bytes("[general]\nview=Standard2\n\0\xff tail", 31);
  file.Replace(bytes);
  file.Replace(bytes + "more");
  ASSERT_TRUE(file.Read(contents));
  EXPECT_EQ(contents, bytes + "more");

  struct stat info {};
  ASSERT_EQ(::stat(file.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds protected credentials
  EXPECT_EQ(std::distance(fs::directory_iterator(file.Path().parent_path()), fs::directory_iterator()), 1);
}

TEST(SettingsFileTest, AFailedReplacementLeavesNothingBehind) {
  testsupport::TempDir dir;
  const mdl::SettingsFile file(dir.Path() / "config.dat");
  fs::create_directories(file.Path() / "in-the-way");  // rename() over a non-empty folder fails
  EXPECT_THROW(file.Replace("new"), mdl::SettingsFileError);
  EXPECT_TRUE(fs::is_directory(file.Path() / "in-the-way"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  std::string contents;
  // Something that exists but cannot be read throws instead of returning false, so a caller can't
  // mistake it for a first start.
  EXPECT_THROW(file.Read(contents), mdl::SettingsFileError);
}

TEST(SettingsFileTest, RemovesOnlyTheRemainsOfItsOwnReplacements) {
  testsupport::TempDir dir;
  const mdl::SettingsFile file(dir.Path() / "config.dat");
  WriteFile(file.Path(), "[general]\n");
  struct Row {
    const char* name;
    bool removed;
  };
  const Row rows[] = {
      {"config.dat.tmp.a1B2c3", true},  {"config.dat.tmp.zzzzzz", true}, {"config.dat.tmp.", false},
      {"config.dat.bak", false},        {"appsettings.dat.tmp.a1B2c3", false}, {"key_bindings.dat", false},
  };
  for (const Row& row : rows) {
    WriteFile(dir.Path() / row.name, "[gen");
  }
  // Two rows qualify: the file's own name, ".tmp." and a suffix. An empty suffix or another file's
  // name in front is left alone.
  EXPECT_EQ(file.RemoveStaleTemporaries(), 2u);
  for (const Row& row : rows) {
    EXPECT_EQ(fs::exists(dir.Path() / row.name), !row.removed) << row.name;
  }
  EXPECT_TRUE(fs::exists(file.Path()));
}

}  // namespace
