// The time zone manager against the fake server's contacts information API.
#include "engine/timezone/time_zone_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "support/doubles/account_double.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

struct Account : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  doubles::TicketsDouble tickets;
};

const char kZones[] = R"({"timeZones": {"tickets": ["TICKET3"], "zones": [
  {"tzid": "Europe/Stockholm", "region": "Europe", "country": "Sweden", "city": "Stockholm"},
  {"tzid": "Asia/Tokyo", "region": "Asia", "country": "Japan", "city": "Tokyo"},
  {"tzid": "Etc/GMT+1", "region": "Etc", "country": "", "city": ""}],
  "names": {"sv_SE": {"Europe/Stockholm": {"country": "Sverige"}, "Asia/Tokyo": {"country": "Japan",
            "city": "Tokio"}}}}})";

class TimeZoneManagerTest : public ::testing::Test {
 protected:
  TimeZoneManagerTest() {
    server_.SetState(kZones);
    settings_.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
    Configure("sv", "SE");
    updates_ = manager_.ConnectTimeZonesUpdated([this] { ++updated_; });
  }
  ~TimeZoneManagerTest() override {
    manager_.Stop();
    testsupport::RunLoopFor(std::chrono::milliseconds(10));
  }

  void Configure(const std::string& language, const std::string& country, const std::string& apiUrl = "") {
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><locale><language>" + language + "</language><country>" + country +
        "</country></locale></user-settings><configuration-settings>" +
        (apiUrl.empty() ? "" : "<timezone-uri>" + apiUrl + "</timezone-uri>") +
        "</configuration-settings></user-info>");
  }

  // Waits for the next update of the list.
  bool Updated() {
    const int before = updated_;
    return testsupport::RunLoopUntil([&] { return updated_ > before; });
  }
  bool StartAndWait() {
    const int before = updated_;
    manager_.Start();
    return testsupport::RunLoopUntil([&] { return updated_ > before; });
  }
  // The REST queue's wait before it asks again after a 403 passes at once.
  bool RefetchAndWait(long ticketStatus = 200) {
    const int before = updated_;
    account_.tickets.fetched(ticketStatus, 0);
    return testsupport::RunLoopUntil([&] {
      if (timers_.Pending()) timers_.Advance(10000);
      return updated_ > before;
    });
  }

  std::vector<std::wstring> Zones() const {
    std::vector<std::wstring> zones;
    for (const auto& zone : manager_.GetTimeZones()) {
      zones.push_back(zone->GetTzId() + L"|" + zone->GetRegion() + L"|" + zone->GetCountry() + L"|" +
                      zone->GetCity());
    }
    return zones;
  }

  struct Offset {
    int calls = 0;
    long status = -1;
    long offset = -1;
  };
  mdl::timezone::ITimeZoneManager::OffsetSignal::Connection AskOffset(const char* when, const std::wstring& tzid,
                                                                      Offset& result) {
    return manager_.GetOffsetWhen(boost::posix_time::time_from_string(when), tzid, [&result](long status, long offset) {
      ++result.calls;
      result.status = status;
      result.offset = offset;
    });
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  mediatest::MemorySettings settings_;
  Account account_{engine_, settings_};
  testsupport::ManualTimerSource timers_;
  mdl::timezone::TimeZoneManager manager_{account_, timers_};
  mdl::timezone::ITimeZoneManager::UpdatedSignal::Connection updates_;
  int updated_ = 0;
};

TEST_F(TimeZoneManagerTest, FetchesTheZonesInTheUsersLanguageOrderedById) {
  struct Row {
    const char* name;
    std::string language, country;
    std::optional<std::string> locale;
    std::vector<std::wstring> zones;
  };
  const std::vector<std::wstring> plain = {L"Asia/Tokyo|Asia|Japan|Tokyo", L"Etc/GMT+1|Etc||",
                                           L"Europe/Stockholm|Europe|Sweden|Stockholm"};
  const Row rows[] = {
      {"language and country", "sv", "SE", "sv_SE",
       {L"Asia/Tokyo|Asia|Japan|Tokio", L"Etc/GMT+1|Etc||", L"Europe/Stockholm|Europe|Sverige|Stockholm"}},
      {"no country", "sv", "", "sv_", plain},
      {"no language: no locale", "", "SE", std::nullopt, plain},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.SetState(kZones);
    Configure(row.language, row.country);
    ASSERT_TRUE(StartAndWait());
    EXPECT_TRUE(manager_.IsTimeZonesLoaded());
    EXPECT_EQ(row.zones, Zones());
    const auto sent = server_.RequestsTo("/api/contacts/v1/info/timezones");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(row.locale, sent[0].QueryValue("locale"));
    EXPECT_EQ("TICKET3", sent[0].QueryValue("t").value_or(""));
    manager_.Stop();
    testsupport::RunLoopFor(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(540, manager_.GetTimeZones().front()->GetOffset());
}

TEST_F(TimeZoneManagerTest, TheConfiguredAddressIsTakenAsItIs) {
  server_.Script("GET", "/tz/zones", FakeAnswer(200, "<timezones><timezone><tzid>UTC</tzid></timezone></timezones>"));
  Configure("sv", "SE", server_.Url("/tz/zones?view=all"));
  ASSERT_TRUE(StartAndWait());
  EXPECT_EQ((std::vector<std::wstring>{L"UTC|||"}), Zones());
  const auto sent = server_.Requests();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("/tz/zones", sent[0].path);
  EXPECT_EQ("all", sent[0].QueryValue("view").value_or(""));
  EXPECT_EQ("sv_SE", sent[0].QueryValue("locale").value_or(""));
}

TEST_F(TimeZoneManagerTest, AnswersAreReadAsTheyCome) {
  struct Row {
    const char* name;
    std::string answer;
    std::vector<std::wstring> zones;
  };
  const Row rows[] = {
      {"two zones of one id: the first stays",
       "<timezones><timezone><tzid>B</tzid><city>first</city></timezone><timezone><tzid>A</tzid></timezone>"
       "<timezone><tzid>B</tzid><city>second</city></timezone></timezones>",
       {L"A|||", L"B|||first"}},
      {"elements of any namespace, others skipped with their content",
       "<t:timezones xmlns:t=\"urn:x\"><t:timezone><t:tzid>A</t:tzid><note><tzid>B</tzid></note></t:timezone>"
       "</t:timezones>",
       {L"A|||"}},
      {"an empty answer: no zones", "", {}},
      {"another document element", "<zones><timezone><tzid>A</tzid></timezone></zones>", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script("GET", "/api/contacts/v1/info/timezones", FakeAnswer(200, row.answer));
    ASSERT_TRUE(manager_.IsRunning() ? RefetchAndWait() : StartAndWait());
    EXPECT_TRUE(manager_.IsTimeZonesLoaded());
    EXPECT_EQ(row.zones, Zones());
  }
}

TEST_F(TimeZoneManagerTest, AFailedFetchKeepsTheZonesThereWere) {
  struct Row {
    const char* name;
    FakeAnswer answer;
  };
  const Row rows[] = {
      {"not found", FakeAnswer(404)},
      {"refused", FakeAnswer(403)},
      {"broken off", FakeAnswer(200, "<timezones><timezone><tzid>X</tzid></timezone><timez")},
      {"no answer", FakeAnswer::Close()},
  };
  ASSERT_TRUE(StartAndWait());
  const std::vector<std::wstring> good = Zones();
  ASSERT_EQ(3u, good.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script("GET", "/api/contacts/v1/info/timezones", row.answer);
    ASSERT_TRUE(RefetchAndWait());
    EXPECT_EQ(good, Zones());
    EXPECT_TRUE(manager_.IsTimeZonesLoaded());
  }
}

TEST_F(TimeZoneManagerTest, AFirstFetchThatFailsLeavesNoZones) {
  server_.Script("GET", "/api/contacts/v1/info/timezones", FakeAnswer(500));
  ASSERT_TRUE(StartAndWait());
  EXPECT_FALSE(manager_.IsTimeZonesLoaded());
  EXPECT_TRUE(Zones().empty());
}

TEST_F(TimeZoneManagerTest, FetchesOnceTheContactTicketIsThereAndAgainAfterEachTicketFetch) {
  account_.tickets.withheld = true;
  manager_.Start();
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(server_.Requests().empty());
  account_.tickets.withheld = false;
  ASSERT_TRUE(RefetchAndWait());
  EXPECT_EQ(3u, Zones().size());
  // A ticket fetch that failed fetches nothing.
  account_.tickets.fetched(401, 0);
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(1u, server_.Requests().size());
  ASSERT_TRUE(RefetchAndWait(204));
  EXPECT_EQ(2u, server_.Requests().size());
}

TEST_F(TimeZoneManagerTest, AnswersAZonesOffsetAtAMoment) {
  struct Row {
    const char* when;
    std::wstring tzid;
    long status;
    long offset;
    const char* sentWhen;
  };
  const Row rows[] = {
      {"2026-07-01 12:00:00", L"Europe/Stockholm", 200, 7200000, "2026-07-01T12%3A00%3A00Z"},
      {"2026-12-17 12:00:00", L"Europe/Stockholm", 200, 3600000, "2026-12-17T12%3A00%3A00Z"},
      {"2026-12-17 12:00:00", L"Etc/GMT+1", 200, -3600000, "2026-12-17T12%3A00%3A00Z"},
      {"2026-12-17 12:00:00", L"Mars/Olympus", 404, 0, "2026-12-17T12%3A00%3A00Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(brisol::WideToUtf8(row.tzid));
    Offset result;
    const auto connection = AskOffset(row.when, row.tzid, result);
    ASSERT_TRUE(testsupport::RunLoopUntil([&result] { return result.calls > 0; }));
    EXPECT_EQ(row.status, result.status);
    EXPECT_EQ(row.offset, result.offset);
    const auto sent = server_.Requests().back();
    EXPECT_EQ(row.sentWhen, sent.QueryValue("when").value_or(""));
    EXPECT_EQ(brisol::WideToUtf8(brisol::UrlEscape(row.tzid, true)), sent.QueryValue("tzid").value_or(""));
  }
}

TEST_F(TimeZoneManagerTest, AnOffsetAnswerIsReadAsItComes) {
  struct Row {
    const char* name;
    std::string answer;
    long status;
    long offset;
  };
  const Row rows[] = {
      {"the last readable offset of a zone", "<timezones><timezone><offset>+90</offset><offset>x</offset>"
                                             "<offset>2147483648</offset><city><offset>5</offset></city></timezone>"
                                             "</timezones>",
       200, 90},
      {"the last zone decides", "<timezones><timezone><offset>-30</offset></timezone><timezone><offset>45</offset>"
                                "</timezone></timezones>",
       200, 45},
      {"broken off", "<timezones><timezone><offset>15</offset></timezone><timezo", 500, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script("GET", "/api/contacts/v1/info/timezones", FakeAnswer(200, row.answer));
    Offset result;
    const auto connection = AskOffset("2026-12-17 12:00:00", L"Asia/Tokyo", result);
    ASSERT_TRUE(testsupport::RunLoopUntil([&result] { return result.calls > 0; }));
    EXPECT_EQ(row.status, result.status);
    EXPECT_EQ(row.offset, result.offset);
  }
}

TEST_F(TimeZoneManagerTest, OnlyThoseStillListeningAreTold) {
  server_.Script("GET", "/api/contacts/v1/info/timezones", FakeAnswer(200, "").Delay(200));
  Offset dropped, kept;
  AskOffset("2026-12-17 12:00:00", L"Asia/Tokyo", dropped).reset();
  const auto connection = AskOffset("2026-12-17 12:00:00", L"Asia/Tokyo", kept);
  ASSERT_TRUE(testsupport::RunLoopUntil([&kept] { return kept.calls > 0; }));
  EXPECT_EQ(0, dropped.calls);
  EXPECT_EQ(2u, server_.Requests().size());
}

TEST_F(TimeZoneManagerTest, AStopAbandonsTheRequestsAndKeepsTheZones) {
  ASSERT_TRUE(StartAndWait());
  server_.Script("GET", "/api/contacts/v1/info/timezones", FakeAnswer(200, "").Delay(300));
  Offset offset;
  const auto connection = AskOffset("2026-12-17 12:00:00", L"Asia/Tokyo", offset);
  account_.tickets.fetched(200, 0);
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return server_.Requests().size() == 2; }));
  const int before = updated_;
  manager_.Stop();
  testsupport::RunLoopFor(std::chrono::milliseconds(500));
  EXPECT_EQ(0, offset.calls);
  EXPECT_EQ(before, updated_);
  EXPECT_FALSE(manager_.IsTimeZonesLoaded());
  EXPECT_EQ(3u, Zones().size());
  // Started again, it fetches the list again.
  server_.Reset();
  server_.SetState(kZones);
  ASSERT_TRUE(StartAndWait());
  EXPECT_TRUE(manager_.IsTimeZonesLoaded());
}

}  // namespace
