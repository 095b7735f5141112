/*
 * Checks the settings helpers against a real settings store in a temporary folder, so that each
 * test starts with nothing stored. The tests first read a setting while it is missing, then store
 * values and read again, which makes the order of the lines matter. Branding defaults come from a
 * second file in the same folder, and a stored value wins over them.
 */
#include "app/settings_operations.h"

#include <fstream>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/settings/setting_not_found.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "settings/test/fake_security.h"
#include "support/temp_dir.h"

namespace {

namespace ops = gui::settings;

class SettingsOperationsTest : public testing::Test {
 protected:
  // Declared before the store, whose paths are built from it; members are destroyed in reverse
  // order, so the store goes before its folder.
  testsupport::TempDir dir;
  mdl::SettingsManager store{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                             boost::make_shared<settingstest::FakeSecurity>("user")};

  AppSettings Branding(const char* contents) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // AppSettings is given the path. A second call in the same test overwrites the file.
    std::ofstream((dir.Path() / "appsettings.dat").string()) << contents;
    return AppSettings(dir.Path() / "appsettings.dat");
  }
};

TEST_F(SettingsOperationsTest, SwitchesAreOnOnlyForTheirValue) {
  EXPECT_FALSE(ops::IsCallControlEnabled(store));
  EXPECT_FALSE(ops::IsPreviewModeEnabled(store, 1));
  EXPECT_TRUE(ops::IsLogApi2Enabled(store, true));
  // A stored "2" leaves call control off: only "1" turns it on below.
  store.SetString(L"/general/enable-call-control", L"2");
  store.SetString(L"/general/enable-pa-preview-mode", L"1");
  store.SetString(L"/configuration/logapi2", L"0");
  EXPECT_FALSE(ops::IsCallControlEnabled(store));
  EXPECT_TRUE(ops::IsPreviewModeEnabled(store, 1));
  // Preview mode is on for the stored number alone: with "1" stored, 1 matches and 2 does not.
  EXPECT_FALSE(ops::IsPreviewModeEnabled(store, 2));
  EXPECT_FALSE(ops::IsLogApi2Enabled(store, true));
  store.SetString(L"/general/enable-call-control", L"1");
  EXPECT_TRUE(ops::IsCallControlEnabled(store));
}

TEST_F(SettingsOperationsTest, AnswerWithEnterFallsBackToTheBrandingOnlyWhenNotSet) {
  const AppSettings brandedOn = Branding("[defaults]\nanswer-with-enter=true\n");
  EXPECT_TRUE(ops::GetAnswerWithEnter(store, brandedOn));
  store.SetString(L"/general/answer-with-enter", L"0");
  EXPECT_FALSE(ops::GetAnswerWithEnter(store, brandedOn));

  // "yes" does not count as on, as the next test shows, so the true result here can come only from
  // the stored "1".
  const AppSettings brandedOther = Branding("[defaults]\nanswer-with-enter=yes\n");
  store.SetString(L"/general/answer-with-enter", L"1");
  EXPECT_TRUE(ops::GetAnswerWithEnter(store, brandedOther));
}

TEST_F(SettingsOperationsTest, AnswerWithEnterIsOffWithoutSettingOrBranding) {
  EXPECT_FALSE(ops::GetAnswerWithEnter(store, Branding("[defaults]\nanswer-with-enter=yes\n")));
}

TEST_F(SettingsOperationsTest, AnswerPlaceIsSoftUntilStoredAndAnEmptyTypeStaysEmpty) {
  EXPECT_EQ(ops::GetAnswerPlaceType(store), L"soft");
  ops::SetAnswerPlaceType(store, L"desk");
  EXPECT_EQ(ops::GetAnswerPlaceType(store), L"desk");
  // Stored but empty differs from missing: "soft" stands in only for a missing value.
  ops::SetAnswerPlaceType(store, L"");
  EXPECT_EQ(ops::GetAnswerPlaceType(store), L"");

  EXPECT_EQ(ops::GetDeviceInfoDeviceId(store), L"");
  ops::SetDeviceInfoDeviceId(store, L"dev-7");
  EXPECT_EQ(ops::GetDeviceInfoDeviceId(store), L"dev-7");
}

TEST_F(SettingsOperationsTest, EffectiveStringThrowsForAMissingKey) {
  EXPECT_THROW(ops::GetEffectiveString(store, L"/server/address"), mdl::SettingNotFound);
  store.SetString(L"/server/address", L"http://pbx.example");
  // The address stored with http is read back with https.
  EXPECT_EQ(ops::GetEffectiveString(store, L"/server/address"), L"https://pbx.example");
  EXPECT_FALSE(ops::HasDeviceActivation(store));
}

}  // namespace
