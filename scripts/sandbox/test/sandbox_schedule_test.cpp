// The signed-in account's schedule service against the sandbox's server: a
// presence typed in one of the server's time zones reaches the server as the
// moment the user meant, through the account's own time-zone service, and
// comes back from it with its zone.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "engine/presence/ipresence_manager.h"
#include "engine/presence/presence_document.h"
#include "engine/timezone/itime_zone_manager.h"
#include "engine/useraccount/user_account.h"
#include "sandbox_program.h"
#include "support/glib_loop.h"
#include "support/scoped_tz.h"

namespace {

using namespace std::chrono_literals;
using boost::posix_time::time_from_string;
using mdl::presence::Presence;
using mdl::presence::PresenceDocument;

TEST(SandboxScheduleTest, APresenceInAZoneIsSavedAsTheMomentMeantAndListedWithItsZone) {
  // The machine's zone is UTC whatever the run's is (the date matrix sets
  // others): the times below are typed on it.
  const testsupport::ScopedTz utc("UTC");
  sandboxtest::SandboxProgram program;
  program.user = "alice";
  ASSERT_TRUE(program.Start());
  mdl::UserAccount& account = *program.account;
  mdl::timezone::ITimeZoneManager* zones = account.GetTimeZoneManager();
  ASSERT_NE(zones, nullptr);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return zones->IsTimeZonesLoaded(); }, 30s)) << program.sandbox.Logs();

  // 09:00 to 10:30 in Tokyo (UTC+9 all year), typed on a machine in UTC.
  auto document = boost::make_shared<PresenceDocument>();
  auto presence = boost::make_shared<Presence>();
  presence->name = L"Tokyo call";
  presence->activity = L"busy";
  presence->tzid = L"Asia/Tokyo";
  presence->start = time_from_string("2031-05-06 09:00:00");
  presence->end = time_from_string("2031-05-06 10:30:00");
  document->presences.push_back(presence);
  std::optional<long> saved;
  const auto connection = account.GetPresenceManager()->SavePresence(
      L"alice@127.0.0.1", document,
      [&saved](long status, const boost::shared_ptr<PresenceDocument>&) { saved = status; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return saved.has_value(); }, 30s));
  EXPECT_EQ(*saved, 201) << program.sandbox.Logs();

  boost::shared_ptr<PresenceDocument> listed;
  const auto listing = account.GetPresenceManager()->GetPresencesOfMonth(
      L"alice@127.0.0.1", 2031, 5,
      [&listed](long status, const boost::shared_ptr<PresenceDocument>& answer) {
        if (status == 200) listed = answer;
      });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listed != nullptr; }, 30s));
  // Among alice's weekly stand-by's occurrences.
  boost::shared_ptr<Presence> found;
  for (const auto& each : listed->presences) {
    if (each->name == L"Tokyo call") found = each;
  }
  ASSERT_NE(found, nullptr);
  const Presence& held = *found;
  EXPECT_EQ(held.start, time_from_string("2031-05-06 00:00:00"));
  EXPECT_EQ(held.end, time_from_string("2031-05-06 01:30:00"));
  ASSERT_TRUE(held.tzid.has_value());
  EXPECT_EQ(*held.tzid, L"Asia/Tokyo");
  program.Stop();
}

}  // namespace
