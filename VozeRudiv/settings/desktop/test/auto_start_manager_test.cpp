/*
 * Checks the autostart manager through the entry files it leaves in a temporary folder: what
 * enabling writes, what disabling removes or overrides, and which entries count as on. The tests
 * place entries by hand or through SetEnabled, then ask IsEnabled, which has to follow the files
 * as they are at that moment. System-wide folders, failures and the manager made by Create have
 * tests of their own.
 */
#include "settings/desktop/auto_start_manager.h"

#include <cstdlib>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "fake_xdg_mime.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;

namespace {

using testsupport::WriteFile;

// The members are initialised in the order they are declared, and each uses the one before:
// folder_ needs temp_, manager_ needs folder_. Keep that order.
class AutoStart : public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
  fs::path folder_ = temp_.Path() / "config" / "autostart";
  XdgAutoStartManager manager_{folder_, "vozerudiv.desktop", "/opt/Voze Rudiv/bin/vozerudiv", "VozeRudiv"};
};

// The program path has a blank in it on purpose, so that the Exec line needs quotes.
TEST_F(AutoStart, enablingWritesAnEntryThatStartsTheProgramInTheBackgroundAndDisablingRemovesIt) {
  EXPECT_FALSE(manager_.IsEnabled());

  manager_.SetEnabled(true);
  const std::string entry = desktoptest::ReadText(folder_ / "vozerudiv.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
  // The blank in the folder name must not split the command.
  EXPECT_NE(entry.find("Exec=\"/opt/Voze Rudiv/bin/vozerudiv\" --background\n"), std::string::npos);
  EXPECT_TRUE(manager_.IsEnabled());
  // Counts what is in the folder: just the entry itself may be there after a write.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_), fs::directory_iterator()))
      << "no temporary file is left beside the entry";

  manager_.SetEnabled(false);
  EXPECT_FALSE(fs::exists(folder_ / "vozerudiv.desktop"));
  EXPECT_FALSE(manager_.IsEnabled());
  manager_.SetEnabled(false);  // nothing to remove: no failure
}

// An entry is on when the Exec line of its main group has --background and neither Hidden=true nor
// X-GNOME-Autostart-enabled=false stands beside it. The last row repeats the Hidden case with CRLF
// line ends and expects the same answer.
TEST_F(AutoStart, anEntryTheDesktopSwitchedOffOrThatStartsTheWindowCountsAsOff) {
  const struct {
    const char* entry;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nExec=vozerudiv --background\n", true},
      {"[Desktop Entry]\nExec=vozerudiv --background\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=vozerudiv --background\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=vozerudiv\n", false},
      // Only the main group counts.
      {"[Desktop Entry]\nExec=vozerudiv\n[Desktop Action x]\nExec=vozerudiv --background\n", false},
      {"[Desktop Entry]\r\nExec=vozerudiv --background\r\nHidden=true\r\n", false},
  };
  // One manager reads the same path for each row, so an answer kept from the row before would fail
  // here.
  for (const auto& c : cases) {
    WriteFile(folder_ / "vozerudiv.desktop", c.entry);
    EXPECT_EQ(c.enabled, manager_.IsEnabled()) << c.entry;
  }
}

// An installation may put the entry into a system-wide folder; the user's
// own entry always decides, and switching off must not leave the system-wide
// one to start the program.
TEST_F(AutoStart, aSystemWideEntryCountsUntilTheUserOverridesIt) {
  const fs::path first = temp_.Path() / "etc-a" / "autostart";
  const fs::path second = temp_.Path() / "etc-b" / "autostart";
  // The order of the list is the order of precedence: first is asked before second.
  XdgAutoStartManager manager(folder_, "vozerudiv.desktop", "vozerudiv", "VozeRudiv", {first, second});
  const fs::path user = folder_ / "vozerudiv.desktop";

  WriteFile(second / "vozerudiv.desktop", "[Desktop Entry]\nExec=vozerudiv --background\n");
  EXPECT_TRUE(manager.IsEnabled()) << "system-wide entry alone";
  WriteFile(first / "vozerudiv.desktop", "[Desktop Entry]\nExec=vozerudiv --background\nHidden=true\n");
  EXPECT_FALSE(manager.IsEnabled()) << "the first folder that has the entry decides";
  // Leaves the entry in second, which is on, to decide again; the override below is needed only
  // because of it.
  fs::remove(first / "vozerudiv.desktop");

  manager.SetEnabled(false);
  ASSERT_TRUE(fs::exists(user)) << "removing the user's entry would leave the system-wide one on";
  // The line ends on both sides make sure that Hidden=true is a line of its own.
  EXPECT_NE(desktoptest::ReadText(user).find("\nHidden=true\n"), std::string::npos);
  EXPECT_FALSE(manager.IsEnabled());
  EXPECT_TRUE(fs::exists(second / "vozerudiv.desktop")) << "the system-wide entry is not the user's to touch";

  // Enabling has to rewrite the user's entry, as the Hidden line left in it would keep the program
  // off.
  manager.SetEnabled(true);
  EXPECT_EQ(desktoptest::ReadText(user).find("Hidden=true"), std::string::npos);
  EXPECT_TRUE(manager.IsEnabled());

  // A system-wide entry that is off itself needs no override.
  WriteFile(second / "vozerudiv.desktop", "[Desktop Entry]\nExec=vozerudiv --background\nHidden=true\n");
  // With the system-wide entry hidden, the user's entry can simply go: the program stays off
  // without it.
  manager.SetEnabled(false);
  EXPECT_FALSE(fs::exists(user));
  EXPECT_FALSE(manager.IsEnabled());
}

// The relative folder is dropped, the others keep their order and get "autostart" appended.
TEST(AutoStartFolders, systemWideFoldersComeFromXdgConfigDirs) {
  {
    testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", "/a:relative:/b/c");
    EXPECT_EQ(XdgAutoStartManager::SystemFolders(), (std::vector<fs::path>{"/a/autostart", "/b/c/autostart"}));
  }
  // The block above has ended the first ScopedEnv by now, so the two don't overlap on the same
  // variable. Without the variable, the one folder is the XDG default.
  testsupport::ScopedEnv unset("XDG_CONFIG_DIRS", std::nullopt);
  EXPECT_EQ(XdgAutoStartManager::SystemFolders(), (std::vector<fs::path>{"/etc/xdg/autostart"}));
}

TEST_F(AutoStart, failuresAreReportedAsAutoStartExceptions) {
  // An entry that is a folder (with something in it) cannot be read nor
  // removed; a folder in the way of the autostart folder cannot be made.
  fs::create_directories(folder_ / "vozerudiv.desktop" / "x");
  // The "x" inside matters for the removal below: a plain remove would take an empty folder away,
  // and nothing would fail.
  EXPECT_THROW(manager_.IsEnabled(), AutoStartException);
  EXPECT_THROW(manager_.SetEnabled(false), AutoStartException);
  EXPECT_THROW(manager_.SetEnabled(true), AutoStartException);
  EXPECT_TRUE(fs::is_directory(folder_ / "vozerudiv.desktop" / "x")) << "a failed write changes nothing";

  // "file" becomes an ordinary file on the next line, so no folder can be made beneath it.
  // Building the manager comes first and must not fail.
  XdgAutoStartManager blocked(temp_.Path() / "file" / "autostart", "vozerudiv.desktop", "vozerudiv", "VozeRudiv");
  WriteFile(temp_.Path() / "file", "");
  EXPECT_THROW(blocked.SetEnabled(true), AutoStartException);
}

TEST_F(AutoStart, theProgramsManagerUsesTheXdgAutostartFolder) {
  // Both variables are set before Create so that the manager works in the temporary folder.
  setenv("XDG_CONFIG_HOME", (temp_.Path() / "xdg").c_str(), 1);
  // Points to a folder without entries: a system-wide entry that is on would make disabling leave
  // a Hidden override, and the last check would fail.
  setenv("XDG_CONFIG_DIRS", (temp_.Path() / "no-system").c_str(), 1);
  auto manager = AutoStartManager::Create();
  manager->SetEnabled(true);
  const fs::path entry = temp_.Path() / "xdg" / "autostart" / "vozerudiv.desktop";
  ASSERT_TRUE(fs::exists(entry));
  // The running program is the test itself, so its own path is expected. The text matches only
  // while that path needs no quotes, as a closing quote would stand before the blank.
  EXPECT_NE(desktoptest::ReadText(entry).find(fs::read_symlink("/proc/self/exe").string() + " --background"),
            std::string::npos);
  manager->SetEnabled(false);
  EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
