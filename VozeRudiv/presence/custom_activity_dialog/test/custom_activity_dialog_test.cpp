// The custom activity dialog: what it opens with, the default diversion it
// fetches, what OK reports and when it reports a cancellation instead.
#include "presence/custom_activity_dialog/custom_activity_dialog.h"

#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include "engine/date_time_text.h"
#include "engine/remote_settings/remote_settings.h"
#include "fake_security.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "settings/settings_manager.h"
#include "support/doubles/account_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/check_box.h"
#include "ui/controls/time_picker_ctrl_ex.h"

namespace {

namespace pt = boost::posix_time;
using gui::CustomActivityDialog;
using testsupport::gui::PumpUntil;

// Writes the feature as enabled; a test turns a feature off by leaving it out of the string it
// hands to Open.
std::string ActivityFeature(const char* name) {
  return std::string("<feature><name>") + name + "</name><enabled>true</enabled></feature>";
}

// The features are switched on or off together here, so a run with an empty string loses the
// availability choice, the diversion controls and the next workday box at once.
const std::string kActivityFeatures =
    ActivityFeature("availabilityOverride") + ActivityFeature("diversion") + ActivityFeature("presenceUntilNextWorkingDay");

// The order of the activities matters: the answer reports a zero-based index, so "away" is 2.
// "away" has no `available` attribute, which makes it the case of an activity without an
// availability of its own. "lunch" and "lunch2" have names that differ only in case, to test how
// the dialog tells them apart.
std::string ActivitySettings(const std::string& features) {
  return "<user-info><user-settings><user-id>alice</user-id><activities>"
         "<activity id=\"available\" available=\"1\">Available</activity>"
         "<activity id=\"lunch\" available=\"0\">At lunch</activity>"
         "<activity id=\"away\">Away</activity>"
         "<activity id=\"lunch2\" available=\"1\">at LUNCH</activity>"
         "</activities><features>" +
         features + "</features></user-settings></user-info>";
}

// Hands the click straight to the window's event handler, so it works on a dialog that has never
// been shown and is handled before the function returns.
void ClickButton(wxWindow& window) {
  wxCommandEvent click(wxEVT_BUTTON, window.GetId());
  click.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(click);
}

// Acts as a user picking an entry. The search is case sensitive, so "At lunch" cannot match "at
// LUNCH". A failed ASSERT leaves only this helper; the calling test goes on.
void ChooseText(wxChoice& choice, const wxString& text) {
  const int index = choice.FindString(text, true);
  ASSERT_NE(index, wxNOT_FOUND) << text;
  choice.SetSelection(index);
  // SetSelection sends no event of its own, so the dialog would not learn of the choice without
  // this one.
  wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
  event.SetEventObject(&choice);
  event.SetInt(index);
  choice.GetEventHandler()->ProcessEvent(event);
}

// Owns what the dialog is given by plain pointer (settings, tickets, mappings and timers), so
// these must stay alive until the dialog is gone. The slots connected in Open write what the
// dialog reports to `answer` and `cancellations`.
class CustomActivityDialogTest : public testing::Test {
 protected:
  CustomActivityDialogTest() {
    look.SetAllFrom(VOZERUDIV_IMAGES);
    settings.SetString(L"/server/address", L"https://pbx.example.org");
  }
  // Dropping the handle closes a dialog still open, and pumping lets its delayed destruction run
  // while the doubles it points to still exist; members are destroyed only after this body.
  ~CustomActivityDialogTest() override {
    handle.reset();
    testsupport::gui::PumpIdle();
  }

  // Opens a dialog on the fixture's doubles. An empty activity becomes "lunch" and an end that was
  // not given becomes two hours from `now`, that is 14:00; user and domain are overwritten
  // whatever the request holds. `answer` and `cancellations` are left as they are, so a test that
  // opens several dialogs has to reset them itself.
  CustomActivityDialog* Open(const std::string& features = kActivityFeatures, gui::CustomActivityRequest request = {}) {
    remote = boost::make_shared<mdl::RemoteSettings>(ActivitySettings(features));
    if (request.currentActivity.empty()) request.currentActivity = L"lunch";
    // A default constructed ptime is not_a_date_time, which counts as special, so this tells "not
    // given" from a real time.
    if (request.endTime.is_special()) request.endTime = now + pt::hours(2);
    request.userId = L"alice";
    request.domain = L"example.org";
    gui::CustomActivityDialogServices services;
    services.remoteSettings = [this] { return remote; };
    services.settings = &settings;
    services.tickets = &tickets;
    services.accountMappings = &mappings;
    services.timers = &timers;
    services.now = [this] { return now; };
    handle = gui::OpenCustomActivityDialog("Custom activity", request, services);
    dialog = dynamic_cast<CustomActivityDialog*>(handle.get());
    // Assigning to a scoped connection cuts the one it held, so a dialog opened earlier no longer
    // reports here.
    selected = handle->ConnectOnActivitySelected([this](const gui::CustomActivityAnswer& a) { answer = a; });
    cancelled = handle->ConnectOnCancelled([this] { ++cancellations; });
    return dialog;
  }

  // A top-level window that destroys itself is first put on the pending list and freed later in
  // the event loop, so one on that list already counts as gone. `dialog` may dangle by then; it is
  // only compared, never dereferenced.
  bool Gone() const {
    for (wxWindow* window : wxTopLevelWindows) {
      if (window == dialog && !wxPendingDelete.Member(window)) return false;
    }
    return true;
  }

  testlook::TestLook look;
  testsupport::TempDir temp;
  // Built from `temp`, so it has to be declared after it.
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"},
                                boost::make_shared<settingstest::FakeSecurity>("tester")};
  boost::shared_ptr<mdl::IRemoteSettings> remote;
  doubles::TicketsDouble tickets;
  doubles::DiversionMappingsDouble mappings;
  // Time moves only through Advance, so a test that never calls it never reaches the delayed
  // fetch.
  testsupport::ManualTimerSource timers;
  // Midday of today: an end an hour before it is still today, whenever the
  // suite runs (the date field offers no day before today).
  pt::ptime now = pt::ptime(pt::second_clock::local_time().date(), pt::hours(12));
  std::shared_ptr<gui::ICustomActivityDialog> handle;
  CustomActivityDialog* dialog = nullptr;
  std::optional<gui::CustomActivityAnswer> answer;
  int cancellations = 0;
  boost::signals2::scoped_connection selected;
  boost::signals2::scoped_connection cancelled;
};

// Opens one dialog per row and compares the selected activity, availability, diversion mode and
// number with the row. The mode follows from the number in use and the activity's default: equal
// or both missing gives "Use", a number that is not the default gives "Override", and no number
// despite a default gives "Ignore", which also hides the field. With "*21#" as default, "*21#" in
// use gives "Use" and an empty number gives "Ignore".
TEST_F(CustomActivityDialogTest, WhatItOpensWith) {
  const struct {
    const char* name;
    std::string features;
    std::wstring activity;
    int availability;
    const wchar_t* currentNumber;
    mdl::diversion::DiversionMappings cached;
    const char* selectedActivity;
    const char* availabilityShown;  // "" without the row
    const char* mode;               // "" without the row
    const char* number;
    bool numberShown;
  } cases[] = {
      {"the activity's own availability", kActivityFeatures, L"lunch", 0, L"", {}, "At lunch", "Do not disturb",
       "Use default diversion", "", true},
      {"the opener's availability", kActivityFeatures, L"lunch", 1, L"", {}, "At lunch", "Available",
       "Use default diversion", "", true},
      {"no availability given: available", kActivityFeatures, L"away", 0, L"", {}, "Away", "Available",
       "Use default diversion", "", true},
      {"names alike: the first", kActivityFeatures, L"lunch2", 0, L"", {}, "At lunch", "Available",
       "Use default diversion", "", true},
      {"a number of the user's own", kActivityFeatures, L"lunch", 0, L"+4930", {}, "At lunch", "Do not disturb",
       "Override default diversion", "+4930", true},
      {"the default number in use", kActivityFeatures, L"lunch", 0, L"*21#", {{L"lunch", L"*21#"}}, "At lunch",
       "Do not disturb", "Use default diversion", "*21#", true},
      {"a default not in use", kActivityFeatures, L"lunch", 0, L"", {{L"lunch", L"*21#"}}, "At lunch", "Do not disturb",
       "Ignore default diversion", "", false},
      {"no features", "", L"lunch", 0, L"+4930", {}, "At lunch", "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be set before Open, as the dialog picks its first diversion mode from the table it
    // finds there.
    mappings.mappings = c.cached;
    gui::CustomActivityRequest request;
    request.currentActivity = c.activity;
    request.availability = c.availability;
    request.diversionNumber = c.currentNumber;
    // Offered in each row, so where the diversion row is missing, the features are the reason.
    request.offerActivityDiversion = true;
    Open(c.features, request);
    EXPECT_EQ(c.selectedActivity, dialog->GetActivityChoice()->GetStringSelection());
    EXPECT_EQ(c.availabilityShown,
              dialog->GetAvailabilityChoice() ? dialog->GetAvailabilityChoice()->GetStringSelection() : "");
    EXPECT_EQ(c.mode, dialog->GetDiversionChoice() ? dialog->GetDiversionChoice()->GetStringSelection() : "");
    // The field may be missing when the diversion is not offered, so its text and visibility are
    // compared only if it exists.
    if (dialog->GetNumberField()) {
      EXPECT_EQ(c.number, dialog->GetNumberField()->GetValue());
      EXPECT_EQ(c.numberShown, dialog->GetNumberField()->IsShown());
    }
    EXPECT_EQ(*c.mode != 0, dialog->GetUntilNextWorkdayBox() != nullptr);
    // The screenshots are limited to rows that show the diversion controls and have no cached
    // table.
    if (c.cached.size() == 0 && *c.mode) {
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
      testsupport::gui::SaveScreenshot(*dialog, "custom-activity-dialog");
    }
    handle.reset();
    testsupport::gui::PumpIdle();
    EXPECT_TRUE(Gone()) << "closed by dropping the handle";
    // The count is not reset between rows, so a cancellation reported in one row also fails the
    // rows after it.
    EXPECT_EQ(0, cancellations) << "without a report to an opener that has gone";
  }
}

// With no cached table the mappings are fetched 250 ms later; what they
// say is applied unless the user has changed the form meanwhile.
TEST_F(CustomActivityDialogTest, TheFetchedDefaultDiversionIsApplied) {
  // Each row answers the query with `httpCode` and `table`, then checks the mode and number that
  // result. "The user was first" uses the table of the first row, which would give "Ignore", to
  // show that the user's "Override" survives the reply.
  const struct {
    const char* name;
    const wchar_t* currentNumber;
    int httpCode;
    mdl::diversion::DiversionMappings table;
    bool userEdits;
    const char* mode;
    const char* number;
    bool numberShown;
    const char* info;
  } cases[] = {
      {"a default, none in use", L"", 200, {{L"lunch", L"+49555"}}, false, "Ignore default diversion", "", false, ""},
      {"no default", L"", 200, {{L"away", L"+49555"}}, false, "Use default diversion", "", true, ""},
      {"the default in use", L"+49555", 200, {{L"lunch", L"+49555"}}, false, "Use default diversion", "+49555",
       true, ""},
      {"another in use", L"+49777", 200, {{L"lunch", L"+49555"}}, false, "Override default diversion", "+49777",
       true, ""},
      {"the user was first", L"", 200, {{L"lunch", L"+49555"}}, true, "Override default diversion", "", true, ""},
      {"refused", L"", 404, {}, false, "Use default diversion", "", true, "Failed to fetch activity diversion."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A table left from an earlier row would keep the dialog from fetching, and the log is
    // compared as a whole below, so both start empty.
    mappings.mappings.clear();
    mappings.log.clear();
    gui::CustomActivityRequest request;
    request.diversionNumber = c.currentNumber;
    request.offerActivityDiversion = true;
    Open(kActivityFeatures, request);
    // Checks the delay from both sides: nothing is sent after 249 ms, and the request goes out
    // with the next one.
    timers.Advance(CustomActivityDialog::kFetchDelayMs - 1);
    EXPECT_TRUE(mappings.log.empty());
    timers.Advance(1);
    ASSERT_EQ(doubles::RequestLog{L"mappings https://pbx.example.org example.org alice TICKET3"}, mappings.log);
    // The edit falls between the request and its reply, the time in which a late reply could
    // overwrite the user's choice.
    if (c.userEdits) ChooseText(*dialog->GetDiversionChoice(), "Override default diversion");
    mappings.CompleteQuery(c.httpCode, c.table);
    // Lets work that the reply left for the event loop run before the controls are read.
    testsupport::gui::PumpIdle();
    EXPECT_EQ(c.mode, dialog->GetDiversionChoice()->GetStringSelection());
    EXPECT_EQ(c.number, dialog->GetNumberField()->GetValue());
    EXPECT_EQ(c.numberShown, dialog->GetNumberField()->IsShown());
    EXPECT_EQ(std::string(c.info), dialog->IsInfoBarShown() ? dialog->GetInfoText().ToStdString() : "");
    handle.reset();
    testsupport::gui::PumpIdle();
  }
  // A cached table: nothing is fetched.
  mappings.mappings = {{L"lunch", L"1"}};
  mappings.log.clear();
  gui::CustomActivityRequest request;
  request.offerActivityDiversion = true;
  Open(kActivityFeatures, request);
  // The whole delay passes, so a fetch, had one been scheduled, would be in the log by now.
  timers.Advance(CustomActivityDialog::kFetchDelayMs);
  EXPECT_TRUE(mappings.log.empty());
}

// What OK reports, or why it reports a cancellation, or keeps the dialog.
TEST_F(CustomActivityDialogTest, WhatOKReports) {
  // `outcome` selects the checks below: a text other than "answer" and "cancelled" is the message
  // expected in a dialog that stays open. An end of -1 is 11:00 against a `now` of 12:00; it
  // cancels only when the end is set, which the two rows with that end compare.
  const struct {
    const char* name;
    const char* mode;
    const wchar_t* number;
    int endHours;  // from now; with "Set end time"
    bool setEnd;
    bool nextWorkday;
    const char* outcome;  // "answer", "cancelled" or the info text
    bool setDiversion;
    const wchar_t* reportedNumber;
  } cases[] = {
      {"override with a number", "Override default diversion", L"+123", 2, true, false, "answer", true, L"+123"},
      {"stars and hashes", "Override default diversion", L"*21#", 2, true, false, "answer", true, L"*21#"},
      {"override without a number", "Override default diversion", L"", 2, true, false, "answer", true, L""},
      {"a blank in the number", "Override default diversion", L"123 45", 2, true, false,
       "Phone number is not a valid number", false, L""},
      {"ignore", "Ignore default diversion", L"", 2, true, false, "answer", true, L""},
      {"default", "Use default diversion", L"", 2, true, false, "answer", false, L""},
      {"an end that has passed", "Use default diversion", L"", -1, true, false, "cancelled", false, L""},
      {"a passed end not set", "Use default diversion", L"", -1, false, false, "answer", false, L""},
      {"until next workday", "Use default diversion", L"", 2, false, true, "answer", false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is judged by its own report, so what the row before left is cleared.
    answer.reset();
    cancellations = 0;
    gui::CustomActivityRequest request;
    request.offerActivityDiversion = true;
    request.endTimeSet = c.setEnd;
    // The fields show the opener's end.
    request.endTime = pt::ptime(now.date(), pt::hours(now.time_of_day().hours())) + pt::hours(c.endHours);
    // The table is not empty, so nothing is fetched, and it has no entry for "lunch" or "away", so
    // no default number gets in the way of the row's own.
    mappings.mappings = {{L"other", L"1"}};
    Open(kActivityFeatures, request);
    ChooseText(*dialog->GetActivityChoice(), "Away");
    ChooseText(*dialog->GetDiversionChoice(), c.mode);
    // ChangeValue sends no text event, unlike SetValue, so the dialog is not told of the number
    // and OK has to read it from the field.
    dialog->GetNumberField()->ChangeValue(c.number);
    if (c.nextWorkday) {
      // This click goes through real input rather than a made-up event, so the dialog must be on
      // screen and active, and its effect has to be waited for.
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
      testsupport::gui::ClickOn(*dialog->GetUntilNextWorkdayBox());
      ASSERT_TRUE(PumpUntil([&] { return dialog->GetUntilNextWorkdayBox()->GetValue(); }));
      EXPECT_FALSE(dialog->GetSetEndTimeBox()->GetValue());
      EXPECT_FALSE(dialog->GetDateField()->IsEnabled());
    }
    ClickButton(*dialog->FindWindow(wxID_OK));
    const std::string outcome = c.outcome;
    if (outcome == "answer") {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(2, answer->activityIndex);
      EXPECT_EQ(2, answer->availability) << "Away has none of its own: lunch's stays";
      EXPECT_EQ(c.setDiversion, answer->setDiversion);
      EXPECT_EQ(c.reportedNumber, answer->diversionNumber);
      EXPECT_EQ(c.setEnd, answer->endTimeSet);
      EXPECT_EQ(c.nextWorkday, answer->untilNextWorkday);
      if (c.setEnd) {
        // The request carries local time and the answer UTC, so the two are compared after
        // conversion.
        EXPECT_EQ(mdl::LocalToUtc(request.endTime), answer->endTime);
      }
      // No events are pumped after the click, so the dialog must have begun its own destruction
      // while handling OK.
      EXPECT_TRUE(Gone());
    } else if (outcome == "cancelled") {
      EXPECT_FALSE(answer.has_value());
      EXPECT_EQ(1, cancellations);
      EXPECT_TRUE(Gone());
    } else {
      EXPECT_FALSE(answer.has_value());
      EXPECT_EQ(0, cancellations);
      EXPECT_EQ(outcome, dialog->GetInfoText().ToStdString());
      // A number that is refused ends nothing: the dialog reports neither way and stays open for
      // the user to correct it.
      EXPECT_FALSE(Gone());
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
      testsupport::gui::SaveScreenshot(*dialog, "custom-activity-dialog-bad-number");
    }
    handle.reset();
    testsupport::gui::PumpIdle();
  }
}

// The two end boxes exclude each other; checking one resets the time.
TEST_F(CustomActivityDialogTest, TheEndBoxesExcludeEachOther) {
  gui::CustomActivityRequest request;
  request.endTimeSet = false;
  // Tomorrow at 15:30, which is ahead of `now` and differs from the 9:05 entered below, so a reset
  // of the time can be seen.
  request.endTime = pt::ptime(now.date(), pt::hours(15) + pt::minutes(30)) + pt::hours(24);
  Open(kActivityFeatures, request);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  EXPECT_FALSE(dialog->GetTimeField()->IsEnabled());
  const wxString initial = dialog->GetTimeField()->GetTimeString();

  testsupport::gui::ClickOn(*dialog->GetSetEndTimeBox());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetSetEndTimeBox()->GetValue(); }));
  EXPECT_TRUE(dialog->GetDateField()->IsEnabled());
  // Moves the time away from the opener's end; without this the comparison with `initial` below
  // would pass even if nothing were reset.
  dialog->GetTimeField()->SetTime(wxDateTime(9, 5, 0));
  testsupport::gui::ClickOn(*dialog->GetUntilNextWorkdayBox());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetUntilNextWorkdayBox()->GetValue(); }));
  EXPECT_FALSE(dialog->GetSetEndTimeBox()->GetValue());
  EXPECT_FALSE(dialog->GetDateField()->IsEnabled());

  testsupport::gui::ClickOn(*dialog->GetUntilNextWorkdayBox());
  ASSERT_TRUE(PumpUntil([&] { return !dialog->GetUntilNextWorkdayBox()->GetValue(); }));
  // The date field follows the next workday box here: clearing that box enables the field again
  // even though "Set end time" stays unchecked.
  EXPECT_TRUE(dialog->GetDateField()->IsEnabled());
  EXPECT_FALSE(dialog->GetSetEndTimeBox()->GetValue()) << "neither end: OK reports none";
  EXPECT_EQ(initial, dialog->GetTimeField()->GetTimeString()) << "back to the opener's end";
  ClickButton(*dialog->FindWindow(wxID_OK));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->endTimeSet);
  EXPECT_FALSE(answer->untilNextWorkday);
}

}  // namespace
