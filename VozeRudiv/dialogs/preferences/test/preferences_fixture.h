#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "dialogs/preferences/preference_services.h"
#include "support/temp_dir.h"
#include "test_look.h"

class wxFrame;
class wxWindow;

namespace mdl {
class SettingsManager;
class RemoteSettings;
}  // namespace mdl

namespace preftest {

typedef std::map<std::wstring, std::wstring> Keys;

// The settings of config.dat as "/group/name" → value, read from the file
// itself (what the store wrote, not what it answers).
Keys ReadConfig(const boost::filesystem::path& file);
// Keys added or changed from `before` to `after`, and those removed (value
// "<removed>").
Keys Diff(const Keys& before, const Keys& after);

// A configuration document with these parts.
std::string Document(bool userId, const std::vector<std::string>& features, bool attendantView);

// A real settings store in a folder of the test's own, the program's page
// pictures, a shown main window, call links over a fake xdg-mime on PATH and
// the autostart folder under the test's XDG_CONFIG_HOME.
class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest();
  ~PreferencesTest() override;

  // Replaces config.dat with these lines and opens the store on it.
  void WriteConfig(const std::string& text);
  void SetRemoteDocument(const std::string& document);
  std::string XdgMimeCalls() const;
  boost::filesystem::path AutoStartEntry() const;

  testsupport::TempDir temp_;
  testlook::TestLook look_;
  boost::filesystem::path config_;
  std::unique_ptr<mdl::SettingsManager> settings_;
  std::unique_ptr<mdl::RemoteSettings> remote_;
  gui::PreferenceServices services_;
  wxFrame* main_ = nullptr;
  std::vector<std::wstring> played_;  // path of every player made
};

}  // namespace preftest
