/*
 * Checks the helper functions that give stored settings their meaning for the program: switches,
 * choices deferred to the next start, branding defaults, the answer place and the effective server
 * address. Each test writes raw strings into a store and reads them back through a helper. What
 * matters is the line between a value that is not set and one that is set but unfit, since the
 * helpers treat these differently.
 */
#include "settings/settings_operations.h"

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/settings/setting_not_found.h"
#include "program/app/test/store_in_temp_dir.h"

namespace {

namespace ops = gui::settings;

// GoogleTest creates a new fixture object for each test, so the store starts empty and the checks
// for values not yet set hold in any order of tests.
class SettingsOperationsTest : public testing::Test, protected shelltest::StoreInTempDir {};

TEST_F(SettingsOperationsTest, SwitchesAreOnOnlyForTheirValue) {
  EXPECT_FALSE(ops::IsCallControlEnabled(store));
  EXPECT_FALSE(ops::IsPreviewModeEnabled(store, 1));
  // The second argument is the answer for a key that isn't set. Once "0" is stored, the same call
  // gives false.
  EXPECT_TRUE(ops::IsLogApi2Enabled(store, true));
  store.SetString(L"/general/enable-call-control", L"2");
  store.SetString(L"/general/enable-pa-preview-mode", L"1");
  store.SetString(L"/configuration/logapi2", L"0");
  EXPECT_FALSE(ops::IsCallControlEnabled(store));
  // The number is compared with the stored value: "1" turns on mode 1 and leaves mode 2 off, so
  // this is no plain on/off switch.
  EXPECT_TRUE(ops::IsPreviewModeEnabled(store, 1));
  EXPECT_FALSE(ops::IsPreviewModeEnabled(store, 2));
  EXPECT_FALSE(ops::IsLogApi2Enabled(store, true));
  store.SetString(L"/general/enable-call-control", L"1");
  EXPECT_TRUE(ops::IsCallControlEnabled(store));
}

// The Options dialog stores call control and the preview mode for the next
// start: that start applies each once, and a later start leaves the
// setting as the user may have changed it since.
TEST_F(SettingsOperationsTest, ChoicesKeptForTheNextStartTakeEffectThereOnce) {
  const struct {
    const wchar_t* pending;
    const wchar_t* setting;
    const wchar_t* stored;
    const wchar_t* before;
    const wchar_t* after;
  } rows[] = {
      {L"/general/enable-call-control_upon_restart", L"/general/enable-call-control", L"1", L"0", L"1"},
      {L"/general/enable-call-control_upon_restart", L"/general/enable-call-control", L"0", L"1", L"0"},
      {L"/general/enable-pa-preview-mode-upon-restart", L"/general/enable-pa-preview-mode", L"1", L"0", L"1"},
      // Nothing a start could take for a choice.
      {L"/general/enable-call-control_upon_restart", L"/general/enable-call-control", L"yes", L"0", L"0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(brisol::WideToUtf8(std::wstring(row.pending) + L"=" + row.stored));
    store.SetString(row.setting, row.before);
    store.SetString(row.pending, row.stored);
    ops::ApplyChoicesForThisStart(store);
    EXPECT_EQ(store.GetString(row.setting, L""), row.after);
    // Puts the setting back by hand, as a user might after the start. If the pending choice were
    // still in force, the second call would overwrite it: in the first row "0" would become "1"
    // again.
    store.SetString(row.setting, row.before);
    ops::ApplyChoicesForThisStart(store);
    EXPECT_EQ(store.GetString(row.setting, L""), row.before) << "applied once";
  }
}

TEST_F(SettingsOperationsTest, AnswerWithEnterFallsBackToTheBrandingOnlyWhenNotSet) {
  const AppSettings brandedOn = Branding("[defaults]\nanswer-with-enter=true\n");
  EXPECT_TRUE(ops::GetAnswerWithEnter(store, brandedOn));
  // A stored "0" is a decision and beats the branding's "true"; the branding is asked only when
  // the key is missing.
  store.SetString(L"/general/answer-with-enter", L"0");
  EXPECT_FALSE(ops::GetAnswerWithEnter(store, brandedOn));

  const AppSettings brandedOther = Branding("[defaults]\nanswer-with-enter=yes\n");
  store.SetString(L"/general/answer-with-enter", L"1");
  EXPECT_TRUE(ops::GetAnswerWithEnter(store, brandedOther));
}

TEST_F(SettingsOperationsTest, AnswerWithEnterIsOffWithoutSettingOrBranding) {
  // Branding text other than a recognised value does not switch the feature on: "yes" counts as
  // off.
  EXPECT_FALSE(ops::GetAnswerWithEnter(store, Branding("[defaults]\nanswer-with-enter=yes\n")));
}

// The stored answer place is the user's choice, another of their places
// too (the server places those calls); none chosen reads as this device.
TEST_F(SettingsOperationsTest, TheStoredAnswerPlaceReadsAsChosenAndNoneAsThisDevice) {
  EXPECT_EQ(ops::GetAnswerPlaceType(store), L"soft") << "not stored";
  const std::pair<std::wstring, std::wstring> rows[] = {
      {L"soft", L"soft"},   {L"VOZERUDIV", L"VOZERUDIV"}, {L"desktop", L"desktop"}, {L"mobile", L"mobile"},
      {L"", L"soft"},       {L"fax", L"fax"},             {L"Soft", L"Soft"},       {L"DESKPHONE", L"DESKPHONE"},
  };
  // Only the empty text is replaced, by "soft". Unknown words such as "fax" and other spellings
  // such as "Soft" pass through unchanged, so callers must expect values outside the usual set.
  for (const auto& [stored, read] : rows) {
    ops::SetAnswerPlaceType(store, stored);
    EXPECT_EQ(ops::GetAnswerPlaceType(store), read) << "stored \"" << brisol::WideToUtf8(stored) << "\"";
    // The default is supplied on reading and not saved: after the empty row the store still holds
    // "", although the getter has answered "soft".
    EXPECT_EQ(store.GetString(L"/advanced-call-options/answer-place-type", L"unset"), stored) << "read, not rewritten";
  }
  // An empty device id stands for this device. A named one must equal the own id, so "desk-1" is
  // not served even while the own id is still empty.
  EXPECT_TRUE(ops::IsServedDevice(L"", L"me"));
  EXPECT_TRUE(ops::IsServedDevice(L"me", L"me"));
  EXPECT_FALSE(ops::IsServedDevice(L"desk-1", L"me"));
  EXPECT_FALSE(ops::IsServedDevice(L"desk-1", L""));

  EXPECT_EQ(ops::GetDeviceInfoDeviceId(store), L"");
  ops::SetDeviceInfoDeviceId(store, L"dev-7");
  EXPECT_EQ(ops::GetDeviceInfoDeviceId(store), L"dev-7");
}

TEST_F(SettingsOperationsTest, EffectiveStringThrowsForAMissingKey) {
  EXPECT_THROW(ops::GetEffectiveString(store, L"/server/address"), mdl::SettingNotFound);
  store.SetString(L"/server/address", L"http://pbx.example");
  // The helper gives the address as the program will use it, with http turned into https, and not
  // the stored text.
  EXPECT_EQ(ops::GetEffectiveString(store, L"/server/address"), L"https://pbx.example");
  EXPECT_FALSE(ops::HasDeviceActivation(store));
}

}  // namespace
