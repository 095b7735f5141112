#include "settings/desktop/call_to_manager.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "fake_xdg_mime.h"
#include "settings/desktop/desktop_entry.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;

namespace {

// An xdg-mime on PATH that records its command lines and keeps the defaults
// in a file of its own, as the real one keeps them in mimeapps.list.
class FakeXdgMime : public ::testing::Test {
 protected:
  void SetUp() override { desktoptest::InstallFakeXdgMime(bin_, calls_, defaults_); }

  std::string Calls() const { return desktoptest::ReadText(calls_); }
  void SetDefault(const std::string& type, const std::string& desktop) {
    std::ofstream(defaults_.string(), std::ios::app) << type << "=" << desktop << "\n";
  }

  testsupport::TempDir temp_;
  fs::path bin_ = temp_.Path() / "bin";
  fs::path calls_ = temp_.Path() / "calls";
  fs::path defaults_ = temp_.Path() / "defaults";
  fs::path mimeApps_ = temp_.Path() / "mimeapps.list";
  XdgMimeCallToManager manager_{"vozerudiv.desktop", RunCommand, mimeApps_};
};

TEST_F(FakeXdgMime, registeringMakesTheProgramTheDefaultOfTheSchemesItDoesNotHandleYet) {
  SetDefault("x-scheme-handler/tel", "vozerudiv.desktop");
  SetDefault("x-scheme-handler/sip", "other.desktop");
  EXPECT_FALSE(manager_.IsRegistered());
  boost::filesystem::remove(calls_);

  manager_.Register(true);

  EXPECT_EQ("query default x-scheme-handler/callto\n"
            "default vozerudiv.desktop x-scheme-handler/callto\n"
            "query default x-scheme-handler/tel\n"
            "query default x-scheme-handler/sip\n"
            "default vozerudiv.desktop x-scheme-handler/sip\n",
            Calls());
  EXPECT_TRUE(manager_.IsRegistered());
}

TEST_F(FakeXdgMime, unregisteringTakesOnlyOurEntryOutOfTheDefaults) {
  std::ofstream(mimeApps_.string()) << "[Added Associations]\n"
                                       "x-scheme-handler/tel=vozerudiv.desktop;\n"
                                       "[Default Applications]\n"
                                       "x-scheme-handler/tel=vozerudiv.desktop\n"
                                       "x-scheme-handler/callto=vozerudiv.desktop;other.desktop;\n"
                                       "text/html=firefox.desktop\n";
  SetDefault("x-scheme-handler/tel", "vozerudiv.desktop");
  SetDefault("x-scheme-handler/callto", "vozerudiv.desktop");

  manager_.Register(false);

  EXPECT_EQ("[Added Associations]\n"
            "x-scheme-handler/tel=vozerudiv.desktop;\n"
            "[Default Applications]\n"
            "x-scheme-handler/callto=other.desktop;\n"
            "text/html=firefox.desktop\n",
            desktoptest::ReadText(mimeApps_));
  EXPECT_EQ(std::string::npos, Calls().find("default vozerudiv.desktop")) << Calls();
}

// A program that no installed entry starts (run from its build folder)
// writes an entry of its own for the links and names it in the defaults:
// the desktop hands a link only to an entry it finds, and the box for call
// links, reading the defaults, unticked itself. The entry counts only while
// it starts this program: a copy elsewhere registers again.
TEST_F(FakeXdgMime, aProgramWithoutAnInstalledEntryRegistersAnEntryOfItsOwn) {
  const fs::path entry = temp_.Path() / "data" / "applications" / XdgMimeCallToManager::kOwnEntry;
  const fs::path program = temp_.Path() / "build dir" / "vozerudiv";
  const fs::path moved = temp_.Path() / "elsewhere" / "vozerudiv";
  for (const fs::path& p : {program, moved}) {
    fs::create_directories(p.parent_path());
    std::ofstream(p.string()) << "#!/bin/sh\n";
    fs::permissions(p, fs::owner_all);
  }
  XdgMimeCallToManager here(XdgMimeCallToManager::kOwnEntry, RunCommand, mimeApps_, entry, program.string());
  EXPECT_FALSE(here.IsRegistered());

  here.Register(true);
  EXPECT_TRUE(here.IsRegistered());
  const std::string text = desktoptest::ReadText(entry);
  EXPECT_NE(text.find("Exec=\"" + program.string() + "\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=x-scheme-handler/callto;x-scheme-handler/tel;x-scheme-handler/sip;\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("NoDisplay=true\n"), std::string::npos) << "no second entry in the menu";
  EXPECT_TRUE(DesktopEntryStarts(entry, program.string()));
  EXPECT_NE(Calls().find("default vozerudiv-links.desktop x-scheme-handler/tel"), std::string::npos) << Calls();

  // The same entry, a program elsewhere: not its links until it registers.
  XdgMimeCallToManager there(XdgMimeCallToManager::kOwnEntry, RunCommand, mimeApps_, entry, moved.string());
  EXPECT_FALSE(there.IsRegistered());
  there.Register(true);
  EXPECT_TRUE(there.IsRegistered());
  EXPECT_FALSE(here.IsRegistered());
  EXPECT_TRUE(DesktopEntryStarts(entry, moved.string()));

  // Given up: the defaults lose it, and the entry goes with them.
  std::ofstream(mimeApps_.string()) << "[Default Applications]\nx-scheme-handler/tel=vozerudiv-links.desktop;\n";
  there.Register(false);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ("[Default Applications]\n", desktoptest::ReadText(mimeApps_));
}

// Which program an entry starts, as the desktop reads its Exec line: a
// full path, quoted or not, or a bare name on PATH.
TEST(DesktopEntry, StartsTheProgramItsExecLineNames) {
  testsupport::TempDir temp;
  const fs::path bin = temp.Path() / "bin";
  const fs::path program = bin / "vozerudiv";
  const fs::path spaced = temp.Path() / "a \"b\" $c" / "vozerudiv";
  for (const fs::path& p : {program, spaced}) {
    fs::create_directories(p.parent_path());
    std::ofstream(p.string()) << "#!/bin/sh\n";
    fs::permissions(p, fs::owner_all);
  }
  const std::string path = getenv("PATH");
  setenv("PATH", bin.c_str(), 1);
  struct Row {
    std::string exec;
    fs::path program;
    bool starts;
  };
  const Row rows[] = {
      {"Exec=vozerudiv %u", program, true},
      {"Exec=" + program.string() + " %u", program, true},
      {"Exec=" + desktop::QuoteExecArgument(spaced.string()) + " %u", spaced, true},
      {"Exec=vozerudiv %u", spaced, false},
      {"Exec=other %u", program, false},
      {"", program, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exec);
    const fs::path entry = temp.Path() / "entry.desktop";
    std::ofstream(entry.string()) << "[Desktop Entry]\nType=Application\n" << row.exec << "\n[Desktop Action x]\nExec=vozerudiv\n";
    EXPECT_EQ(row.starts, DesktopEntryStarts(entry, row.program.string()));
  }
  setenv("PATH", path.c_str(), 1);
}

TEST_F(FakeXdgMime, aFailingOrMissingXdgMimeIsNoFailureOfTheCaller) {
  setenv("FAKE_XDG_MIME_EXIT", "3", 1);
  EXPECT_NO_THROW(manager_.Register(true));
  EXPECT_FALSE(manager_.IsRegistered());
  EXPECT_TRUE(manager_.IsAvailable()) << "it is there, failing";
  unsetenv("FAKE_XDG_MIME_EXIT");

  setenv("PATH", temp_.Path().c_str(), 1);  // no xdg-mime at all
  EXPECT_EQ(-1, RunCommand({"xdg-mime", "query", "default", "x-scheme-handler/tel"}).exitCode);
  EXPECT_FALSE(manager_.IsAvailable());
  EXPECT_NO_THROW(manager_.Register(true));
  EXPECT_NO_THROW(manager_.Register(false));
}

}  // namespace
