// The calendar pop-up: its rows at a fixed time in a fixed zone, its
// failures, and the ways it closes.
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>

#include "brisolutils/text_conversions.h"
#include "calendarpopup/calendar_popup.h"
#include "engine/presence/ipresence_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/manual_timer_source.h"
#include "support/scoped_tz.h"
#include "test_look.h"

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

struct PresenceManagerDouble : mdl::presence::IPresenceManager {
  ResultSignal::Connection GetPresences(const std::wstring& address, const ptime& start, const ptime& end,
                                        const ResultSignal::Slot& slot, int kind) override {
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

TEST(CalendarRowsTest, TimeCellsFollowTheLocalDay) {
  testsupport::ScopedTz berlin("Europe/Berlin");
  const ptime now = time_from_string(kNow);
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
  EXPECT_EQ(time_from_string("2026-12-17 14:30:25"), gui::GetCalendarPeriod(at).first);
  EXPECT_EQ(time_from_string("2026-12-18 14:30:24"), gui::GetCalendarPeriod(at).second);
  EXPECT_EQ(at, gui::GetSchedulePeriod(at).first);
  EXPECT_EQ(time_from_string("2026-12-18 13:37:24.999999"), gui::GetSchedulePeriod(at).second);

  EXPECT_EQ(L"Out of Office", gui::GetPresenceBusyTypeText(L"oOf"));
  EXPECT_EQ(L"Working elsewhere", gui::GetPresenceBusyTypeText(L"WORKINGELSEWHERE"));
  EXPECT_EQ(L"Unknown", gui::GetPresenceBusyTypeText(L""));
  EXPECT_EQ(L"Tentative", gui::GetExchangeBusyTypeText(2));
  EXPECT_EQ(L"Unknown", gui::GetExchangeBusyTypeText(7));

  EXPECT_EQ(L"Unauthorized", gui::GetCalendarFailureReason(0, 403));
  EXPECT_EQ(L"Unauthorized", gui::GetCalendarFailureReason(0, 401));
  EXPECT_EQ(L"Internal Server Error", gui::GetCalendarFailureReason(0, 500));
  EXPECT_EQ(L"CURLcode: 7", gui::GetCalendarFailureReason(7, 0));
  EXPECT_EQ(L"Response code: 404", gui::GetCalendarFailureReason(0, 404));
  EXPECT_EQ(L"status_green_mini.png", gui::MiniIconName(L"status_green.png"));
}

class CalendarPopupTest : public testing::Test {
 protected:
  CalendarPopupTest() {
    opener = new wxFrame(nullptr, wxID_ANY, "contacts", wxPoint(100, 100), wxSize(300, 200));
    button = new wxButton(opener, wxID_ANY, "Calendar", wxPoint(20, 20));
    opener->Show();
  }
  ~CalendarPopupTest() override {
    if (popup) popup->Destroy();
    opener->Destroy();
    testsupport::gui::PumpIdle();
  }
  gui::CalendarPopup* Open() {
    gui::CalendarPopupServices s;
    s.presenceManager = &schedule;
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
  testsupport::ScopedTz berlin{"Europe/Berlin"};
  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>me</user-id><activities>"
      "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
      "<activity id=\"office\" available=\"1\">In the office</activity>"
      "</activities></user-settings></user-info>");
  PresenceManagerDouble schedule;
  testsupport::ManualTimerSource timers;
  wxFrame* opener = nullptr;
  wxButton* button = nullptr;
  gui::CalendarPopup* popup = nullptr;
  int destroyed = 0;
};

TEST_F(CalendarPopupTest, ShowsTheDayAndClosesAfterSevenSeconds) {
  Open();
  EXPECT_EQ("Fetching calendar...", popup->GetStatusText());
  ASSERT_EQ(std::vector<std::wstring>{L"bob@example.org 2026-Dec-17 22:30:00 2026-Dec-18 21:29:59.999999 2"},
            schedule.asked);
  // Below the button, flush with its left edge.
  EXPECT_EQ(button->ClientToScreen(wxPoint(0, 0)).x, popup->GetPosition().x);
  auto document = boost::make_shared<mdl::presence::PresenceDocument>();
  document->presences = {
      Appointment("2026-12-17 22:40:00", "2026-12-17 22:55:00", L"Planning", L"meeting"),
      Appointment("2026-12-17 23:30:00", "2026-12-18 01:00:00", L"Night shift", L"", std::wstring(L"OOF")),
      Appointment("2026-12-17 22:45:00", "2026-12-17 23:10:00", L"Dentist", L"office", std::nullopt, true),
  };
  schedule.done(200, document);
  EXPECT_EQ("Calendar of Bob Example:", popup->GetStatusText());
  EXPECT_EQ((std::vector<std::wstring>{L"23:40|-|23:55|Planning||[In a meeting]",
                                       L"Tomorrow|||Night shift||[Out of Office]",
                                       L"23:45|||Private Appointment||[In the office]"}),
            popup->GetRowTexts());
  testsupport::gui::PumpIdle();
  testsupport::gui::SaveScreenshot(*popup, "calendar-popup-berlin-2330");
  timers.Advance(gui::CalendarPopup::kCloseAfterMs - 1);
  EXPECT_EQ(0, destroyed);
  timers.Advance(1);
  EXPECT_EQ(1, destroyed);
}

TEST_F(CalendarPopupTest, ARefusedScheduleShowsWhyAndStays) {
  Open();
  schedule.done(403, nullptr);
  EXPECT_EQ("Can't fetch calendar. Unauthorized.", popup->GetStatusText());
  EXPECT_EQ(0u, timers.Pending()) << "no self-close for a failure";
  testsupport::gui::SaveScreenshot(*popup, "calendar-popup-refused");
}

TEST_F(CalendarPopupTest, EscapeOrAClickClosesItAndALateAnswerFindsNothing) {
  Open();
  // A tool window gets no activation from the window manager: the key as
  // the toolkit hands it over.
  wxKeyEvent escape(wxEVT_CHAR);
  escape.m_keyCode = WXK_ESCAPE;
  popup->GetEventHandler()->ProcessEvent(escape);
  EXPECT_EQ(1, destroyed);
  testsupport::gui::PumpIdle();
  schedule.done(200, boost::make_shared<mdl::presence::PresenceDocument>());
  EXPECT_EQ(1, destroyed);

  Open();
  schedule.done(200, boost::make_shared<mdl::presence::PresenceDocument>());
  testsupport::gui::PumpIdle();
  wxMouseEvent motion(wxEVT_MOTION);
  popup->GetEventHandler()->ProcessEvent(motion);
  EXPECT_EQ(1, destroyed) << "moving over it keeps it";
  // A release over one of its texts closes it as one over the pop-up does.
  wxWindow* text = popup->FindWindow("staticText");
  ASSERT_NE(nullptr, text);
  wxMouseEvent release(wxEVT_LEFT_UP);
  text->GetEventHandler()->ProcessEvent(release);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return destroyed == 2; }));
}

}  // namespace
