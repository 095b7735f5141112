/*
 * Checks the map that gives each audio device name a small integer id, with inputs and outputs
 * numbered apart. Several tests build a second DeviceIdMap on the same path or start from
 * hand-written text, so what that map knows can only have come from the file. Id assigns a number
 * to a name it has not met, while Name only looks up. The last two tests put something in the way
 * of the file and expect ids to be handed out all the same.
 */
#include "platform/linux/audio/device_id_map.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using wave::DeviceIdMap;

constexpr bool kIn = false;
constexpr bool kOut = true;

// The stream is closed on return, so a map built afterwards reads the whole text.
void Write(const fs::path& file, const std::string& text) {
  fs::ofstream out(file, std::ios::binary);
  out << text;
}

TEST(DeviceIdMapTest, IdsStayWithTheirNamesAcrossRunsAndAreNeverReused) {
  testsupport::TempDir folder;
  // The test does not create "data": saving has to make the parent directory first, or the second
  // map would find nothing.
  const fs::path file = folder.Path() / "data" / "audio-device-ids";
  {
    DeviceIdMap map(file);
    EXPECT_EQ(map.Id(kIn, "alsa_input.usb-headset"), 0);
    EXPECT_EQ(map.Id(kIn, "alsa_input.pci.analog-stereo"), 1);
    // Each side counts for itself: the first output gets 0 although two inputs already have ids.
    EXPECT_EQ(map.Id(kOut, "alsa_output.pci.analog-stereo"), 0);
    EXPECT_EQ(map.Id(kIn, "alsa_input.usb-headset"), 0);
  }
  DeviceIdMap again(file);
  // Ids name what they were given to, from the file; an id not given yet names nothing.
  EXPECT_EQ(again.Name(kIn, 1), std::optional<std::string>("alsa_input.pci.analog-stereo"));
  EXPECT_EQ(again.Name(kOut, 0), std::optional<std::string>("alsa_output.pci.analog-stereo"));
  EXPECT_EQ(again.Name(kOut, 1), std::nullopt);
  EXPECT_EQ(again.Name(kIn, -1), std::nullopt);
  // A name first seen in the new run gets an id after all the old ones, the old names their ids.
  EXPECT_EQ(again.Id(kIn, "bluez_input.00_11_22_33_44_55"), 2);
  EXPECT_EQ(again.Id(kIn, "alsa_input.pci.analog-stereo"), 1);
  EXPECT_EQ(again.Id(kOut, "alsa_output.pci.analog-stereo"), 0);
  EXPECT_EQ(again.Id(kOut, "alsa_output.usb-headset"), 1);

  // Written by replacing the file whole: nothing but the map is left beside it.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    entries.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(entries, std::vector<std::string>{"audio-device-ids"});
}

TEST(DeviceIdMapTest, NamesWithAnyBytesSurviveTheFile) {
  testsupport::TempDir folder;
  const fs::path file = folder.Path() / "ids";
  // These names clash with a format of lines, spaces and percent escapes: doubled and trailing
  // spaces, line breaks, a bare percent sign.
  const std::vector<std::string> names = {"two  spaces ", "line\nbreak\r", "100%", "tab\tand \x7f", "äöü"};
  {
    DeviceIdMap map(file);
    for (const std::string& name : names) map.Id(kOut, name);
  }
  DeviceIdMap again(file);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A name altered on its way through the file would count as new and get 5 or more instead of
    // its index.
    EXPECT_EQ(again.Id(kOut, names[i]), static_cast<int>(i)) << names[i];
  }
}

TEST(DeviceIdMapTest, DamagedLinesAreSkippedButTheirIdsStaySpent) {
  struct Case {
    const char* what;
    std::string text;
    // The order matters, because looking up an unknown name spends the next id.
    std::vector<std::pair<std::string, int>> expected;  // looked up in this order, input side
  };
  // A new name gets one more than the highest id seen on its side, rejected lines included: the
  // bad escape loses its name but spends 7, so the next id is 8. Ids that do not parse, such as x1
  // and -1, spend nothing.
  const std::vector<Case> cases = {
      {"bad escape", "in 7 bad%ZZname\nin 2 good\n", {{"good", 2}, {"bad%ZZname", 8}}},
      {"id taken twice", "in 3 first\nin 3 second\n", {{"first", 3}, {"second", 4}}},
      {"name twice", "in 1 same\nin 5 same\n", {{"same", 1}, {"other", 6}}},
      {"not a number", "in x1 name\nin -1 other\nin 1 one\n", {{"name", 2}, {"one", 1}}},
      {"no name", "in 4\nin 4 \n", {{"x", 5}}},
      {"unknown side", "sideways 9 name\n", {{"name", 0}}},
      {"comments and blank lines", "# note\n\nin 0 a\n", {{"a", 0}, {"b", 1}}},
      {"the other side", "out 9 a\n", {{"a", 0}}},
  };
  for (const Case& c : cases) {
    testsupport::TempDir folder;
    const fs::path file = folder.Path() / "ids";
    Write(file, c.text);
    DeviceIdMap map(file);
    for (const auto& [name, id] : c.expected) {
      EXPECT_EQ(map.Id(kIn, name), id) << c.what << ": " << name;
    }
  }
}

TEST(DeviceIdMapTest, StorageThatCantBeWrittenCostsOnlyThePersistence) {
  testsupport::TempDir folder;
  // A plain file stands where the parent directory would have to be, so the map can't be stored
  // there.
  Write(folder.Path() / "plain-file", "");
  DeviceIdMap map(folder.Path() / "plain-file" / "ids");
  EXPECT_EQ(map.Id(kIn, "a"), 0);
  EXPECT_EQ(map.Id(kIn, "b"), 1);
  EXPECT_EQ(map.Id(kIn, "a"), 0);
}

TEST(DeviceIdMapTest, AFileThatCantBeReadIsNotReplaced) {
  testsupport::TempDir folder;
  const fs::path file = folder.Path() / "ids";
  // A directory at the map's own path can't be read as a file; the entry inside it shows
  // afterwards that it was not replaced.
  fs::create_directories(file / "inside");
  DeviceIdMap map(file);
  EXPECT_EQ(map.Id(kIn, "a"), 0);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

}  // namespace
