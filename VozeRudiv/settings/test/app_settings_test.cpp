#include "settings/app_settings.h"

#include <fstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

TEST(AppSettingsTest, AMissingOrUnreadableFileGivesTheDefaults) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "unreadable.dat");
  for (const char* name : {"missing.dat", "unreadable.dat"}) {
    const AppSettings settings(dir.Path() / name);
    EXPECT_EQ(settings.GetApplicationName(), L"Halvex Developer Build") << name;
    EXPECT_EQ(settings.GetAsciiApplicationName(), L"Halvex") << name;
    EXPECT_EQ(settings.GetString(L"general/helpurl", L"none"), L"none") << name;
  }
}

TEST(AppSettingsTest, ReadsTheBrandingFile) {
  testsupport::TempDir dir;
  const fs::path file = dir.Path() / "appsettings.dat";
  std::ofstream(file.string()) << "[general]\n"
                                  "applicationname=Acme Phone \xe2\x98\x8e\n"
                                  "asciiappname=AcmePhone\n"
                                  "max-favourites-size=25\n"
                                  "helpurl=\n"
                                  "homeurl=https://acme.example/$HOME\n"
                                  "[colours]\n"
                                  "history-panel-background=#FFFFFF\n";
  AppSettings settings(file);
  const std::pair<std::wstring, std::wstring> rows[] = {
      {L"general/max-favourites-size", L"25"},
      {L"/general/max-favourites-size", L"25"},
      {L"General/Max-Favourites-Size", L"25"},
      {L"general/helpurl", L""},
      {L"general/homeurl", L"https://acme.example/$HOME"},
      {L"colours/history-panel-background", L"#FFFFFF"},
      {L"general/userprofileurl", L"default"},
      {L"general/../colours/history-panel-background", L"default"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(settings.GetString(row.first, L"default"), row.second);
  }
  EXPECT_EQ(settings.GetApplicationName(), L"Acme Phone \u260e");
  EXPECT_EQ(settings.GetAsciiApplicationName(), L"AcmePhone");
  settings.SetAsciiApplicationName(L"AcmeCrash");
  EXPECT_EQ(settings.GetAsciiApplicationName(), L"AcmeCrash");
}

TEST(AppSettingsTest, EmptyNamesCountAsNone) {
  testsupport::TempDir dir;
  const fs::path file = dir.Path() / "appsettings.dat";
  std::ofstream(file.string()) << "[general]\napplicationname=\nasciiappname=\n";
  const AppSettings settings(file);
  EXPECT_EQ(settings.GetApplicationName(), L"Halvex Developer Build");
  EXPECT_EQ(settings.GetAsciiApplicationName(), L"Halvex");
}

}  // namespace
