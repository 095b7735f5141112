// F8 on the desktop under the test's X server: the program takes the key
// only while its setting says so, dials the number in the primary selection
// (or, when that holds none, the clipboard), and says why when it cannot.
#include "calls/dial_key/dial_key.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"

namespace {

TEST(NumberInSelection, TakesTheFirstRunOfDigitsWithItsPlusAndSeparators) {
  const struct {
    const wchar_t* selected;
    const wchar_t* number;
  } cases[] = {
      {L"+46 70 123 45 67", L"+46701234567"},
      {L"Call me at 08-555 12 34 tomorrow", L"085551234"},
      {L"(030) 1234.5678", L"03012345678"},
      {L"+(46) 8 555", L"+468555"},
      {L"tel:+4917000000001", L"+4917000000001"},
      {L"  4711\n0815", L"4711"},
      {L"\u00a0+1\u00a0212\u00a0555\u00a00100", L"+12125550100"},
      {L"room 12, phone 555-0100", L"5550100"},  // "12" is too short to be one
      {L"sip:bob@127.0.0.1", L""},
      {L"Room12 or 555 12 12", L"5551212"},
      {L"4711x", L""},
      {L"bob", L""},
      {L"", L""},
      {L"- + ( )", L""},
      {L"123456789012345678901234567890123", L""},  // 33 digits: no phone number
  };
  for (const auto& c : cases) EXPECT_EQ(c.number, gui::NumberInSelection(c.selected)) << c.selected;
  EXPECT_EQ(L"", gui::NumberInSelection(std::wstring(2000, L'x') + L"5550100")) << "only the start is read";
}

void Select(const wxString& text, bool primary) {
  wxTheClipboard->UsePrimarySelection(primary);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
  wxTheClipboard->UsePrimarySelection(false);
}

class DialKeyTest : public ::testing::Test {
 protected:
  void Store(const wchar_t* value) { settings.SetString(gui::DialKey::kSettingKey, value); }
  gui::DialKeyServices Services() {
    gui::DialKeyServices services;
    services.settings = &settings;
    services.dial = [this](const std::wstring& number) { dialled.push_back(number); };
    services.tell = [this](const std::wstring& text) { told.push_back(text); };
    return services;
  }
  void PressF8AndWait(const std::function<bool()>& done) {
    testsupport::gui::PressKey(WXK_F8);
    ASSERT_TRUE(testsupport::gui::PumpUntil(done));
  }

  testsupport::TempDir temp;
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"}, nullptr};
  std::vector<std::wstring> dialled, told;
};

TEST_F(DialKeyTest, F8DialsTheSelectedNumberWhileTheSettingIsOn) {
  gui::DialKey key(Services());
  EXPECT_FALSE(key.IsHeld()) << "off by default";
  Store(L"1");
  ASSERT_TRUE(key.IsHeld());

  // Selected in some window: the primary selection.
  Select("Call +46 70 123 45 67 today", true);
  PressF8AndWait([&] { return !dialled.empty(); });
  EXPECT_EQ(std::vector<std::wstring>{L"+46701234567"}, dialled);

  // No number selected: the copied one.
  Select("a word", true);
  Select("08-555 12 34", false);
  PressF8AndWait([&] { return dialled.size() == 2; });
  EXPECT_EQ(L"085551234", dialled.back());

  // Neither: nothing is dialled, the user hears why.
  Select("", false);
  PressF8AndWait([&] { return !told.empty(); });
  EXPECT_EQ(2u, dialled.size());

  // Off again: the key is the desktop's, so another program may take it.
  Store(L"0");
  EXPECT_FALSE(key.IsHeld());
  EXPECT_NE(platform::TakeGlobalKey("F8", [] {}), nullptr);
}

TEST_F(DialKeyTest, AKeyAnotherProgramHoldsIsSaidAndTakenWhenTheSettingIsStoredAgain) {
  auto other = platform::TakeGlobalKey("F8", [] {});
  ASSERT_NE(other, nullptr);
  Store(L"1");
  gui::DialKey key(Services());
  EXPECT_FALSE(key.IsHeld());
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(std::wstring::npos, told[0].find(L"not available")) << told[0];

  other.reset();
  Store(L"0");
  Store(L"1");
  EXPECT_TRUE(key.IsHeld());
}

}  // namespace
