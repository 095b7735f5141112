// The future-presences dialog against the engine's schedule service and the
// fake server: a month's presences as rows under their days, a new weekly
// presence saved, one removed, the month moved, and the manager's two
// dialogs.
#include "presence/schedule_dialog/schedule_presence_dialog.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "brisolutils/text_conversions.h"
#include "dialog_input.h"
#include "engine/http/http_manager.h"
#include "engine/presence/presence_manager.h"
#include "engine/timezone/time_zone_manager.h"
#include "fake_security.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "platform/platform_utils.h"
#include "presence/schedule_dialog/schedule_presence_date_separator_list_item.h"
#include "presence/schedule_dialog/schedule_presence_dialog_manager.h"
#include "presence/schedule_dialog/schedule_presence_list_item.h"
#include "presence/schedule_dialog/schedule_presence_list_window.h"
#include "presence_account.h"
#include "settings/settings_manager.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/time_picker_ctrl_ex.h"
#include "ui/server_forms/server_list_area.h"

namespace {

using namespace std::chrono_literals;
using gui::SchedulePresenceDialog;
using testsupport::FakeAnswer;
using dialogtest::Answer;
using dialogtest::Choose;
using dialogtest::Click;
using testsupport::gui::PumpUntil;

// Requests for alice's schedule arrive at this path: the configured presence URI (/schedule), the
// domain, the user's address, then "presence". A single event adds its id, so the removal of event
// 5 goes to this path plus "/5".
const char kPresences[] = "/schedule/example.org/alice@example.org/presence";

// Tests choose by label and check by id: "Out of office" is picked in the form or read in a row,
// while "away" is what the XML sent to the server carries.
const std::string kUserSettings =
    "<activities><activity id=\"available\" available=\"1\">Available</activity>"
    "<activity id=\"away\" available=\"0\">Out of office</activity></activities>"
    "<roles><role id=\"sales\">Sales</role></roles>";

// Builds one event as the server lists it. The activity is fixed to "away", so rows made from it
// end in "Out of office". `extra` goes in just before the closing tag, as with
// "<deleted>true</deleted>". Nothing is escaped, so arguments must already be valid XML text, and
// the times are UTC with a trailing Z.
std::string Event(const std::string& id, const std::string& name, const std::string& start, const std::string& end,
                  const std::string& extra = "") {
  return "<presence presenceId=\"" + id + "\"><name>" + name + "</name><source>INTERNAL</source>" +
         "<activity>away</activity><dt-start>" + start + "</dt-start><dt-end>" + end + "</dt-end>" + extra +
         "</presence>";
}

// A contact's picture as its record holds it: a small PNG file's bytes.
std::string PictureBytes() {
  // The second SetRGB paints over the first, so the order matters: a full background, then a 16 by
  // 16 square whose corner is at (12, 8). Saving as PNG needs wxWidgets' PNG handler to be
  // registered.
  wxImage image(40, 40);
  image.SetRGB(wxRect(0, 0, 40, 40), 40, 120, 200);
  image.SetRGB(wxRect(12, 8, 16, 16), 250, 220, 180);
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  // The string must have its full size before CopyTo, which writes into existing storage and
  // copies no more than the size it is given.
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Runs a real dialog on a real presence manager, with the fake server at the other end. Time
// stands still unless a test moves it: Advance drives delays, and `now` is the date and time the
// dialog takes for the present. A test scripts the answers first, then calls Open, then acts on
// the dialog and reads back rows, texts and requests.
class SchedulePresenceDialogTest : public testing::Test {
 protected:
  // The user name, the domain and the presence URI set here together give the path in kPresences.
  // A test that wants another server path configures the account again before it opens the dialog.
  SchedulePresenceDialogTest() {
    look.SetAllFrom(VOZERUDIV_IMAGES);
    settings.SetString(L"/server/address", L"https://pbx.example.org");
    appSettings.values[L"/server/user-name"] = L"alice";
    account.Configure(presencetest::UserInfo(kUserSettings,
                                             "<presence-uri>" + server.Url("/schedule") + "</presence-uri>",
                                             "example.org"));
  }
  // The dialog holds pointers to members of this fixture, which are destroyed only after this
  // body. wxWidgets defers the deletion of a top-level window to idle time, so the pump lets the
  // deletion happen while those members still exist.
  ~SchedulePresenceDialogTest() override {
    if (dialog) dialog->Destroy();
    testsupport::gui::PumpIdle();
  }

  // The lambdas capture the fixture and read its members at each call, so a changed `now` or a
  // moved clock is seen without new services. No time zone manager is set; the zone tests add
  // theirs to this result.
  gui::ScheduleDialogServices Services() {
    gui::ScheduleDialogServices s;
    s.settings = &settings;
    s.presences = &presences;
    s.remoteSettings = [this] { return account.GetRemoteSettings(); };
    s.timers = &timers;
    // Two separate clocks: this one counts milliseconds and moves with Advance, while `now` below
    // is the calendar time and stays put until a test assigns it. Letting a delay run out
    // therefore never changes the day or the month.
    s.clockMs = [this] { return nowMs; };
    s.now = [this] { return now; };
    return s;
  }

  // Opens the dialog and brings it to `state`, which is the empty state for a server without
  // presences. The answer must be scripted before the call, because the fetch starts inside it. An
  // ASSERT in a helper leaves only the helper, so after a failure here the test body still goes
  // on.
  void Open(int state = gui::LIST_STATE_LIST) {
    dialog = new SchedulePresenceDialog(nullptr, "Future presences", Services());
    // Once the dialog reports that it has closed, the pointer is cleared, so the clean-up does not
    // destroy a window that is already gone.
    closed = dialog->ConnectOnClosed([this](SchedulePresenceDialog*) { dialog = nullptr; });
    // The first fetch waits for kFetchDelayMs on the manual timers, so the loading state can be
    // seen reliably before Advance lets the request go.
    EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
    Advance(gui::FetchSchedule::kFetchDelayMs);
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == state; }, 10s)) << server.Log();
  }

  // The clock moves before the timers fire, so a timer handler that reads clockMs sees the time at
  // which it is due and not the one before.
  void Advance(std::uint64_t ms) {
    nowMs += ms;
    timers.Advance(ms);
  }

  // Each row as it reads: day headings in capitals, rows "times | title".
  std::vector<std::wstring> Shown() const {
    std::vector<std::wstring> shown;
    // Headings and rows share one list and are told apart by their type; an item of neither type
    // is left out of the result.
    for (auto* item : dialog->GetList()->GetItems()) {
      if (auto* day = dynamic_cast<gui::SchedulePresenceDateSeparatorListItem*>(item)) {
        shown.push_back(day->GetShownText());
      } else if (auto* row = dynamic_cast<gui::SchedulePresenceListItem*>(item)) {
        // A row gives three parts, times, title and activity, as in "09:00 10:00 | Unnamed event |
        // Out of office".
        shown.push_back(row->GetTimesText() + L" | " + row->GetTitleText()->GetLabel().ToStdWstring() + L" | " +
                        row->GetActivityText()->GetLabel().ToStdWstring());
      }
    }
    return shown;
  }

  // Counts presence rows only, not day headings, so Row(0) is the first event even though a
  // heading stands above it. An index past the last row throws std::out_of_range, which GoogleTest
  // reports as a failure of the test.
  gui::SchedulePresenceListItem* Row(std::size_t index) const {
    std::vector<gui::SchedulePresenceListItem*> rows;
    for (auto* item : dialog->GetList()->GetItems()) {
      if (auto* row = dynamic_cast<gui::SchedulePresenceListItem*>(item)) rows.push_back(row);
    }
    return rows.at(index);
  }

  // Every request but GET, in the order the server recorded them: the creating POST, the changing
  // PUT and the DELETE. Fetches of the month thus never disturb what a test counts.
  std::vector<testsupport::RecordedRequest> Writes() const {
    std::vector<testsupport::RecordedRequest> writes;
    for (const auto& request : server.Requests()) {
      if (request.method != "GET") writes.push_back(request);
    }
    return writes;
  }

  // Members are built from top to bottom and destroyed in reverse. The directory comes first
  // because the server and the settings both use paths in it.
  testsupport::TempDir dir;
  testsupport::FakeServer server{dir.Path()};
  testlook::TestLook look;
  mdl::SettingsManager settings{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                                boost::make_shared<settingstest::FakeSecurity>("tester")};
  // From here each object is built on one above it: the engine on the HTTP manager, the account on
  // the engine, the presence manager on the account. Changing the order of the declarations would
  // pass on objects that are not built yet.
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine{http};
  // Separate from `settings`: this one goes to the account and holds the user name, while the
  // dialog and the dialog manager are given `settings`.
  httptest::FakeSettings appSettings;
  presencetest::PresenceAccount account{engine, appSettings};
  // Made without a time zone lookup; the zone tests use a second manager that has one.
  mdl::presence::PresenceManager presences{account};
  testsupport::ManualTimerSource timers;
  std::uint64_t nowMs = 1000000;
  // A Tuesday; the suite runs in UTC.
  wxDateTime now{10, wxDateTime::Mar, 2026, 12, 0, 0};
  // Null while no dialog is open. The pointer is plain because a wxWidgets window is ended through
  // Destroy, not by delete or a smart pointer.
  SchedulePresenceDialog* dialog = nullptr;
  SchedulePresenceDialog::ClosedSignal::Connection closed;
};

TEST_F(SchedulePresenceDialogTest, TheMonthsPresencesAreRowsUnderTheirDays) {
  // One event for each case: one that crosses midnight, one without a name, one marked as deleted,
  // and one that starts after the month shown. The last two must give no row.
  server.Script("GET", kPresences,
                FakeAnswer(200, "<presences>" +
                                    Event("1", "Night shift", "2026-03-10T22:00:00Z", "2026-03-11T02:00:00Z") +
                                    Event("2", "", "2026-03-12T09:00:00Z", "2026-03-12T10:00:00Z") +
                                    Event("3", "Cancelled", "2026-03-12T11:00:00Z", "2026-03-12T12:00:00Z",
                                          "<deleted>true</deleted>") +
                                    Event("4", "Next month", "2026-04-01T09:00:00Z", "2026-04-01T10:00:00Z") +
                                    "</presences>"));
  Open();
  // Night shift runs from 22:00 on the 10th to 02:00 on the 11th and is cut at midnight. Its first
  // row names the end with its date, since the event ends on another day; the second starts at
  // 00:00 and needs only the time. A day without events gets no heading.
  EXPECT_EQ(Shown(), (std::vector<std::wstring>{
                         L"TODAY - TUESDAY 10 MARCH",
                         L"22:00 2026-03-11 02:00 | Night shift | Out of office",
                         L"WEDNESDAY 11 MARCH",
                         L"00:00 02:00 | Night shift | Out of office",
                         L"THURSDAY 12 MARCH",
                         L"09:00 10:00 | Unnamed event | Out of office",
                     }));
  EXPECT_EQ(dialog->GetMonthTitle(), "March 2026");
  // The current month asks from now to its end, occurrences expanded.
  const auto asked = server.RequestsTo(kPresences);
  ASSERT_EQ(asked.size(), 1u);
  // The end of the current month is asked for as 23:59:58, whereas a later month ends at 23:59:59,
  // so the expected strings differ by that second.
  EXPECT_NE(asked[0].query.find("endDate=2026-03-31T23:59:58Z"), std::string::npos) << asked[0].query;
  EXPECT_NE(asked[0].query.find("expandRecurrence=true"), std::string::npos) << asked[0].query;
  // The current month is the earliest that can be shown, so there is no way back from it.
  EXPECT_FALSE(dialog->GetPreviousMonthButton()->IsEnabled());
  EXPECT_TRUE(dialog->GetNextMonthButton()->IsEnabled());
  // The tests that use ClickOn show and activate the dialog first. Click is also used on dialogs
  // that are never shown.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Row(0)->GetTitleText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  EXPECT_EQ(dialog->GetNameField()->GetValue(), "Night shift");
  EXPECT_EQ(dialog->GetActivityChoice()->GetStringSelection(), "Out of office");
  EXPECT_TRUE(dialog->GetDeleteButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(*dialog, "schedule_presence_month");

  // The next month by its year and month; back again disables Previous.
  server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
  Click(*dialog->GetNextMonthButton());
  EXPECT_EQ(dialog->GetMonthTitle(), "April 2026");
  EXPECT_TRUE(dialog->GetPreviousMonthButton()->IsEnabled());
  // The title and the buttons change with the click itself, but the fetch waits for its delay.
  // Without this step the request would not go out and the wait below would run to its limit.
  Advance(gui::FetchSchedule::kFetchDelayMs);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_EMPTY; })) << server.Log();
  EXPECT_NE(server.RequestsTo(kPresences).back().query.find("startDate=2026-04-01T00:00:00Z"), std::string::npos)
      << server.RequestsTo(kPresences).back().query;
  Click(*dialog->GetPreviousMonthButton());
  // Checked without another fetch: the buttons follow the month chosen, not the server's answer.
  EXPECT_FALSE(dialog->GetPreviousMonthButton()->IsEnabled());
  EXPECT_FALSE(dialog->GetTodayButton()->IsEnabled());
}

// The computer's zone for one test, the one before it back after.
class ZoneOfTheComputer {
 public:
  // Changes TZ for the whole process, so at most one should be alive at a time, and dates that
  // belong to the zone must be made after it.
  explicit ZoneOfTheComputer(const char* zone) {
    // The value is copied at once, because the setenv that follows may invalidate the pointer
    // getenv returned.
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    // Has the C library take up the new TZ now, for the conversions between local time and UTC
    // that follow.
    tzset();
  }
  ~ZoneOfTheComputer() {
    // A variable that was not set is removed again and not set to an empty text: an empty TZ means
    // UTC, an unset one the system's own zone.
    if (before_) setenv("TZ", before_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  // A copy would put the old zone back a second time, possibly after another zone had been set.
  ZoneOfTheComputer(const ZoneOfTheComputer&) = delete;
  ZoneOfTheComputer& operator=(const ZoneOfTheComputer&) = delete;

 private:
  std::optional<std::string> before_;
};

// The month shown is the computer's, asked for by its own bounds in UTC:
// UTC's month of that number lost the first hours of a month east of UTC
// (in UTC+14 all of January but its first day was never asked for on New
// Year's morning) and its last hours west of it.
TEST_F(SchedulePresenceDialogTest, TheMonthAskedForIsTheComputersInAnyZone) {
  // One computer zone and clock, with the bounds expected for the current month and for the one
  // after it. The current month starts at the present hour, the next at its first midnight. Inside
  // this test the name hides the fixture's Row().
  struct Row {
    const char* zone;
    wxDateTime::wxDateTime_t day;  // the computer's clock, its zone's wall clock
    wxDateTime::Month month;
    int year;
    wxDateTime::wxDateTime_t hour;
    const char* start;
    const char* end;
    const char* nextStart;
    const char* nextEnd;
  };
  // In Kiritimati, 14 hours ahead of UTC, 05:00 on 1 January is 15:00Z on 31 December, and the
  // midnight that ends January is 10:00Z on the 31st, where the next month starts. Names of the
  // Etc/GMT kind have their sign reversed: Etc/GMT+12 is 12 hours behind UTC, so 20:00 on 31 March
  // is 08:00Z on 1 April. April begins in Berlin at 22:00Z on 31 March, as it is then two hours
  // ahead.
  const Row rows[] = {
      {"UTC", 10, wxDateTime::Mar, 2026, 12, "2026-03-10T12:00:00Z", "2026-03-31T23:59:58Z",
       "2026-04-01T00:00:00Z", "2026-04-30T23:59:59Z"},
      {"Pacific/Kiritimati", 1, wxDateTime::Jan, 2027, 5, "2026-12-31T15:00:00Z",
       "2027-01-31T09:59:58Z", "2027-01-31T10:00:00Z", "2027-02-28T09:59:59Z"},
      {"Etc/GMT+12", 31, wxDateTime::Mar, 2026, 20, "2026-04-01T08:00:00Z",
       "2026-04-01T11:59:58Z", "2026-04-01T12:00:00Z", "2026-05-01T11:59:59Z"},
      // Summer time starts on 29 March: the month ends at +2, not at now's +1.
      {"Europe/Berlin", 10, wxDateTime::Mar, 2026, 12, "2026-03-10T11:00:00Z",
       "2026-03-31T21:59:58Z", "2026-03-31T22:00:00Z", "2026-04-30T21:59:59Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    const ZoneOfTheComputer zone(row.zone);
    // Assigned only after the zone is set: wxDateTime turns the wall clock it is given into an
    // instant by the zone in force at that moment.
    now = wxDateTime(row.day, row.month, row.year, row.hour, 0, 0);
    server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
    Open(gui::LIST_STATE_EMPTY);
    const std::string asked = server.RequestsTo(kPresences).back().query;
    EXPECT_NE(asked.find(std::string("startDate=") + row.start), std::string::npos) << asked;
    EXPECT_NE(asked.find(std::string("endDate=") + row.end), std::string::npos) << asked;
    server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
    Click(*dialog->GetNextMonthButton());
    Advance(gui::FetchSchedule::kFetchDelayMs);
    // Both fetches end in the same empty state, so the state cannot tell whether the second has
    // been made; a query that differs from the first can.
    ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo(kPresences).back().query != asked; })) << server.Log();
    const std::string next = server.RequestsTo(kPresences).back().query;
    EXPECT_NE(next.find(std::string("startDate=") + row.nextStart), std::string::npos) << next;
    EXPECT_NE(next.find(std::string("endDate=") + row.nextEnd), std::string::npos) << next;
    dialog->Destroy();
    // Leaves nothing for the fixture to destroy twice. The pump then runs while this row's zone is
    // still set, since the zone object lives until the end of the loop body.
    dialog = nullptr;
    testsupport::gui::PumpIdle();
  }
}

TEST_F(SchedulePresenceDialogTest, ANewWeeklyPresenceIsCheckedThenSavedWithItsDays) {
  server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
  Open(gui::LIST_STATE_EMPTY);
  Click(*dialog->GetAddButton());
  ASSERT_TRUE(dialog->IsFormShown());
  // Nothing to change yet: nothing to save.
  EXPECT_FALSE(dialog->GetSaveButton()->IsEnabled());
  // ChangeValue sets the text without sending a change event, unlike SetValue. Save becomes
  // available with the activity chosen next.
  dialog->GetNameField()->ChangeValue("Gym");
  Choose(*dialog->GetActivityChoice(), "Out of office");
  EXPECT_TRUE(dialog->GetSaveButton()->IsEnabled());
  // From and To are both now: refused, and shown.
  Click(*dialog->GetSaveButton());
  EXPECT_TRUE(dialog->IsInfoBarShown());
  EXPECT_EQ(dialog->GetInfoText(), "'To' date must be later than 'From' date.");
  // The refusal comes before anything is sent, so no POST has to be scripted up to this point.
  EXPECT_TRUE(Writes().empty());

  // 16 March 2026 is a Monday, which agrees with the weekdays chosen below, and an hour and a half
  // cannot reach the next occurrence on Friday.
  dialog->GetFromDate()->SetValue(wxDateTime(16, wxDateTime::Mar, 2026));
  dialog->GetFromTime()->SetTime(wxDateTime(16, wxDateTime::Mar, 2026, 18, 0));
  dialog->GetToDate()->SetValue(wxDateTime(16, wxDateTime::Mar, 2026));
  dialog->GetToTime()->SetTime(wxDateTime(16, wxDateTime::Mar, 2026, 19, 30));
  Choose(*dialog->GetRepeatChoice(), "Per week");
  // The buttons count from Monday as 0, whereas the bits of Form::weekdays count from Sunday.
  // Monday and Friday are buttons 0 and 4 but bits 1 and 5, a mask of 2 + 32 = 34.
  EXPECT_TRUE(dialog->GetWeekdayButton(0)->IsShown());
  dialog->GetWeekdayButton(0)->SetValue(true);  // Monday
  dialog->GetWeekdayButton(4)->SetValue(true);  // Friday
  Choose(*dialog->GetEndChoice(), "On date");
  // The end date is the last day that still counts: 15 May, a Friday, is chosen without a time and
  // goes out as 23:59:59 on that day, so its own occurrence is included.
  dialog->GetEndDate()->SetValue(wxDateTime(15, wxDateTime::May, 2026));
  testsupport::gui::SaveScreenshot(*dialog, "schedule_presence_new_weekly");
  server.Script("POST", kPresences, FakeAnswer(201, "<presences><presence presenceId=\"9\"/></presences>"));
  Click(*dialog->GetSaveButton());
  // The request arrives before its answer has been handled, so the wait asks for both: the write
  // recorded and the form closed by the answer.
  ASSERT_TRUE(PumpUntil([&] { return !Writes().empty() && !dialog->IsFormShown(); })) << server.Log();
  const std::string body = Writes().at(0).body;
  // The pieces with times stop before their closing tag, so only the date and time up to the
  // seconds are compared, not what may follow them.
  for (const char* part : {"<name>Gym</name>", "<activity>away</activity>", "<dt-start>2026-03-16T18:00:00Z",
                           "<dt-end>2026-03-16T19:30:00Z", "<freq>WEEKLY</freq>", "<until>2026-05-15T23:59:59",
                           "<byday>MO,FR</byday>"}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  }
  EXPECT_EQ(body.find("presenceId"), std::string::npos) << "a new presence has no id yet";
  EXPECT_FALSE(dialog->IsInfoBarShown());
}

TEST_F(SchedulePresenceDialogTest, ARemovalGoneElsewhereCountsAsDoneAndAFailedFetchIsShown) {
  server.Script("GET", kPresences,
                FakeAnswer(200, "<presences>" +
                                    Event("5", "Dentist", "2026-03-20T08:00:00Z", "2026-03-20T09:00:00Z") +
                                    "</presences>"));
  Open();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Row(0)->GetTitleText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  // Both answers are in place before the click, because a finished removal leads straight to a new
  // fetch of the month.
  server.Script("DELETE", std::string(kPresences) + "/5", FakeAnswer(404));
  server.Script("GET", kPresences, FakeAnswer(503));
  Click(*dialog->GetDeleteButton());
  // The deletion is confirmed in a message first; the test stops here if there is no question to
  // answer.
  ASSERT_TRUE(Answer(true));
  // The timers are not advanced here, so the fetch after a removal must start without waiting for
  // the fetch delay.
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsInfoBarShown(); })) << server.Log();
  // The 404 closed the form; the month asked for after it failed.
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_EQ(dialog->GetInfoText(), "Failed to fetch future presence list.");
  ASSERT_EQ(server.RequestsTo(std::string(kPresences) + "/5").size(), 1u);
  // The event gave two items, its day heading and its row. At most one item left therefore means
  // that the row is gone, whether or not a heading remains.
  EXPECT_TRUE(Shown().empty() || Shown().size() == 1u) << "the removed presence's row is gone";
}

// Against the server's own schedule (the fake server keeps what is saved and
// lists a repeating presence's occurrences): what the user saves comes back
// as rows of the month.
TEST_F(SchedulePresenceDialogTest, SavedPresencesComeBackFromTheServerAsTheMonthsRows) {
  // Points the account at /api/schedule, where the fake server answers from its state, in place of
  // /schedule, where it gives scripted answers. It has to happen before Open, whose first fetch
  // already uses the address.
  account.Configure(presencetest::UserInfo(kUserSettings,
                                           "<presence-uri>" + server.Url("/api/schedule") + "</presence-uri>",
                                           "example.org"));
  server.SetState(R"({"schedule": {"tickets": ["TICKET3"], "users": {}}})");
  Open(gui::LIST_STATE_EMPTY);
  // Fills in and saves one event that starts and ends on the same day. A weekly one repeats on
  // Monday and Friday and gets no end.
  const auto add = [&](const char* name, int day, int fromHour, int toHour, bool weekly) {
    Click(*dialog->GetAddButton());
    dialog->GetNameField()->ChangeValue(name);
    Choose(*dialog->GetActivityChoice(), "Out of office");
    dialog->GetFromDate()->SetValue(wxDateTime(day, wxDateTime::Mar, 2026));
    dialog->GetFromTime()->SetTime(wxDateTime(day, wxDateTime::Mar, 2026, fromHour, 0));
    dialog->GetToDate()->SetValue(wxDateTime(day, wxDateTime::Mar, 2026));
    dialog->GetToTime()->SetTime(wxDateTime(day, wxDateTime::Mar, 2026, toHour, 0));
    if (weekly) {
      Choose(*dialog->GetRepeatChoice(), "Per week");
      dialog->GetWeekdayButton(0)->SetValue(true);
      dialog->GetWeekdayButton(4)->SetValue(true);
    }
    // Earlier calls have left writes behind, so a new one is recognised by the count going up, not
    // by there being any.
    const std::size_t before = Writes().size();
    Click(*dialog->GetSaveButton());
    ASSERT_TRUE(PumpUntil([&] { return Writes().size() > before && dialog->GetListState() == gui::LIST_STATE_LIST; }))
        << server.Log();
  };
  add("Dentist", 11, 9, 10, false);
  add("Gym", 16, 18, 19, true);
  // Twelve items are six days with a heading and a row each: the Dentist's one day and the Gym's
  // 16, 20, 23, 27 and 30 March. After the second save the list may still be the one from the
  // first, so its state alone would not be enough to wait for.
  ASSERT_TRUE(PumpUntil([&] { return Shown().size() == 12; })) << server.Log();
  EXPECT_EQ(Shown(), (std::vector<std::wstring>{
                         L"WEDNESDAY 11 MARCH", L"09:00 10:00 | Dentist | Out of office",
                         L"MONDAY 16 MARCH", L"18:00 19:00 | Gym | Out of office",
                         L"FRIDAY 20 MARCH", L"18:00 19:00 | Gym | Out of office",
                         L"MONDAY 23 MARCH", L"18:00 19:00 | Gym | Out of office",
                         L"FRIDAY 27 MARCH", L"18:00 19:00 | Gym | Out of office",
                         L"MONDAY 30 MARCH", L"18:00 19:00 | Gym | Out of office",
                     }));
  testsupport::gui::SaveScreenshot(*dialog, "schedule_presence_saved");
}

// The server holds a weekly presence of alice's that it does not apply (its
// priority 0): an occurrence chosen says so and offers to activate it; the
// whole series goes back with its priority, and the month shows it active.
// A synced calendar entry says where it comes from instead.
TEST_F(SchedulePresenceDialogTest, AnInactiveEventIsActivatedAsItsWholeSeries) {
  account.Configure(presencetest::UserInfo(kUserSettings,
                                           "<presence-uri>" + server.Url("/api/schedule") + "</presence-uri>",
                                           "example.org"));
  // Weekly on Wednesdays from 11 March and without an end, so March shows it on the 11th, 18th and
  // 25th.
  const std::string standby =
      "<presence presenceId=\"7\"><name>Standby</name><priority>0</priority><source>INTERNAL</source>"
      "<activity>away</activity><dt-start>2026-03-11T09:00:00Z</dt-start><dt-end>2026-03-11T10:00:00Z</dt-end>"
      "<recur><freq>WEEKLY</freq><byday>WE</byday></recur></presence>";
  const std::string synced =
      "<presence presenceId=\"8\"><name>Board meeting</name><source>CALENDAR</source><activity>away</activity>"
      "<dt-start>2026-03-13T13:00:00Z</dt-start><dt-end>2026-03-13T14:00:00Z</dt-end></presence>";
  // The server's state keys a user's events by domain and address. Each event is XML inside JSON,
  // so JsonString has to quote it.
  server.SetState(R"({"schedule": {"tickets": ["TICKET3"], "users": {"example.org/alice@example.org": [)" +
                  testsupport::JsonString(standby) + ", " + testsupport::JsonString(synced) + "]}}}");
  Open();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  // Finds the row with this title, `nth` counting from 0 among the rows that match; `seen` rises
  // only on a match because of the short-circuit. The loop has no end of its own: when there are
  // too few matches, Row throws past the last row and the test fails.
  const auto rowNamed = [this](const std::wstring& title, std::size_t nth) -> gui::SchedulePresenceListItem* {
    for (std::size_t i = 0, seen = 0;; ++i) {
      auto* row = Row(i);
      if (row->GetTitleText()->GetLabel() == title && seen++ == nth) return row;
    }
  };
  testsupport::gui::ClickOn(*rowNamed(L"Board meeting", 0)->GetTitleText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsCalendarNoticeShown(); }));
  EXPECT_FALSE(dialog->IsInactiveNoticeShown());

  // The second Wednesday's occurrence.
  testsupport::gui::ClickOn(*rowNamed(L"Standby", 1)->GetTitleText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsInactiveNoticeShown(); }));
  EXPECT_FALSE(dialog->IsCalendarNoticeShown());
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_TRUE(dialog->GetActivateButton()->IsShownOnScreen());
  EXPECT_TRUE(dialog->GetActivateButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(*dialog, "schedule_presence_inactive");

  testsupport::gui::ClickOn(*dialog->GetActivateButton());
  // The path ends in the event's id, so only a request for this event ends the wait, not a fetch
  // of the month.
  ASSERT_TRUE(PumpUntil([&] { return !server.RequestsTo("/api/schedule/example.org/alice@example.org/presence/7").empty(); }))
      << server.Log();
  const auto put = server.RequestsTo("/api/schedule/example.org/alice@example.org/presence/7").at(0);
  EXPECT_EQ(put.method, "PUT");
  // The stored priority was 0, the one value that makes an event inactive, so it has to be
  // replaced; merely sending the event back would change nothing.
  EXPECT_NE(put.body.find("<priority>true</priority>"), std::string::npos) << put.body;
  // The row clicked was the occurrence on 18 March, yet the start sent must be 11 March, where the
  // series begins. Sending the occurrence's own times would move the whole series a week later and
  // lose its first day.
  EXPECT_NE(put.body.find("<dt-start>2026-03-11T09:00:00Z</dt-start>"), std::string::npos)
      << "the series, not the occurrence: " << put.body;
  EXPECT_EQ(put.body.find("instance"), std::string::npos) << put.body;
  EXPECT_NE(put.body.find("<byday>WE</byday>"), std::string::npos) << put.body;

  // Listed again as it is stored now: active, opened in the form.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_LIST && !Shown().empty(); }))
      << server.Log();
  testsupport::gui::ClickOn(*rowNamed(L"Standby", 0)->GetTitleText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  EXPECT_FALSE(dialog->IsInactiveNoticeShown());
}

// A form with an entry the configuration gives nothing for (no roles, no
// activities) has choices without any data: saving reads them all the same,
// and the toolkit is never asked for data such a choice does not hold.
TEST_F(SchedulePresenceDialogTest, ChoicesWithoutDataAreReadWithoutAskingTheToolkitForIt) {
  // Each row has its own user settings. The second has neither activities nor roles, so a note is
  // the only thing left that makes the form worth saving.
  const struct {
    const char* name;
    std::string userSettings;
    const char* activity;  // nullptr: a note instead
    const char* saved;
  } rows[] = {
      {"no roles", "<activities><activity id=\"away\" available=\"0\">Out of office</activity></activities>",
       "Out of office", "<activity>away</activity>"},
      {"neither activities nor roles", "", nullptr, "<note>At the dentist</note>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    account.Configure(presencetest::UserInfo(row.userSettings,
                                             "<presence-uri>" + server.Url("/schedule") + "</presence-uri>",
                                             "example.org"));
    server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
    server.Script("POST", kPresences, FakeAnswer(201, "<presences/>"));
    Open(gui::LIST_STATE_EMPTY);
    Click(*dialog->GetAddButton());
    if (row.activity) {
      Choose(*dialog->GetActivityChoice(), row.activity);
    } else {
      Choose(*dialog->GetNoteChoice(), "Set note");
      dialog->GetNoteField()->ChangeValue("At the dentist");
    }
    // From and To both start at the present, 12:00. Without a later To the form would be refused,
    // and no write would ever arrive.
    dialog->GetToTime()->SetTime(wxDateTime(10, wxDateTime::Mar, 2026, 13, 0));
    const std::size_t before = Writes().size();
    Click(*dialog->GetSaveButton());
    ASSERT_TRUE(PumpUntil([&] { return Writes().size() > before && !dialog->IsFormShown(); })) << server.Log();
    EXPECT_NE(Writes().back().body.find(row.saved), std::string::npos) << Writes().back().body;
    // A role that was not chosen must be left out altogether, not sent as an empty element.
    EXPECT_EQ(Writes().back().body.find("<role>"), std::string::npos) << Writes().back().body;
    dialog->Destroy();
    testsupport::gui::PumpIdle();
  }
}

// The server's time zones, and the schedule's save wired to them as the
// account wires it: an event in a zone is shown in that zone's wall clock,
// one without a zone in the user's own; opened and saved, neither moves.
struct ZoneEventRow {
  // Used for the test's name and the screenshot's, so it may hold only letters, digits and
  // underscores, as GoogleTest demands of parameter names.
  const char* name;
  bool ownZoneOffered;    // the server lists the computer's zone
  const char* tzid;       // the stored event's zone; nullptr: none
  const char* start;      // stored (UTC)
  const char* end;
  const char* shownFrom;  // the form's From time
  bool ownZoneChosen;     // the zone choice shows the user's own zone
  const char* shownZone;  // else this entry
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages in
// place of the bytes of the structure.
void PrintTo(const ZoneEventRow& row, std::ostream* out) { *out << row.name; }

// Adds a live time zone manager and a presence manager that uses it. The fixture's plain
// `presences` stays but is not what the dialog gets here.
class SchedulePresenceZoneTest : public SchedulePresenceDialogTest,
                                 public testing::WithParamInterface<ZoneEventRow> {
 protected:
  SchedulePresenceZoneTest() {
    account.Configure(presencetest::UserInfo(
        kUserSettings,
        "<presence-uri>" + server.Url("/api/schedule") + "</presence-uri><timezone-uri>" +
            server.Url("/api/contacts/v1/info/timezones") + "</timezone-uri>",
        "example.org"));
  }
  // The zone members below are destroyed before the base class's destructor runs, and the dialog
  // points to them. So the dialog has to go here already, and the zones are stopped only after
  // that.
  ~SchedulePresenceZoneTest() override {
    if (dialog) dialog->Destroy();
    testsupport::gui::PumpIdle();
    zones.Stop();
  }

  // Declared before the presence manager, whose lookup calls it; destruction in reverse order then
  // removes the caller first.
  mdl::timezone::TimeZoneManager zones{account, timers};
  // The lookup is given the zone id first and the time second, while GetOffsetWhen takes them the
  // other way round. The result comes through `done`, so it need not be there when the call
  // returns.
  mdl::presence::PresenceManager zonedPresences{
      account, [this](const std::wstring& tzid, const boost::posix_time::ptime& when,
                      const std::function<void(long, long)>& done) { return zones.GetOffsetWhen(when, tzid, done); }};
};

TEST_P(SchedulePresenceZoneTest, AnEventIsShownInItsZoneAndSavedBackUnmoved) {
  const ZoneEventRow& row = GetParam();
  const std::string mine = brisol::WideToUtf8(GetCurrentTimeZoneId());
  ASSERT_FALSE(mine.empty()) << "the computer names its zone";
  std::string list =
      R"({"tzid": "America/New_York", "region": "America", "country": "United States", "city": "New_York"},
         {"tzid": "Asia/Tokyo", "region": "Asia", "country": "Japan", "city": "Tokyo"})";
  // Only this decides whether an event without a zone is saved with the user's own: that zone can
  // be stored only if the server lists it.
  if (row.ownZoneOffered) list += R"(, {"tzid": ")" + mine + R"("})";
  const std::string event = "<presence presenceId=\"31\"><name>Night watch</name><source>INTERNAL</source>"
                            "<activity>away</activity><dt-start>" + std::string(row.start) + "</dt-start><dt-end>" +
                            row.end + "</dt-end>" +
                            (row.tzid ? std::string("<tzid>") + row.tzid + "</tzid>" : std::string()) +
                            "</presence>";
  server.SetState(R"({"timeZones": {"tickets": ["TICKET3"], "zones": [)" + list +
                  R"(]}, "schedule": {"tickets": ["TICKET3"], "users": {"example.org/alice@example.org": [)" +
                  testsupport::JsonString(event) + "]}}}");
  // The zones are loaded before the dialog is made, so that its zone choice and the event's offset
  // do not depend on which answer comes first.
  zones.Start();
  ASSERT_TRUE(PumpUntil([&] { return zones.IsTimeZonesLoaded(); })) << server.Log();

  // Open would pass on the plain services, so the dialog is made here from a changed copy: the
  // presence manager with the zone lookup, and the zones themselves.
  dialog = new SchedulePresenceDialog(nullptr, "Future presences", [&] {
    gui::ScheduleDialogServices s = Services();
    s.presences = &zonedPresences;
    s.timeZones = &zones;
    return s;
  }());
  closed = dialog->ConnectOnClosed([this](SchedulePresenceDialog*) { dialog = nullptr; });
  Advance(gui::FetchSchedule::kFetchDelayMs);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_LIST; })) << server.Log();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Row(0)->GetTitleText());
  // The form opening is not enough, since the offset arrives through a callback and the times may
  // be corrected afterwards. An event at 00:00Z in Asia/Tokyo must come to show 09:00:00.
  ASSERT_TRUE(PumpUntil([&] {
    return dialog->IsFormShown() && dialog->GetFromTime()->GetTimeString() == row.shownFrom;
  })) << dialog->GetFromTime()->GetTimeString() << "\n" << server.Log();
  const wxChoice& zoneChoice = *dialog->GetTimeZoneChoice();
  EXPECT_TRUE(zoneChoice.IsShown());
  // The user's own zone is shown by its id, a listed one by country and city, as in "Japan,
  // Tokyo".
  EXPECT_EQ(zoneChoice.GetStringSelection().utf8_string(), row.ownZoneChosen ? mine : std::string(row.shownZone));
  testsupport::gui::SaveScreenshot(*dialog, std::string("schedule_presence_zone_") + row.name);

  const std::string put = "/api/schedule/example.org/alice@example.org/presence/31";
  // Saved without touching a field, so any difference in the times sent would come from the
  // conversion into the zone and back.
  Click(*dialog->GetSaveButton());
  ASSERT_TRUE(PumpUntil([&] { return !server.RequestsTo(put).empty() && !dialog->IsFormShown(); })) << server.Log();
  EXPECT_FALSE(dialog->IsInfoBarShown()) << dialog->GetInfoText();
  const std::string body = server.RequestsTo(put).at(0).body;
  EXPECT_NE(body.find(std::string("<dt-start>") + row.start + "</dt-start>"), std::string::npos) << body;
  EXPECT_NE(body.find(std::string("<dt-end>") + row.end + "</dt-end>"), std::string::npos) << body;
  // The zone expected in the request: the event's own if it has one, else the user's if the server
  // lists it, else none, and then no tzid element may appear at all.
  const std::string zone = row.tzid ? row.tzid : row.ownZoneOffered ? mine.c_str() : "";
  if (zone.empty()) {
    EXPECT_EQ(body.find("<tzid>"), std::string::npos) << body;
  } else {
    EXPECT_NE(body.find("<tzid>" + zone + "</tzid>"), std::string::npos) << body;
  }
}

// The two events without a zone look the same in the form, 09:00Z as 09:00:00, because the suite
// runs in UTC; they differ only in whether the zone is saved with them.
INSTANTIATE_TEST_SUITE_P(
    Zones, SchedulePresenceZoneTest,
    testing::Values(
        ZoneEventRow{"in_a_zone_of_the_list", false, "Asia/Tokyo", "2026-03-11T00:00:00Z", "2026-03-11T01:30:00Z",
                     "09:00:00", false, "Japan, Tokyo"},
        // It ends at 11:00 in New York, before the computer's 12:00, but
        // four hours after now: it still runs, and is saved.
        ZoneEventRow{"in_a_zone_west_of_the_computers_still_running", false, "America/New_York",
                     "2026-03-10T13:00:00Z", "2026-03-10T15:00:00Z", "09:00:00", false, "United States, New_York"},
        ZoneEventRow{"without_a_zone_the_server_lacks_the_users", false, nullptr, "2026-03-11T09:00:00Z",
                     "2026-03-11T10:30:00Z", "09:00:00", true, nullptr},
        ZoneEventRow{"without_a_zone_the_server_has_the_users", true, nullptr, "2026-03-11T09:00:00Z",
                     "2026-03-11T10:30:00Z", "09:00:00", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulePresenceDialogTest, TheManagerKeepsOneOwnAndOneContactDialogAndClosesThemOnASwitch) {
  server.Script("GET", kPresences, FakeAnswer(200, "<presences/>"));
  server.Script("GET", "/schedule/example.org/bob@example.org/presence", FakeAnswer(200, "<presences/>"));
  server.Script("GET", "/schedule/example.org/carol@example.org/presence", FakeAnswer(200, "<presences/>"));
  // The manager is given a function and not finished services, so it can ask for them whenever it
  // makes a dialog.
  auto manager = gui::CreateSchedulePresenceDialogManager(&settings, [this] { return Services(); });
  manager->Show();
  SchedulePresenceDialog* own = manager->GetOwnDialog();
  ASSERT_NE(own, nullptr);
  manager->Show();
  // A second Show must bring back the same window, not open another beside it.
  EXPECT_EQ(manager->GetOwnDialog(), own);

  // Only the right to edit is taken away; the dialog still opens and lists, but its controls are
  // disabled.
  gui::SchedulePresenceRights readOnly;
  readOnly.mayEdit = false;
  manager->ShowForContact({L"bob@example.org", L"Bob Brown"}, readOnly);
  SchedulePresenceDialog* contact = manager->GetContactDialog();
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->GetTitle(), "Future presences for Bob Brown");
  EXPECT_FALSE(contact->GetAddButton()->IsEnabled());
  EXPECT_FALSE(contact->GetNameField()->IsEnabled());
  EXPECT_FALSE(contact->GetActivityChoice()->IsEnabled());
  EXPECT_FALSE(contact->IsContactPictureShown()) << "bob has no picture: the default one";
  // Takes away the right to the note and leaves the others at their defaults, so Add still opens
  // the form below.
  gui::SchedulePresenceRights noteOnly;
  noteOnly.mayChangeNote = false;
  manager->ShowForContact({L"carol@example.org", L"Carol", PictureBytes()}, noteOnly);
  // The second contact takes over the window of the first, so the title, the picture and the
  // rights must all be replaced in place.
  EXPECT_EQ(manager->GetContactDialog(), contact);
  EXPECT_EQ(contact->GetTitle(), "Future presences for Carol");
  EXPECT_TRUE(contact->IsContactPictureShown());
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*contact));
  Click(*contact->GetAddButton());
  ASSERT_TRUE(PumpUntil([&] { return contact->IsFormShown(); }));
  testsupport::gui::SaveScreenshot(*contact, "schedule_presence_contact_picture");
  // Not a picture: the default one again.
  manager->ShowForContact({L"carol@example.org", L"Carol", "not a picture"}, noteOnly);
  // Bytes that cannot be read as an image must not leave the previous picture standing.
  EXPECT_FALSE(contact->IsContactPictureShown());
  ASSERT_TRUE(PumpUntil([&] { return !server.RequestsTo("/schedule/example.org/carol@example.org/presence").empty(); }));

  // Both dialogs belong to the user who was signed in. Nothing is pumped before the checks, so the
  // manager has to let go of them while the setting is being changed, not at some later event.
  settings.SetString(L"/server/user-name", L"someone-else");
  EXPECT_EQ(manager->GetOwnDialog(), nullptr);
  EXPECT_EQ(manager->GetContactDialog(), nullptr);
}

}  // namespace
