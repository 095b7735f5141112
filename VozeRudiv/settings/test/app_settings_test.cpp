#include "settings/app_settings.h"

#include <fstream>
#include <vector>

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

namespace {

struct BrandingRow {
  const char* file;  // contents of appsettings.dat
  bool dark, headerDark, copyrightHidden, useActivation;
};

TEST(AppSettingsTest, BrandingSwitchesReadTheirExactWords) {
  const BrandingRow rows[] = {
      // The main branding counts as dark unless it says exactly "false".
      {"", true, false, false, false},
      {"[general]\nis-branding-dark=false\n", false, false, false, false},
      {"[general]\nis-branding-dark=FALSE\n", true, false, false, false},
      {"[general]\nis-branding-dark=0\n", true, false, false, false},
      {"[general]\nis-header-branding-dark=true\nhideCopyrightInAboutBox=true\nuseActivation=true\n", true, true,
       true, true},
      {"[general]\nis-header-branding-dark=1\nhideCopyrightInAboutBox=yes\nuseActivation=TRUE\n", true, false,
       false, false},
  };
  for (const BrandingRow& row : rows) {
    testsupport::TempDir dir;
    std::ofstream((dir.Path() / "appsettings.dat").string()) << row.file;
    const AppSettings settings(dir.Path() / "appsettings.dat");
    EXPECT_EQ(settings.IsBrandingDark(), row.dark) << row.file;
    EXPECT_EQ(settings.IsHeaderBrandingDark(), row.headerDark) << row.file;
    EXPECT_EQ(settings.IsCopyrightHiddenInAboutBox(), row.copyrightHidden) << row.file;
    EXPECT_EQ(settings.UseActivation(), row.useActivation) << row.file;
  }
}

TEST(AppSettingsTest, CommandLineOverridesWinAndAnnounceTheirKey) {
  testsupport::TempDir dir;
  std::ofstream((dir.Path() / "appsettings.dat").string())
      << "[general]\nuseActivation=true\npaurl=https://pa.example/\nhelpurl=https://help.example/\n";
  AppSettings settings(dir.Path() / "appsettings.dat");
  std::vector<std::wstring> announced;
  const auto connection = settings.ConnectChanged([&](const std::wstring& key) { announced.push_back(key); });
  EXPECT_EQ(settings.GetActivationHost(), L"");
  EXPECT_FALSE(settings.IsActivationHostFromCommandLine());
  EXPECT_EQ(settings.GetPaUrl(), L"https://pa.example/");
  EXPECT_EQ(settings.GetHelpUrl(), L"https://help.example/");

  settings.SetActivationHostOverride(L"act.example");
  settings.SetUseActivationOverride(L"false");
  settings.SetPaUrlOverride(L"https://other.example/");

  EXPECT_EQ(settings.GetActivationHost(), L"act.example");
  EXPECT_TRUE(settings.IsActivationHostFromCommandLine());
  EXPECT_FALSE(settings.UseActivation());
  EXPECT_TRUE(settings.IsPaUrlOverridden());
  EXPECT_EQ(settings.GetPaUrl(), L"https://other.example/");
  EXPECT_EQ(announced, (std::vector<std::wstring>{L"general/activationHost", L"general/useActivation"}));

  // A value that is neither word leaves the branding's choice in force.
  settings.SetUseActivationOverride(L"maybe");
  EXPECT_TRUE(settings.UseActivation());
}

TEST(AppSettingsTest, ActivationHostOfTheBrandingIsNotFromTheCommandLine) {
  testsupport::TempDir dir;
  std::ofstream((dir.Path() / "appsettings.dat").string()) << "[general]\nactivationHost=brand.example\n";
  AppSettings settings(dir.Path() / "appsettings.dat");
  settings.SetActivationHostOverride(L"act.example");
  EXPECT_EQ(settings.GetActivationHost(), L"act.example");
  EXPECT_FALSE(settings.IsActivationHostFromCommandLine());
}

}  // namespace
