#pragma once

#include <fstream>

#include <boost/make_shared.hpp>

#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "settings/test/fake_security.h"
#include "support/temp_dir.h"

namespace shelltest {

// A settings store of the test's own, and branding files beside it.
struct StoreInTempDir {
  testsupport::TempDir dir;
  mdl::SettingsManager store{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                             boost::make_shared<settingstest::FakeSecurity>("user")};

  AppSettings Branding(const char* contents) const {
    std::ofstream((dir.Path() / "appsettings.dat").string()) << contents;
    return AppSettings(dir.Path() / "appsettings.dat");
  }
};

}  // namespace shelltest
