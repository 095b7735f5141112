// The contact list's calendar polling against the fake Exchange server, on
// a clock the test moves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/exchange/contact_list_calendar_poller.h"
#include "exchange_rig.h"
#include "support/scoped_tz.h"

namespace {

using exchangetest::At;
using exchangetest::ExchangeRig;
using testsupport::FakeAnswer;

// Drives a real poller against the rig's server and timers. The poller reaches the contacts, the
// clock and the list of refusals through lambdas on this fixture, so a test changes them by
// assigning members between polls.
class CalendarPolling : public ::testing::Test, public ExchangeRig {
 protected:
  CalendarPolling() {
    // Who is on the list, in URI order: the mailboxes their presence names.
    contacts_ = {{"bob", L"bob@example.org"}, {"carol", L"carol@example.org"}, {"dave", L"dave@example.org"},
                 {"echo", std::nullopt}};
    // -1 marks a state the poller has not set, which keeps an untouched contact apart from one set
    // to 0.
    for (const auto& [name, mailbox] : contacts_) states_[name] = -1;
  }

  // Built anew at each call, so that a change of contacts_ takes effect with the poller's next
  // look at the list.
  std::vector<mdl::CalendarPolledContact> Contacts() {
    std::vector<mdl::CalendarPolledContact> contacts;
    for (const auto& [name, mailbox] : contacts_) {
      mdl::CalendarPolledContact contact;
      if (mailbox) contact.mailbox = *mailbox;
      // The init-capture makes a copy of the name: the callback outlives this loop, and a
      // structured binding cannot be captured directly in C++17.
      contact.setCalendarState = [this, name = name](int state) { states_[name] = state; };
      contacts.push_back(contact);
    }
    return contacts;
  }

  // Fires the due timer and waits until the query's outcome is in.
  void PollAndWait() {
    // Needs an armed timer, since NextDueIn is dereferenced unchecked. The outcome is in once the
    // poller has armed its next timer or holds no request any more.
    timers.Advance(*timers.NextDueIn());
    ASSERT_TRUE(testsupport::RunLoopUntil([this] { return poller_.IsArmed() || !poller_.HasRequest(); }));
  }

  // The window the latest web services query asked for, as "start end", or an empty string when
  // none was sent. It reads the first StartTime and EndTime of the body and relies on both being
  // there.
  std::string LastWindow() const {
    const auto sent = server.RequestsTo("/EWS/Exchange.asmx");
    if (sent.empty()) return "";
    const std::string& body = sent.back().body;
    const auto between = [&body](const std::string& open, const std::string& close) {
      const std::size_t from = body.find(open) + open.size();
      return body.substr(from, body.find(close, from) - from);
    };
    return between("<StartTime>", "</StartTime>") + " " + between("<EndTime>", "</EndTime>");
  }

  testsupport::ScopedTz berlin_{"Europe/Berlin"};
  std::vector<std::pair<std::string, std::optional<std::wstring>>> contacts_;
  std::map<std::string, int> states_;
  boost::posix_time::ptime now_ = At("2026-12-17 09:37:25.250");
  std::vector<long> refusals_;
  // Declared last, so that the members its lambdas read are constructed before it and destroyed
  // after it.
  mdl::ContactListCalendarPoller poller_{account, [this] { return Contacts(); },
                                         [this](long status) { refusals_.push_back(status); }, timers,
                                         [this] { return now_; }};
};

// The window begins at the current time rounded down to the 10-minute slot and lasts an hour:
// 09:37:25 gives 09:30 to 10:30. A busy period that began before now sets 1, one that begins now
// or later within the window sets 2, and none sets 0.
TEST_F(CalendarPolling, SetsEachMailboxsStateFromTheFirstBusyPeriodOfTheWindow) {
  struct Row {
    const char* name;
    const char* now;
    std::string window;
    std::map<std::string, int> states;
  };
  // bob meets at 09:00, 11:00 and 13:00 local, carol at 11:30; dave's
  // mailbox is unknown and echo names none, so theirs stay.
  const Row rows[] = {
      {"bob's meeting has begun", "2026-12-17 09:37:25.250", "2026-12-17T09:30:00 2026-12-17T10:30:00",
       {{"bob", 1}, {"carol", 0}, {"dave", -1}, {"echo", -1}}},
      {"both meet within the hour", "2026-12-17 10:40:00", "2026-12-17T10:40:00 2026-12-17T11:40:00",
       {{"bob", 2}, {"carol", 2}, {"dave", -1}, {"echo", -1}}},
      {"a meeting that begins just now is soon, not now", "2026-12-17 11:00:00", "2026-12-17T11:00:00 2026-12-17T12:00:00",
       {{"bob", 2}, {"carol", 2}, {"dave", -1}, {"echo", -1}}},
      {"no meeting before the window ends", "2026-12-17 12:10:59.5", "2026-12-17T12:10:00 2026-12-17T13:10:00",
       {{"bob", 2}, {"carol", 0}, {"dave", -1}, {"echo", -1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    now_ = At(row.now);
    // The previous row left a timer of 300000 ms. The list update replaces it with the short delay
    // of 1500 ms, so each row polls at its own time.
    poller_.OnPresenceListUpdated();
    EXPECT_EQ(std::optional<std::uint64_t>(1500), timers.NextDueIn());
    PollAndWait();
    EXPECT_EQ(row.window, LastWindow());
    EXPECT_EQ(row.states, states_);
    // The next poll after the period.
    EXPECT_EQ(std::optional<std::uint64_t>(300000), timers.NextDueIn());
  }
}

// The window is 09:30 to 10:30, so the busy period from 10:00 lies within it. The state still
// becomes 0, because the first period alone decides and that one is free.
TEST_F(CalendarPolling, AFirstPeriodThatIsFreeIsNoBusyPeriod) {
  server.Script("POST", "/EWS/Exchange.asmx",
                FakeAnswer(200,
                           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<m:GetUserAvailabilityResponse "
                           "xmlns:m=\"http://schemas.microsoft.com/exchange/services/2006/messages\" "
                           "xmlns:t=\"http://schemas.microsoft.com/exchange/services/2006/types\">"
                           "<m:FreeBusyResponseArray><m:FreeBusyResponse><m:FreeBusyView><t:CalendarEventArray>"
                           "<t:CalendarEvent><t:StartTime>2026-12-17T09:00:00</t:StartTime><t:EndTime>"
                           "2026-12-17T10:00:00</t:EndTime><t:BusyType>Free</t:BusyType></t:CalendarEvent>"
                           "<t:CalendarEvent><t:StartTime>2026-12-17T10:00:00</t:StartTime><t:EndTime>"
                           "2026-12-17T11:00:00</t:EndTime><t:BusyType>Busy</t:BusyType></t:CalendarEvent>"
                           "</t:CalendarEventArray></m:FreeBusyView></m:FreeBusyResponse></m:FreeBusyResponseArray>"
                           "</m:GetUserAvailabilityResponse></s:Body></s:Envelope>"));
  // Starts from 1, so that the 0 expected below must have been written by the poll.
  states_["bob"] = 1;
  poller_.OnPresenceListUpdated();
  PollAndWait();
  EXPECT_EQ(0, states_["bob"]);
}

// A period of 30 s is raised to 60 s, and a threshold of 60 s to one slot of 600 s, hence 09:30 to
// 09:40. Larger values are taken as they are: 7200 s gives a window of two hours.
TEST_F(CalendarPolling, TheConfigurationsPeriodAndThresholdHaveTheirFloors) {
  struct Row {
    int period, threshold;
    std::uint64_t nextMs;
    std::string window;
  };
  const Row rows[] = {
      {30, 60, 60000, "2026-12-17T09:30:00 2026-12-17T09:40:00"},
      {900, 7200, 900000, "2026-12-17T09:30:00 2026-12-17T11:30:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.period);
    Configure(row.period, row.threshold);
    poller_.OnPresenceListUpdated();
    PollAndWait();
    EXPECT_EQ(row.window, LastWindow());
    EXPECT_EQ(std::optional<std::uint64_t>(row.nextMs), timers.NextDueIn());
  }
}

TEST_F(CalendarPolling, AFailedQueryClearsEveryStateAndPollingGoesOnMoreSlowly) {
  poller_.OnPresenceListUpdated();
  PollAndWait();
  ASSERT_EQ(1, states_["bob"]);
  // echo names no mailbox and no answer sets its state, yet a failed query has to clear it too.
  states_["echo"] = 2;
  server.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(500));
  // The period, then twice as long each time, at most an hour.
  for (const std::uint64_t wait : {300000u, 600000u, 1200000u, 2400000u, 3600000u, 3600000u}) {
    // The fifth wait would be 4800000 ms by doubling and is cut to 3600000. The first failure
    // still waits the plain period.
    PollAndWait();
    EXPECT_EQ((std::map<std::string, int>{{"bob", 0}, {"carol", 0}, {"dave", 0}, {"echo", 0}}), states_);
    EXPECT_EQ(std::optional<std::uint64_t>(wait), timers.NextDueIn());
  }
  // Back: the usual period again.
  server.Reset();
  // One success is enough to end the slowdown: the wait falls from an hour straight to 300000 ms.
  SetExchange(R"("auth": {"scheme": "none"})");
  PollAndWait();
  EXPECT_EQ(1, states_["bob"]);
  EXPECT_EQ(std::optional<std::uint64_t>(300000), timers.NextDueIn());
  // A 500 is a failure but no refusal of the credentials, so nothing was reported.
  EXPECT_TRUE(refusals_.empty());
}

// The first 401 is told; the second 401 and the 403 belong to the same run and stay silent. The
// 500 ends that run, so the last 403 is told again.
TEST_F(CalendarPolling, RefusedCredentialsAreToldOncePerRunOfRefusals) {
  server.Script("POST", "/EWS/Exchange.asmx", {FakeAnswer(401), FakeAnswer(401), FakeAnswer(403), FakeAnswer(500),
                                                 FakeAnswer(403)});
  poller_.OnPresenceListUpdated();
  for (int i = 0; i < 5; ++i) PollAndWait();
  EXPECT_EQ((std::vector<long>{401, 403}), refusals_);
  EXPECT_EQ(0, states_["bob"]);
}

TEST_F(CalendarPolling, NothingIsAskedWithoutAMailboxOrWhenExchangeMayNotBeAsked) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
  };
  const Row rows[] = {
      {"nobody names a mailbox", [this] { contacts_ = {{"echo", std::nullopt}}; }},
      {"the server keeps the calendars", [this] { Configure(std::nullopt, std::nullopt, true); }},
      {"switched off here", [this] { settings.SetString(L"/server/exchange/enabled", L"0"); }},
      {"no stored password without the desktop login", [this] {
         settings.SetString(L"/server/exchange/windows-login", L"0");
         settings.SetString(L"/server/exchange/user-name", L"asa");
       }},
  };
  const auto everyone = contacts_;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Everything is put back before a row arranges its case, so that its own change is the one
    // reason for silence. The first row, for instance, replaces the contacts.
    contacts_ = everyone;
    Configure();
    settings.SetString(L"/server/exchange/enabled", L"1");
    settings.SetString(L"/server/exchange/windows-login", L"1");
    row.arrange();
    poller_.OnPresenceListUpdated();
    // The delay after which a list update would have sent its query. The loop then runs on for a
    // moment, so that a request sent by mistake could reach the server.
    timers.Advance(1500);
    testsupport::RunLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(poller_.HasRequest());
    EXPECT_FALSE(poller_.IsArmed());
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(CalendarPolling, AListUpdateMovesTheNextQueryEarlierAndStopEndsEverything) {
  poller_.OnPresenceListUpdated();
  PollAndWait();
  EXPECT_EQ(std::optional<std::uint64_t>(300000), timers.NextDueIn());
  // 299000 ms are left of the period at this point. The update must shorten the wait and leave a
  // single timer, not add a second one.
  timers.Advance(1000);
  poller_.OnPresenceListUpdated();
  EXPECT_EQ(std::optional<std::uint64_t>(1500), timers.NextDueIn());
  EXPECT_EQ(1u, timers.Pending());

  // A slow answer: the list ends while it is awaited.
  server.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(200).Delay(300));
  timers.Advance(1500);
  // Waits until the second query has reached the server, so that Stop meets a request that is
  // really under way.
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return server.Requests().size() == 2; }));
  poller_.Stop();
  // Longer than the answer's delay of 300 ms: an answer that still got through would arm the next
  // poll and show below.
  testsupport::RunLoopFor(std::chrono::milliseconds(400));
  EXPECT_FALSE(poller_.HasRequest());
  EXPECT_FALSE(poller_.IsArmed());
  EXPECT_EQ(0u, timers.Pending());
}

}  // namespace
