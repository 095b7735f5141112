// The e-mail settings dialog as the contact list's e-mail command meets it:
// asked once, its choice stored, the close box abandoning the e-mail.
#include "messaging/chat_window/email_settings_dialog.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "chat_doubles.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;

const wchar_t* const kKey = L"/general/e-mail-client";

// Drives the dialog the code under test shows modally, from inside its
// modal loop; `shown` tells whether one came up at all.
void WhenTheDialogShows(bool& shown, std::function<void(gui::EmailSettingsDialogFrame&)> act) {
  wxTheApp->CallAfter([&shown, act] {
    gui::EmailSettingsDialogFrame* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* candidate = dynamic_cast<gui::EmailSettingsDialogFrame*>(window);
      if (candidate && candidate->IsModal()) dialog = candidate;
    }
    shown = dialog != nullptr && PumpUntil([&] { return dialog->IsShownOnScreen() && dialog->IsActive(); });
    if (shown) act(*dialog);
  });
}

wxButton& OkButton(gui::EmailSettingsDialogFrame& dialog) {
  return *dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
}

// The first e-mail asks; the dialog opens on the first entry and OK stores
// it, so the next e-mail goes on without a question and joins the addresses
// the way that application wants.
TEST(EmailSettingsDialogTest, TheFirstEmailAsksOnceAndOkStoresTheChoice) {
  chatdoubles::StoredSettings settings;
  bool shown = false;
  std::wstring selected;
  WhenTheDialogShows(shown, [&](gui::EmailSettingsDialogFrame& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Email settings");
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow("choice"));
    ASSERT_NE(choice, nullptr);
    selected = choice->GetStringSelection().ToStdWstring();
    testsupport::gui::SaveScreenshot(dialog, "email-settings-dialog");
    ClickOn(OkButton(dialog));
  });
  EXPECT_TRUE(gui::EnsureEmailClientChosen(nullptr, settings));
  ASSERT_TRUE(shown);
  EXPECT_EQ(selected, L"Microsoft Outlook");
  EXPECT_EQ(settings.GetString(kKey, L"-"), L"Microsoft Outlook");
  EXPECT_EQ(gui::EmailAddressSeparator(settings), L";");

  shown = false;
  WhenTheDialogShows(shown, [](gui::EmailSettingsDialogFrame& dialog) { dialog.Close(); });
  EXPECT_TRUE(gui::EnsureEmailClientChosen(nullptr, settings));
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(shown);
}

// The close box and Escape abandon the e-mail and store nothing (Escape
// pressed OK: the entry shown was stored as the user's choice).
TEST(EmailSettingsDialogTest, TheCloseBoxAndEscapeAbandonTheEmail) {
  const struct {
    const char* what;
    std::function<void(gui::EmailSettingsDialogFrame&)> leave;
  } cases[] = {
      {"close box", [](gui::EmailSettingsDialogFrame& dialog) { dialog.Close(); }},
      {"Escape",
       [](gui::EmailSettingsDialogFrame& dialog) {
         OkButton(dialog).SetFocus();
         testsupport::gui::PressKey(WXK_ESCAPE);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chatdoubles::StoredSettings settings;
    bool shown = false;
    WhenTheDialogShows(shown, c.leave);
    EXPECT_FALSE(gui::EnsureEmailClientChosen(nullptr, settings));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(settings.Has(kKey));
  }
}

struct StoredCase {
  const char* name;
  const wchar_t* stored;
  const char* selection;  // what the choice shows
  const wchar_t* separator;
};

std::ostream& operator<<(std::ostream& out, const StoredCase& c) { return out << c.name; }

class EmailSettingsStoredTest : public ::testing::TestWithParam<StoredCase> {};

// The dialog shows what is stored; a value of another interface language
// matches neither entry, and OK then stores nothing usable, so the next
// e-mail asks again.
TEST_P(EmailSettingsStoredTest, TheDialogShowsTheStoredChoice) {
  const StoredCase& c = GetParam();
  chatdoubles::StoredSettings settings;
  settings.SetString(kKey, c.stored);
  EXPECT_EQ(gui::EmailAddressSeparator(settings), c.separator);
  gui::EmailSettingsDialogFrame dialog(nullptr, settings);
  auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow("choice"));
  ASSERT_NE(choice, nullptr);
  bool driven = false;
  dialog.CallAfter([&] {
    driven = PumpUntil([&] { return dialog.IsShownOnScreen() && dialog.IsActive(); });
    EXPECT_EQ(choice->GetStringSelection(), c.selection);
    ClickOn(OkButton(dialog));
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(driven);
  EXPECT_EQ(settings.GetString(kKey, L"-"), wxString(c.selection).ToStdWstring());
  if (!*c.selection) {
    bool shown = false;
    WhenTheDialogShows(shown, [](gui::EmailSettingsDialogFrame& again) { again.Close(); });
    EXPECT_FALSE(gui::EnsureEmailClientChosen(nullptr, settings));
    EXPECT_TRUE(shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmailSettingsStoredTest,
                         ::testing::Values(StoredCase{"Outlook", L"microsoft outlook", "Microsoft Outlook", L";"},
                                           StoredCase{"Other", L"Other", "Other", L","},
                                           StoredCase{"AnotherLanguage", L"Autre", "", L","}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
