#include "settings/desktop/call_to_manager.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "fake_xdg_mime.h"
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
