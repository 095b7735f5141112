// The calendar pop-up: its rows at a fixed time in a fixed zone, its
// failures, and the ways it closes.
#include "contacts/calendar_popup/calendar_popup.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "brisolutils/text_conversions.h"
#include "contacts/calendar_popup/calendar_popup_opener.h"
#include "engine/exchange/exchange_calendar_request.h"
#include "engine/exchange/exchange_settings.h"
#include "engine/exchange/iexchange_calendars.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/test/memory_settings.h"
#include "engine/presence/ipresence_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/manual_timer_source.h"
#include "support/scoped_tz.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

// Stands in for the schedule service. GetPresences only records the question and connects the
// slot; a test answers later by calling `done` with a response code and a document. The other
// three calls record nothing and return a null connection.
struct PresenceManagerDouble : mdl::presence::IPresenceManager {
  ResultSignal::Connection GetPresences(const std::wstring& address, const ptime& start, const ptime& end,
                                        const ResultSignal::Slot& slot, int kind) override {
    // One line for each question: address, start, end, kind. to_simple_string writes fractions of
    // a second only where there are some, so a start prints as "2026-Dec-17 22:30:00" and an end
    // as "2026-Dec-18 21:29:59.999999".
    asked.push_back(address + L" " + brisol::Utf8ToWide(boost::posix_time::to_simple_string(start)) + L" " +
                    brisol::Utf8ToWide(boost::posix_time::to_simple_string(end)) + L" " + std::to_wstring(kind));
    return done.Connect(slot);
  }
  ResultSignal::Connection SavePresence(const std::wstring&, const boost::shared_ptr<mdl::presence::PresenceDocument>&,
                                        const ResultSignal::Slot&) override {
    return nullptr;
  }
  ResultSignal::Connection GetPresencesOfMonth(const std::wstring&, int, int, const ResultSignal::Slot&) override {
    return nullptr;
  }
  ResultSignal::Connection DeletePresence(const std::wstring&, const boost::shared_ptr<mdl::presence::Presence>&,
                                          const ResultSignal::Slot&) override {
    return nullptr;
  }
  std::vector<std::wstring> asked;
  ResultSignal done;
};

// The Exchange client: each query answers when the test says so, and only
// while it has not been withdrawn.
struct ExchangeDouble : exchange::IExchangeCalendars {
  // Shared by the test's list and the Request handed out, so a test can still read `withdrawn`
  // after the pop-up has let go of its request.
  struct Query {
    exchange::CalendarQuery asked;
    Success success;
    Failure failure;
    std::vector<exchange::CalendarItem> items;
    bool withdrawn = false;
  };
  struct Request : exchange::IExchangeCalendarRequest {
    explicit Request(std::shared_ptr<Query> q) : query(std::move(q)) {}
    // Destroying the request is what withdraws the query. From then on Answer and Fail leave the
    // callbacks alone, since whoever passed them may be gone.
    ~Request() override { query->withdrawn = true; }
    std::vector<exchange::CalendarItem> GetCalendarItems() const override { return query->items; }
    std::shared_ptr<Query> query;
  };
  std::unique_ptr<exchange::IExchangeCalendarRequest> CreateCalendarRequest(const exchange::CalendarQuery& q,
                                                                            const Success& success,
                                                                            const Failure& failure) override {
    // Recorded before the request is returned, so queries.back() is the query of the newest
    // request and the indices follow the order of asking.
    queries.push_back(std::make_shared<Query>(Query{q, success, failure, {}, false}));
    return std::make_unique<Request>(queries.back());
  }
  // The newest query's answer, unless it was withdrawn.
  void Answer(std::vector<exchange::CalendarItem> items) {
    // At least one query must have been made, because back() on an empty vector is undefined.
    Query& q = *queries.back();
    // The items go in before the callback runs: success carries only a response code, and the
    // items themselves are read through GetCalendarItems.
    q.items = std::move(items);
    if (!q.withdrawn) q.success(200);
  }
  void Fail(int transferCode, long responseCode) {
    if (!queries.back()->withdrawn) queries.back()->failure(transferCode, responseCode);
  }
  // What a query asked, as one line.
  static std::wstring Describe(const exchange::CalendarQuery& q) {
    // Without a user name and password a lone ":" stands between the server address and the
    // mailbox, as the expected texts below show.
    return q.serverUrl + L" " + q.userName + L":" + q.password + L" " + q.mailbox + L"/" + q.calendarFolder + L" " +
           std::to_wstring(q.slotSeconds) + L" " + brisol::Utf8ToWide(boost::posix_time::to_simple_string(q.start)) +
           L" " + brisol::Utf8ToWide(boost::posix_time::to_simple_string(q.end));
  }
  std::vector<std::shared_ptr<Query>> queries;
};

// An item as the Exchange client delivers it: the times are local wall-clock times, unlike those
// of Appointment, and `busy` is a plain number, so a test can also pass one that has no name.
exchange::CalendarItem Period(const char* start, const char* end, const wchar_t* subject, int busy,
                              boost::optional<int> privacy = boost::none) {
  exchange::CalendarItem item;
  item.start = time_from_string(start);
  item.end = time_from_string(end);
  item.subject = subject;
  item.busyType = busy;
  item.isPrivate = privacy;
  return item;
}

// An entry of the server's schedule, with its times in UTC. Activity and busy type are separate:
// the tests expect the activity's text where an activity is given and the busy type's text where
// only that is.
boost::shared_ptr<mdl::presence::Presence> Appointment(const char* start, const char* end, const wchar_t* name,
                                                       const wchar_t* activity,
                                                       std::optional<std::wstring> busy = std::nullopt,
                                                       std::optional<bool> isPrivate = std::nullopt) {
  auto p = boost::make_shared<mdl::presence::Presence>();
  p->start = time_from_string(start);
  p->end = time_from_string(end);
  p->name = name;
  p->activity = activity;
  p->busyType = busy;
  p->isPrivate = isPrivate;
  return p;
}

// 23:30 in Berlin, 22:30 UTC: the UTC day and the local day differ for
// anything after 23:00 UTC.
const char kNow[] = "2026-12-17 22:30:00";

// The three cells are joined by "|", so a row without dash and end finishes in "||" and an
// unexpected cell shows up in the comparison.
TEST(CalendarRowsTest, TimeCellsFollowTheLocalDay) {
  // Must be in force before the first conversion, since the cells use the process's local zone.
  // Under UTC the first row would read 22:40 and 22:55.
  testsupport::ScopedTz berlin("Europe/Berlin");
  const ptime now = time_from_string(kNow);
  // Berlin is one hour ahead of UTC in December. The second row starts at 00:30 on the 18th, hence
  // "Tomorrow", and ends on the 18th, hence no end. The third starts today at 23:45 but ends at
  // 00:10, so it loses only its dash and end. The fourth began on the 16th and still shows a bare
  // 21:00, because the start cell names no day but tomorrow.
  const struct {
    const char *name, *start, *end;
    std::wstring cells;
  } rows[] = {
      {"today", "2026-12-17 22:40:00", "2026-12-17 22:55:00", L"23:40|-|23:55"},
      {"starts after local midnight", "2026-12-17 23:30:00", "2026-12-18 00:30:00", L"Tomorrow||"},
      {"ends after local midnight", "2026-12-17 22:45:00", "2026-12-17 23:10:00", L"23:45||"},
      {"began yesterday, ends today", "2026-12-16 20:00:00", "2026-12-17 22:50:00", L"21:00|-|23:50"},
      {"starts two days on", "2026-12-19 08:05:00", "2026-12-19 09:00:00", L"09:05||"},
  };
  for (const auto& row : rows) {
    gui::CalendarItemModel item;
    item.start = time_from_string(row.start);
    item.end = time_from_string(row.end);
    const gui::CalendarTimeCells cells = gui::GetCalendarTimeCells(item, now);
    EXPECT_EQ(row.cells, cells.start + L"|" + cells.dash + L"|" + cells.end) << row.name;
  }
}

TEST(CalendarRowsTest, PeriodsWordsAndReasons) {
  const ptime at = time_from_string("2026-12-17 14:37:25");
  // 37 minutes are 7 past the last tenth, so 14:37:25 becomes 14:30:25 with its seconds kept;
  // 23:59:59 later is 14:30:24 on the next day.
  EXPECT_EQ(time_from_string("2026-12-17 14:30:25"), gui::GetCalendarPeriod(at).first);
  EXPECT_EQ(time_from_string("2026-12-18 14:30:24"), gui::GetCalendarPeriod(at).second);
  EXPECT_EQ(at, gui::GetSchedulePeriod(at).first);
  // 23 hours after 14:37:25 is 13:37:25 on the next day, and one microsecond less gives the
  // fraction .999999.
  EXPECT_EQ(time_from_string("2026-12-18 13:37:24.999999"), gui::GetSchedulePeriod(at).second);

  // The types are matched without regard to case, so spellings that differ from the table's are
  // used on purpose.
  EXPECT_EQ(L"Out of Office", gui::GetPresenceBusyTypeText(L"oOf"));
  EXPECT_EQ(L"Working elsewhere", gui::GetPresenceBusyTypeText(L"WORKINGELSEWHERE"));
  EXPECT_EQ(L"Unknown", gui::GetPresenceBusyTypeText(L""));
  EXPECT_EQ(L"Tentative", gui::GetExchangeBusyTypeText(2));
  // 7 lies outside the known numbers 0 to 3 and falls to the default.
  EXPECT_EQ(L"Unknown", gui::GetExchangeBusyTypeText(7));

  EXPECT_EQ(L"Unauthorized", gui::GetCalendarFailureReason(0, 403));
  EXPECT_EQ(L"Unauthorized", gui::GetCalendarFailureReason(0, 401));
  EXPECT_EQ(L"Internal Server Error", gui::GetCalendarFailureReason(0, 500));
  // With no response the first argument is shown; in the other calls the response code decides and
  // the transfer code is ignored.
  EXPECT_EQ(L"CURLcode: 7", gui::GetCalendarFailureReason(7, 0));
  EXPECT_EQ(L"Response code: 404", gui::GetCalendarFailureReason(0, 404));
  EXPECT_EQ(L"status_green_mini.png", gui::MiniIconName(L"status_green.png"));
}

// Opens pop-ups directly on either source, with a fixed clock, a fixed zone and timers that the
// test moves by hand. `popup` is a plain pointer that the closing callback sets to null, so the
// tests read null as "closed" and must not use the pointer after pumping events without checking
// it.
class CalendarPopupTest : public testing::Test {
 protected:
  CalendarPopupTest() {
    // wxWidgets windows are created with new and deleted by their parents: the panel and the
    // button go with this frame, which the destructor destroys.
    opener = new wxFrame(nullptr, wxID_ANY, "contacts", wxPoint(100, 100), wxSize(300, 200));
    // A row's button, as large as its label.
    button = new wxButton(new wxPanel(opener), wxID_ANY, "Calendar", wxPoint(20, 20));
    testlook::LoadPictures(look, VOZERUDIV_IMAGES);
    // The contacts' window is the active one when a row opens a pop-up.
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*opener));
  }
  ~CalendarPopupTest() override {
    // Null when the test has already seen the pop-up close, so it is not destroyed twice.
    if (popup) popup->Destroy();
    opener->Destroy();
    // wxWidgets puts off deleting a frame until the event loop is idle. Pumping here lets that
    // happen while the members that the closing callback writes to still exist.
    testsupport::gui::PumpIdle();
  }
  // The Exchange source: bob's calendar from the client at that server.
  gui::CalendarPopup* OpenOnExchange(exchange::IExchangeCalendars& client, const std::wstring& serverUrl) {
    // Only the services of this source are set. Passing a CalendarQuery rather than an address
    // picks the constructor that asks Exchange.
    gui::CalendarPopupServices s;
    s.exchange = &client;
    s.timers = &timers;
    // The clock drives both the period asked for and the choice between "Tomorrow" and a time, so
    // it must be the same instant for both.
    s.now = [] { return time_from_string(kNow); };
    // Period and slot length are left alone here; the tests find them filled in when the query
    // reaches the client.
    exchange::CalendarQuery query;
    query.serverUrl = serverUrl;
    query.mailbox = L"bob@example.org";
    query.calendarFolder = L"calendar";
    // The callback captures the fixture, so no pop-up may outlive it.
    popup = new gui::CalendarPopup(button, query, L"Bob Example", [this] {
      ++destroyed;
      popup = nullptr;
    }, s);
    return popup;
  }
  // The schedule source: the address goes to the constructor as a string, and the answer comes
  // through schedule.done.
  gui::CalendarPopup* Open() {
    gui::CalendarPopupServices s;
    s.presenceManager = &schedule;
    // Reads `remote` when called, not when the pop-up is opened.
    s.remoteSettings = [this] { return remote; };
    s.timers = &timers;
    s.now = [] { return time_from_string(kNow); };
    popup = new gui::CalendarPopup(button, L"bob@example.org", L"Bob Example", [this] {
      ++destroyed;
      popup = nullptr;
    }, s);
    return popup;
  }

  testlook::TestLook look;
  // As a member it is set before the constructor's body runs and lasts until the destructor's body
  // has removed the last pop-up.
  testsupport::ScopedTz berlin{"Europe/Berlin"};
  // The activities give both the words and the lamps of the rows: "meeting" is not available and
  // gets the red one, "office" is available and gets the green one, and "away" has its own
  // although it is not available either.
  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>me</user-id><activities>"
      "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
      "<activity id=\"office\" available=\"1\">In the office</activity>"
      "<activity id=\"away\" available=\"0\">Away</activity>"
      "</activities></user-settings></user-info>");
  PresenceManagerDouble schedule;
  testsupport::ManualTimerSource timers;
  wxFrame* opener = nullptr;
  wxButton* button = nullptr;
  // The opener tests name a local variable `opener`, which hides the frame of that name; this
  // reaches the frame all the same.
  wxFrame* opener_frame() const { return opener; }
  gui::CalendarPopup* popup = nullptr;
  // Counts the closing callbacks, so a test can tell that a late answer caused no further one.
  int destroyed = 0;
};

TEST_F(CalendarPopupTest, ShowsTheDayAndClosesAfterSevenSeconds) {
  Open();
  EXPECT_EQ("Fetching calendar...", popup->GetStatusText());
  // The question is asked while the pop-up is being constructed. 23 hours after 22:30 is 21:30 on
  // the next day, less one microsecond; the final 2 is the `kind` argument.
  ASSERT_EQ(std::vector<std::wstring>{L"bob@example.org 2026-Dec-17 22:30:00 2026-Dec-18 21:29:59.999999 2"},
            schedule.asked);
  // Below the button, flush with its left edge.
  EXPECT_EQ(button->ClientToScreen(wxPoint(0, 0)).x, popup->GetPosition().x);
  auto document = boost::make_shared<mdl::presence::PresenceDocument>();
  // Each entry covers one case: an activity, a busy type without an activity on the next local
  // day, a private entry whose subject must not show, and the activity that has its own lamp.
  document->presences = {
      Appointment("2026-12-17 22:40:00", "2026-12-17 22:55:00", L"Planning", L"meeting"),
      Appointment("2026-12-17 23:30:00", "2026-12-18 01:00:00", L"Night shift", L"", std::wstring(L"OOF")),
      Appointment("2026-12-17 22:45:00", "2026-12-17 23:10:00", L"Dentist", L"office", std::nullopt, true),
      Appointment("2026-12-17 22:50:00", "2026-12-17 22:58:00", L"Lunch", L"away"),
  };
  // The slot runs within this call, so the status and the rows can be read on the next lines
  // without pumping events.
  schedule.done(200, document);
  EXPECT_EQ("Calendar of Bob Example:", popup->GetStatusText());
  // "Night shift" starts at 23:30 UTC, which is 00:30 on the 18th in Berlin, hence "Tomorrow".
  // "Dentist" ends at 23:10 UTC, which is 00:10, so its end is left out, and its subject is
  // replaced because it is private.
  EXPECT_EQ((std::vector<std::wstring>{L"23:40|-|23:55|Planning||[In a meeting]",
                                       L"Tomorrow|||Night shift||[Out of Office]",
                                       L"23:45|||Private Appointment||[In the office]",
                                       L"23:50|-|23:58|Lunch||[Away]"}),
            popup->GetRowTexts());
  // Away has a lamp of its own, not the busy one.
  EXPECT_EQ((std::vector<std::wstring>{L"status_red_mini.png", L"empty_stat_mini.png", L"status_green_mini.png",
                                       L"status_away_mini.png"}),
            popup->GetRowIcons());
  testsupport::gui::PumpIdle();
  // "staticText" is the default name of a wxStaticText; the search returns the first one, which is
  // the title.
  wxWindow* title = popup->FindWindow("staticText");
  ASSERT_NE(nullptr, title);
  // Once the window manager has given the pop-up its new size.
  EXPECT_TRUE(testsupport::gui::PumpUntil(
      [&] { return title->GetSize().x >= title->GetTextExtent(title->GetLabel()).x; }))
      << "the bold title is cut: " << title->GetSize().x << " of " << title->GetTextExtent(title->GetLabel()).x;
  testsupport::gui::SaveScreenshot(*popup, "calendar-popup-berlin-2330");
  // One millisecond short of the limit the pop-up must still be there; the next one closes it.
  // Advance runs the timer itself, so no events need pumping in between.
  timers.Advance(gui::CalendarPopup::kCloseAfterMs - 1);
  EXPECT_NE(nullptr, popup);
  timers.Advance(1);
  EXPECT_EQ(nullptr, popup) << "closed";
}

TEST_F(CalendarPopupTest, ARefusedScheduleShowsWhyAndStays) {
  Open();
  // A refusal comes without a document, so the pop-up must not depend on one when the code reports
  // a failure.
  schedule.done(403, nullptr);
  EXPECT_EQ("Can't fetch calendar. Unauthorized.", popup->GetStatusText());
  // The closing timer belongs to a calendar that was shown; an error stays until the user closes
  // it.
  EXPECT_EQ(0u, timers.Pending()) << "no self-close for a failure";
  testsupport::gui::SaveScreenshot(*popup, "calendar-popup-refused");
}

TEST_F(CalendarPopupTest, EscapeOrAClickClosesItAndALateAnswerFindsNothing) {
  Open();
  // It takes the activation, and so the keys, from the window it opened on.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return popup && popup->IsActive(); }));
  testsupport::gui::PressKey(WXK_ESCAPE);
  // The key travels through the event loop, so the closing has to be waited for rather than
  // checked at once.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return popup == nullptr; }));
  testsupport::gui::PumpIdle();
  // Taken after the closing, so the late answer is measured alone: it must add no further call of
  // the callback.
  const int closings = destroyed;
  schedule.done(200, boost::make_shared<mdl::presence::PresenceDocument>());
  EXPECT_EQ(closings, destroyed) << "the late answer reaches nothing";

  // As a user's next click would, the second opens once the window manager
  // has given the contacts' window back its activation: given while the
  // pop-up is open, it would take the pop-up's and close it.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return opener->IsActive(); }));
  Open();
  schedule.done(200, boost::make_shared<mdl::presence::PresenceDocument>());
  // The click further down needs a pop-up that is on the screen and active; before that the
  // pointer could land on the contacts' window.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return popup && popup->IsShownOnScreen() && popup->IsActive(); }));
  testsupport::gui::MovePointerTo(popup->GetScreenRect().GetTopLeft() + wxPoint(3, 3));
  testsupport::gui::PumpIdle();
  ASSERT_NE(nullptr, popup) << "moving over it keeps it";
  // A release over one of its texts closes it as one over the pop-up does.
  wxWindow* text = popup->FindWindow("staticText");
  ASSERT_NE(nullptr, text);
  testsupport::gui::ClickOn(*text);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return popup == nullptr; }));
}

// The Exchange source: the mailbox's items come in local wall-clock time and
// are shown in local time; the query's window is the local one.
TEST_F(CalendarPopupTest, ExchangeShowsTheMailboxsAppointmentsInLocalTime) {
  ExchangeDouble client;
  OpenOnExchange(client, L"https://mail.example.org/ews/exchange.asmx");
  EXPECT_EQ("Fetching calendar...", popup->GetStatusText());
  // The query goes out during construction, before any event is pumped.
  ASSERT_EQ(1u, client.queries.size());
  // 22:30 UTC is 23:30 in Berlin; the window starts at the last tenth.
  EXPECT_EQ(L"https://mail.example.org/ews/exchange.asmx : bob@example.org/calendar 600 2026-Dec-17 23:30:00 "
            L"2026-Dec-18 23:29:59",
            ExchangeDouble::Describe(client.queries[0]->asked));
  // These times are already local, so 23:40 is shown as 23:40. Privacy 1 hides the subject while 2
  // does not, and busy type 9 is outside the known ones and becomes "Unknown".
  client.Answer({
      Period("2026-12-17 23:40:00", "2026-12-17 23:55:00", L"Planning", exchange::CalendarItem::Busy),
      Period("2026-12-18 09:00:00", "2026-12-18 10:00:00", L"Review", exchange::CalendarItem::Tentative),
      Period("2026-12-17 23:45:00", "2026-12-18 00:15:00", L"Dentist", exchange::CalendarItem::OutOfOffice, 1),
      Period("2026-12-17 23:50:00", "2026-12-17 23:58:00", L"Lunch", exchange::CalendarItem::Free, 2),
      Period("2026-12-17 23:51:00", "2026-12-17 23:59:00", L"", 9),
  });
  EXPECT_EQ("Calendar of Bob Example:", popup->GetStatusText());
  EXPECT_EQ((std::vector<std::wstring>{L"23:40|-|23:55|Planning||[Busy]", L"Tomorrow|||Review||[Tentative]",
                                       L"23:45|||Private Appointment||[Out of Office]",
                                       L"23:50|-|23:58|Lunch||[Free]", L"23:51|-|23:59|||[Unknown]"}),
            popup->GetRowTexts());
  EXPECT_FALSE(client.queries[0]->withdrawn) << "kept while the calendar shows";
  testsupport::gui::PumpIdle();
  testsupport::gui::SaveScreenshot(*popup, "calendar-popup-exchange-berlin-2330");
  timers.Advance(gui::CalendarPopup::kCloseAfterMs);
  EXPECT_EQ(nullptr, popup) << "closed";
  // Closing the pop-up destroyed its request. The record can still be read because `client` holds
  // it too.
  EXPECT_TRUE(client.queries[0]->withdrawn);
}

// Exchange's failures in the words of the status line; the pop-up stays.
TEST_F(CalendarPopupTest, AnExchangeFailureShowsWhyAndStays) {
  // In the first row no response came, so the transfer code 7 is shown; in the others the response
  // code decides, in words for 401 and 500 and as a number for 404.
  const struct {
    int transferCode;
    long responseCode;
    const char* shown;
  } rows[] = {
      {7, 0, "Can't fetch calendar. CURLcode: 7."},
      {0, 401, "Can't fetch calendar. Unauthorized."},
      {0, 500, "Can't fetch calendar. Internal Server Error."},
      {0, 404, "Can't fetch calendar. Response code: 404."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    // A new client for each row, so queries[0] and queries.back() both mean this row's query.
    ExchangeDouble client;
    gui::CalendarPopupServices s;
    s.exchange = &client;
    s.timers = &timers;
    popup = new gui::CalendarPopup(button, exchange::CalendarQuery(), L"Bob Example", [this] {
      ++destroyed;
      popup = nullptr;
    }, s);
    client.Fail(row.transferCode, row.responseCode);
    EXPECT_EQ(row.shown, popup->GetStatusText());
    EXPECT_EQ(0u, timers.Pending()) << "no self-close for a failure";
    if (row.transferCode == 7) testsupport::gui::SaveScreenshot(*popup, "calendar-popup-exchange-unreachable");
    // The pop-up goes before `client` leaves its scope, and pumping lets wxWidgets finish the
    // deletion before the next row opens another.
    popup->Destroy();
    EXPECT_TRUE(client.queries[0]->withdrawn);
    testsupport::gui::PumpIdle();
  }
}

// The account's own Exchange client against the fake Exchange server, which
// keeps its calendars in UTC: through the web services, and through
// Exchange 2003's calendar search once the engine knows them missing.
TEST_F(CalendarPopupTest, TheAccountsExchangeClientFillsIt) {
  testsupport::TempDir temp;
  testsupport::FakeServer server(temp.Path());
  // In Berlin time Planning runs from 23:40 to 23:55, Dentist from 23:45 to 00:15 and Review from
  // 09:00 on the 18th. The first event states no busy type and is expected as "Busy".
  server.SetState(R"({"exchange": {"mailboxes": {"bob@example.org": {"events": [
      {"start": "2026-12-17T22:40:00Z", "end": "2026-12-17T22:55:00Z", "subject": "Planning"},
      {"start": "2026-12-17T22:45:00Z", "end": "2026-12-17T23:15:00Z", "busy": "OOF", "subject": "Dentist",
       "private": true},
      {"start": "2026-12-18T08:00:00Z", "end": "2026-12-18T09:00:00Z", "busy": "Tentative",
       "subject": "Review"}]}}}})");
  // Each of these objects is built on earlier ones, so the order of declaration matters: they are
  // destroyed in reverse, the client first.
  const auto http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine(http);
  mediatest::MemorySettings settings;
  httptest::FakeAccount account(engine, settings);
  exchange::ExchangeCalendars client(account, timers);
  // The web services must come first: the call that marks them unavailable changes the shared HTTP
  // manager, and nothing in the loop takes it back.
  for (const bool webServices : {true, false}) {
    SCOPED_TRACE(webServices ? "web services" : "Exchange 2003");
    if (!webServices) http->SetExchangeWsUnavailable();
    // As a row opens it: from the contacts' window, active again once the
    // pop-up before has gone. Opened while the window manager still gave
    // the focus back, the pop-up lost it at once and closed (as it does
    // when the user clicks elsewhere), and the wait read a pop-up that was
    // gone.
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*opener));
    OpenOnExchange(client, brisol::Utf8ToWide(server.Url("")));
    // This answer comes over a real connection, so events are pumped until the status changes. The
    // test for null comes first, as the pop-up may close during the wait and must then not be
    // asked for its text.
    ASSERT_TRUE(testsupport::gui::PumpUntil(
        [&] { return popup == nullptr || popup->GetStatusText() != "Fetching calendar..."; }));
    ASSERT_NE(nullptr, popup) << "closed before the calendar came";
    EXPECT_EQ("Calendar of Bob Example:", popup->GetStatusText());
    EXPECT_EQ((std::vector<std::wstring>{L"23:40|-|23:55|Planning||[Busy]",
                                         L"23:45|||Private Appointment||[Out of Office]",
                                         L"Tomorrow|||Review||[Tentative]"}),
              popup->GetRowTexts());
    // Both ways give the same rows, so only the method of the last request proves which one was
    // used.
    EXPECT_EQ(webServices ? "POST" : "SEARCH", server.Requests().back().method);
    testsupport::gui::PumpIdle();
    if (webServices) testsupport::gui::SaveScreenshot(*popup, "calendar-popup-fake-exchange");
    popup->Destroy();
    testsupport::gui::PumpIdle();
  }
}

// The contact row's calendar button: the source the configuration gives,
// opened below the button by a click, or nothing.
class CalendarOpenerTest : public CalendarPopupTest {
 protected:
  // Builds an opener for one configuration and makes it the one that the button's click reaches.
  // The opener gets a plain pointer to `local`, so those settings must be in place beforehand and
  // must outlive it.
  std::unique_ptr<gui::CalendarPopupOpener> MakeOpener(const std::string& document, bool withSchedule,
                                                       bool withExchange) {
    // Replaced before the opener exists; the lambda below hands out whatever `remote` holds at the
    // time it is called.
    remote = boost::make_shared<mdl::RemoteSettings>(document);
    gui::CalendarPopupServices s;
    s.presenceManager = withSchedule ? &schedule : nullptr;
    s.exchange = withExchange ? &client : nullptr;
    s.remoteSettings = [this] { return remote; };
    s.timers = &timers;
    s.now = [] { return time_from_string(kNow); };
    auto opener = std::make_unique<gui::CalendarPopupOpener>(s, local.get());
    active = opener.get();
    return opener;
  }
  CalendarOpenerTest() {
    // Bound once for all openers: the click goes to whichever one is active, so the tests take the
    // same path through the event loop as a user's click.
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      if (active) active->Open(*button, owner);
    });
  }
  // A part that is not wanted is left out rather than written as disabled; a missing feature
  // counts as switched off.
  static std::string Document(bool calendarIntegration, bool exchangeUrl) {
    return std::string("<user-info><user-settings><user-id>me</user-id>") +
           (calendarIntegration
                ? "<features><feature><name>calendarIntegration</name><enabled>true</enabled></feature></features>"
                : "") +
           (exchangeUrl ? "<exchange-settings><url>https://mail.example.org/ews/exchange.asmx</url>"
                          "</exchange-settings>"
                        : "") +
           "</user-settings></user-info>";
  }

  ExchangeDouble client;
  std::unique_ptr<mediatest::MemorySettings> local = std::make_unique<mediatest::MemorySettings>();
  gui::CalendarPopupOpener* active = nullptr;
  gui::CalendarOwner owner{L"bob@example.org", L"Bob Example", L"bob@mail.example.org", L""};
};

TEST_F(CalendarOpenerTest, TheConfigurationChoosesTheSource) {
  using Source = gui::CalendarPopupOpener::Source;
  // `asked` is the one line that the expected source must record, in the schedule's form or in
  // that of Describe. The second row could use Exchange and still expects None, because the
  // enabled feature rules out a fallback. Most of the later rows each take away one thing that
  // Exchange needs: the password, the switch, the address, the mailbox or the client.
  const struct {
    const char* name;
    bool calendarIntegration, exchangeUrl, schedule, exchange;
    std::map<std::wstring, std::wstring> settings;
    std::wstring mailbox, folder;
    Source source;
    std::wstring asked;
  } rows[] = {
      {"the server's schedule", true, true, true, true, {}, L"bob@mail.example.org", L"", Source::Schedule,
       L"bob@example.org 2026-Dec-17 22:30:00 2026-Dec-18 21:29:59.999999 2"},
      {"no schedule service", true, true, false, true, {}, L"bob@mail.example.org", L"", Source::None, L""},
      {"Exchange with the desktop login", false, true, true, true, {}, L"bob@mail.example.org", L"",
       Source::Exchange,
       L"https://mail.example.org/ews/exchange.asmx : bob@mail.example.org/calendar 600 2026-Dec-17 23:30:00 "
       L"2026-Dec-18 23:29:59"},
      {"Exchange with stored credentials and a folder", false, true, true, true,
       {{L"/server/exchange/windows-login", L"0"}, {L"/server/exchange/user-name", L"alice"},
        {L"/server/exchange/user-pwd", L"secret"}},
       L"bob@mail.example.org", L"Kalender", Source::Exchange,
       L"https://mail.example.org/ews/exchange.asmx alice:secret bob@mail.example.org/Kalender 600 "
       L"2026-Dec-17 23:30:00 2026-Dec-18 23:29:59"},
      {"no password", false, true, true, true,
       {{L"/server/exchange/windows-login", L"0"}, {L"/server/exchange/user-name", L"alice"}},
       L"bob@mail.example.org", L"", Source::None, L""},
      {"Exchange switched off", false, true, true, true, {{L"/server/exchange/enabled", L"0"}},
       L"bob@mail.example.org", L"", Source::None, L""},
      {"no Exchange address", false, false, true, true, {}, L"bob@mail.example.org", L"", Source::None, L""},
      {"no mailbox published", false, true, true, true, {}, L"", L"", Source::None, L""},
      {"no Exchange client", false, true, true, false, {}, L"bob@mail.example.org", L"", Source::None, L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The opener of the previous row has gone by now, so none is left holding a pointer to the
    // settings replaced here.
    local = std::make_unique<mediatest::MemorySettings>();
    for (const auto& [key, value] : row.settings) local->SetString(key, value);
    owner.mailbox = row.mailbox;
    owner.calendarFolder = row.folder;
    // Both records are emptied, so the checks below see only what this row asked.
    schedule.asked.clear();
    client.queries.clear();
    auto opener = MakeOpener(Document(row.calendarIntegration, row.exchangeUrl), row.schedule, row.exchange);
    exchange::ExchangeSettings found;
    // Choosing a source opens nothing and asks nobody, so it can be checked before the click
    // without disturbing the counts.
    EXPECT_EQ(row.source, opener->ChooseSource(owner, found));
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*opener_frame()));
    testsupport::gui::ClickOn(*button);
    if (row.source == Source::None) {
      // The click must have been handled before the checks; otherwise an empty record would prove
      // nothing.
      testsupport::gui::PumpIdle();
      EXPECT_EQ(nullptr, opener->GetPopup());
      EXPECT_TRUE(schedule.asked.empty());
      EXPECT_TRUE(client.queries.empty());
      continue;
    }
    ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return opener->GetPopup() != nullptr; }));
    gui::CalendarPopup* shown = opener->GetPopup();
    ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return shown->IsShownOnScreen(); }));
    // Just below the button, flush with its left edge.
    const wxPoint below = button->ClientToScreen(wxPoint(0, button->GetSize().y));
    // The window manager may place the window with a delay, so the position is waited for.
    EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return shown->GetScreenPosition() == below; }))
        << shown->GetScreenPosition().x << "," << shown->GetScreenPosition().y;
    if (row.source == Source::Schedule) {
      // Besides the right question to the chosen source, the other source must not have been asked
      // at all.
      EXPECT_EQ(std::vector<std::wstring>{row.asked}, schedule.asked);
      EXPECT_TRUE(client.queries.empty());
    } else {
      ASSERT_EQ(1u, client.queries.size());
      EXPECT_EQ(row.asked, ExchangeDouble::Describe(client.queries[0]->asked));
      EXPECT_TRUE(schedule.asked.empty());
    }
    // The weak reference becomes null when the window is deleted. It is needed because GetPopup
    // cannot be called once the opener has gone.
    const wxWeakRef<gui::CalendarPopup> watched(shown);
    opener.reset();
    // The button's handler would otherwise still call the opener that was just destroyed.
    active = nullptr;
    EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return !watched; })) << "the opener's end closes it";
    testsupport::gui::PumpIdle();
  }
}

// One pop-up at a time: a second click closes the first and withdraws its
// query, whose late answer then reaches nothing; a click in the pop-up and
// a click on another window close it too.
TEST_F(CalendarOpenerTest, ANewOpeningOrAClickClosesThePopupAndWithdrawsItsQuery) {
  // The feature is off and an Exchange address is given, so each click makes one Exchange query,
  // which numbers the openings.
  auto opener = MakeOpener(Document(false, true), true, true);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*opener_frame()));
  testsupport::gui::ClickOn(*button);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return client.queries.size() == 1; }));
  gui::CalendarPopup* first = opener->GetPopup();
  ASSERT_NE(nullptr, first);
  testsupport::gui::ClickOn(*button);
  // The count of queries is awaited, not the pop-up: GetPopup is already non-null from the first
  // opening and would end the wait too early.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return client.queries.size() == 2; }));
  EXPECT_TRUE(client.queries[0]->withdrawn);
  EXPECT_FALSE(client.queries[1]->withdrawn);
  gui::CalendarPopup* second = opener->GetPopup();
  ASSERT_NE(nullptr, second);
  // From here on `first` serves only as an address to compare; the window behind it may already be
  // deleted.
  EXPECT_NE(first, second);
  // Goes to the newest query, the second one. The rows appear although the first pop-up was closed
  // in between.
  client.Answer({Period("2026-12-17 23:40:00", "2026-12-17 23:55:00", L"Planning", exchange::CalendarItem::Busy)});
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return second->IsShownOnScreen(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"23:40|-|23:55|Planning||[Busy]"}), second->GetRowTexts());
  // This is real time; the pop-up's own timer moves only through Advance, so the wait cannot close
  // it.
  testsupport::gui::PumpFor(std::chrono::milliseconds(200));
  // The screen as it is: raising the contacts' window would close the pop-up.
  testsupport::gui::SaveScreenArea(opener_frame()->GetScreenPosition().x, opener_frame()->GetScreenPosition().y,
                                   420, 260, "calendar-popup-below-its-button");

  // It has the activation (and so the keys); moving over it keeps it; a
  // click in it, even on its row's picture, closes it.
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return second->IsActive(); }));
  ASSERT_EQ(second, opener->GetPopup());
  testsupport::gui::MovePointerTo(second->GetScreenRect().GetTopLeft() + wxPoint(10, 10));
  testsupport::gui::PumpIdle();
  ASSERT_EQ(second, opener->GetPopup());
  // "staticBitmap" is the default name of a wxStaticBitmap. Like a text, a picture receives the
  // click itself, not the pop-up behind it.
  wxWindow* picture = second->FindWindow("staticBitmap");
  ASSERT_NE(nullptr, picture);
  testsupport::gui::ClickOn(*picture);
  // The opener did not close this one itself; it learns of it through the closing callback, which
  // clears the shared pointer.
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return opener->GetPopup() == nullptr; }));
  // Back on the contacts' window before the next opening, as in
  // CalendarPopupTest.EscapeOrAClickClosesItAndALateAnswerFindsNothing.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return opener_frame()->IsActive(); }));

  // Activating another window closes it while it still fetches.
  testsupport::gui::ClickOn(*button);
  // This query is never answered, so the pop-up is still fetching when it loses the activation.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return client.queries.size() == 3; }));
  gui::CalendarPopup* third = opener->GetPopup();
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return third->IsShownOnScreen() && third->IsActive(); }));
  // Placed to the right of the contacts' window, which spans 100 to 400, so the click below lands
  // on this frame.
  auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(600, 100), wxSize(200, 150));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*other));
  testsupport::gui::ClickOn(*other);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return opener->GetPopup() == nullptr; }));
  // Closing during the fetch has to withdraw the query as well, or its answer would call back into
  // a closed pop-up.
  EXPECT_TRUE(client.queries[2]->withdrawn);
  other->Destroy();
  testsupport::gui::PumpIdle();
}

}  // namespace
