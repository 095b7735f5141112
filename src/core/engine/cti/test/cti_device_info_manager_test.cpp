// The CTI device list against the fake server: what a fetch asks, how the
// list is read, and what is told.
#include "engine/cti/cti_device_info_manager.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

// The request must hit this path: its domain comes from DeviceConfiguration and its user is the
// alice set up by the fixture. The ticket travels in the query and is checked on its own.
constexpr char kList[] = "/api/device/info/v1/shortlist/example.org/alice";

// An empty id leaves the device-id element out altogether instead of writing an empty one, so a
// test can set up an account whose configuration names no device.
boost::shared_ptr<mdl::IRemoteSettings> DeviceConfiguration(const std::string& deviceId) {
  return boost::make_shared<mdl::RemoteSettings>(
      R"(<user-info><user-settings><user-id>alice</user-id></user-settings>)"
      R"(<sip-server-settings><domain>example.org</domain></sip-server-settings><configuration-settings>)" +
      (deviceId.empty() ? std::string() : "<device-id>" + deviceId + "</device-id>") +
      "</configuration-settings></user-info>");
}

struct Tickets : mdl::IUserTicketManager {
  // The plus sign is there to be escaped: the first test expects it on the wire as %2B. Every
  // other type answers "other", so a request made with the wrong ticket type would fail that same
  // check.
  std::wstring GetTicket(std::int32_t type) override { return type == mdl::TicketCalls ? L"CALLS+1" : L"other"; }
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& s) override {
    return fetched.Connect(s);
  }
  // With nothing under way and FetchTickets doing nothing, a ticket is there at once and no test
  // has to wait for one.
  bool IsFetching() const override { return false; }
  void FetchTickets() override {}
  void SetAccountInfo(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ForceStop() override {}
  TicketsFetchedSignal fetched;
};

struct DeviceInfoAccount : httptest::FakeAccount {
  using FakeAccount::FakeAccount;
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  Tickets tickets;
};

// Writes each device as id|type|name|icon and closes it with a semicolon, so one string comparison
// covers order, count and fields. A device with only the id b comes out as "b|||;", which shows
// that its missing members were read as empty.
std::string Describe(const mdl::ICTIDeviceInfoManager::DeviceList& list) {
  std::string out;
  for (const auto& d : list) {
    out += brisol::WideToUtf8(d->deviceId + L"|" + d->deviceType + L"|" + d->deviceName + L"|" + d->deviceIcon) + ";";
  }
  return out;
}

// Runs the real manager against a fake server, with settings and timers held by the test. Each
// signal is written into told_ as a word, so a test can compare what was announced and in which
// order.
class CTIDeviceInfoTest : public ::testing::Test {
 protected:
  CTIDeviceInfoTest() {
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"pw";
    // The angle brackets matter: when no device id is configured, this client is listed as
    // urn:uuid:inst-1, without them.
    settings_.values[L"/server/instance"] = L"<urn:uuid:inst-1>";
    account_.remoteSettings = DeviceConfiguration("own-1");
    connections_.push_back(manager_.ConnectOnDeviceInfoFetchStatus([this](bool ok) { Note(ok ? "fetched" : "fetch failed"); }));
    // Validity is about the saved device id. With none saved it is "valid"; with "gone" saved and
    // only desk-1 listed it is "invalid", followed by "unavailable".
    connections_.push_back(
        manager_.ConnectOnSelectedDeviceValidity([this](bool valid) { Note(valid ? "valid" : "invalid"); }));
    notices_.push_back(manager_.ConnectOnSelectedDeviceUnavailable([this] { Note("unavailable"); }));
    notices_.push_back(manager_.ConnectOnDeviceInfoUpdated([this] { Note("updated"); }));
  }
  void Note(const std::string& what) { told_.push_back(what); }
  // Fetches and waits for the list-updated or the failure's validity.
  void Fetch() {
    // Without this the last word of an earlier fetch would end the wait below at once.
    told_.clear();
    manager_.FetchDeviceInfoList();
    // A timeout here leaves only Fetch, not the calling test, which goes on to its own checks and
    // fails there too.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      // A fetch that gets an answer ends with "updated", even when the body is not JSON; one that
      // fails outright ends with the word on validity. "invalid" is not an end, since
      // "unavailable" still follows it.
      return !told_.empty() && (told_.back() == "updated" || told_.back() == "valid" || told_.back() == "unavailable");
    }));
    // Manual timers move only when told to, so this runs whatever is already due before the test
    // looks at the results.
    timers_.Advance(0);
  }

  // The order of the members counts: each is built from ones above it, the server from temp_, the
  // account from engine_ and settings_, the manager from account_ and timers_. Teardown runs in
  // reverse, so the manager goes before the things it was given.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  DeviceInfoAccount account_{engine_, settings_};
  mdl::CTIDeviceInfoManager manager_{account_, timers_};
  std::vector<std::string> told_;
  std::vector<mdl::ICTIDeviceInfoManager::FlagSignal::Connection> connections_;
  std::vector<mdl::ICTIDeviceInfoManager::NotifySignal::Connection> notices_;
};

TEST_F(CTIDeviceInfoTest, TheListStartsWithThisClientAndFollowsTheServer) {
  struct Row {
    const char* name;
    // Empty means the configuration has no device id, which changes how entries of this client's
    // type are treated: "x" is dropped in that row, while "other" stays when own-1 is configured.
    std::string configuredId;
    // The device id kept in the settings from an earlier choice; empty stands for no choice.
    std::string saved;
    std::string answer;
    std::string list;
    std::vector<std::string> told;
  };
  const std::string desk = R"({"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk", "deviceIcon": "TYPE_2"})";
  const std::vector<Row> rows = {
      {"an empty list", "own-1", "", "[]", "own-1|VOZERUDIV|My Vozerudiv|type1;", {"fetched", "valid", "updated"}},
      {"this client's own entry renames it and is listed once", "own-1", "desk-1",
       "[" + desk + R"(, {"deviceId": "own-1", "deviceType": "VOZERUDIV", "deviceName": "Laptop", "deviceIcon": "TYPE_1"},
           {"deviceId": "other", "deviceType": "VOZERUDIV", "deviceName": "Office PC"}])",
       "own-1|VOZERUDIV|Laptop|TYPE_1;desk-1|DESKPHONE|Desk|TYPE_2;other|VOZERUDIV|Office PC|;",
       {"fetched", "valid", "updated"}},
      {"without a configured id every client entry goes and the instance names this one", "", "",
       "[" + desk + R"(, {"deviceId": "x", "deviceType": "VOZERUDIV"}])",
       "urn:uuid:inst-1|VOZERUDIV|My Vozerudiv|type1;desk-1|DESKPHONE|Desk|TYPE_2;", {"fetched", "valid", "updated"}},
      {"a saved device no longer listed", "own-1", "gone", "[" + desk + "]",
       "own-1|VOZERUDIV|My Vozerudiv|type1;desk-1|DESKPHONE|Desk|TYPE_2;",
       {"fetched", "invalid", "unavailable", "updated"}},
      {"keys are case-sensitive, other members and nested values give nothing", "own-1", "",
       R"([{"deviceid": "a", "deviceId": "b", "deviceName": {"x": 1}, "deviceType": ["y"], "extra": "z"}])",
       "own-1|VOZERUDIV|My Vozerudiv|type1;b|||;", {"fetched", "valid", "updated"}},
      {"entries that give no id are left out, the others stay", "own-1", "",
       "[5, \"desk-2\", [\"deviceId\", \"x\"], {\"deviceId\": {\"a\": \"b\"}, \"deviceType\": \"DESKPHONE\"}, "
       "{\"deviceId\": [\"c\"]}, {\"deviceType\": \"MOBILE\"}, {\"deviceId\": \"\"}, " + desk +
           R"(, {"deviceId": "", "deviceType": "VOZERUDIV", "deviceName": "Not me"}])",
       "own-1|VOZERUDIV|My Vozerudiv|type1;desk-1|DESKPHONE|Desk|TYPE_2;", {"fetched", "valid", "updated"}},
      {"an object where the list should be lists nothing", "own-1", "",
       R"({"a": {"deviceId": "x", "deviceType": "DESKPHONE"}, "b": "y"})", "own-1|VOZERUDIV|My Vozerudiv|type1;",
       {"fetched", "valid", "updated"}},
      {"not JSON", "own-1", "", "[{", "own-1|VOZERUDIV|My Vozerudiv|type1;", {"fetch failed", "valid", "updated"}},
  };
  // One manager serves all rows, so each row also shows that a fetch replaces the previous list
  // instead of adding to it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    account_.remoteSettings = DeviceConfiguration(row.configuredId);
    settings_.values[L"/advanced-call-options/device-info-device-id"] = brisol::Utf8ToWide(row.saved);
    server_.Script("GET", kList, FakeAnswer().Json(row.answer));
    Fetch();
    EXPECT_EQ(Describe(manager_.GetCTIDeviceInfoList()), row.list);
    EXPECT_EQ(told_, row.told);
  }
  const auto requests = server_.RequestsTo(kList);
  ASSERT_FALSE(requests.empty());
  // The value is compared still escaped. A bare plus in a query is commonly read as a space, which
  // would spoil the ticket.
  EXPECT_EQ(requests[0].QueryValue("t"), "CALLS%2B1");
}

// A fetch that fails keeps only this client's record and says so; the list
// is not announced as new.
TEST_F(CTIDeviceInfoTest, AFailedFetchLeavesThisClientAlone) {
  // The first fetch gets the list and the second the 500, so there is a desk-1 to lose.
  server_.Script("GET", kList, {FakeAnswer().Json(R"([{"deviceId": "desk-1", "deviceType": "DESKPHONE"}])"),
                                FakeAnswer(500)});
  Fetch();
  ASSERT_EQ(manager_.GetCTIDeviceInfoList().size(), 2u);
  // Saved only now, so that losing desk-1 in the failed fetch makes the chosen device invalid.
  settings_.values[L"/advanced-call-options/device-info-device-id"] = L"desk-1";
  Fetch();
  EXPECT_EQ(told_, (std::vector<std::string>{"fetch failed", "invalid", "unavailable"}));
  EXPECT_EQ(Describe(manager_.GetCTIDeviceInfoList()), "own-1|VOZERUDIV|My Vozerudiv|type1;");

  // Without a server address no request can be made: told the same way.
  settings_.values.erase(L"/server/address");
  Fetch();
  EXPECT_EQ(told_, (std::vector<std::string>{"fetch failed", "invalid", "unavailable"}));
}

// A fetch started while one is under way drops it: only the second reports.
TEST_F(CTIDeviceInfoTest, ASecondFetchDropsTheFirst) {
  // The first answer is held back 300 ms so that the second fetch starts while it is still open.
  server_.Script("GET", kList, {FakeAnswer().Json(R"([{"deviceId": "first"}])").Delay(300),
                                FakeAnswer().Json(R"([{"deviceId": "second"}])")});
  manager_.FetchDeviceInfoList();
  // Waits until the server has the first request; otherwise the second could take the delayed
  // answer.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.Requests().size() == 1; }));
  Fetch();
  // Outlasts the 300 ms delay, so a late report of the first fetch would show up in told_ or in
  // the list.
  testsupport::RunLoopFor(std::chrono::milliseconds(400));
  EXPECT_EQ(told_, (std::vector<std::string>{"fetched", "valid", "updated"}));
  EXPECT_EQ(Describe(manager_.GetCTIDeviceInfoList()), "own-1|VOZERUDIV|My Vozerudiv|type1;second|||;");
}

TEST_F(CTIDeviceInfoTest, LookUpsByDeviceId) {
  server_.Script("GET", kList, FakeAnswer().Json(
                                   R"([{"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk"},
                                       {"deviceId": "mob", "deviceType": "MOBILE", "deviceName": "Phone"}])"));
  Fetch();
  // Starts with a marker id to show that a failed look-up leaves the output alone.
  mdl::CTIDeviceInfo found{L"unchanged"};
  EXPECT_FALSE(manager_.GetCTIDeviceInfoByDeviceId(L"", found));
  EXPECT_FALSE(manager_.GetCTIDeviceInfoByDeviceId(L"nope", found));
  EXPECT_EQ(found.deviceId, L"unchanged");
  EXPECT_TRUE(manager_.GetCTIDeviceInfoByDeviceId(L"mob", found));
  EXPECT_EQ(found.deviceName, L"Phone");
  EXPECT_EQ(manager_.GetDeviceDisplayName(L"desk-1"), L"Desk");
  EXPECT_EQ(manager_.GetDeviceDisplayName(L"nope"), L"");
  // Not listed: this client's record; listed: that device, chosen from now on.
  EXPECT_EQ(manager_.GetDeviceInfoForId(L"nope").deviceId, L"own-1");
  EXPECT_EQ(manager_.GetDeviceInfoForId(L"mob").deviceName, L"Phone");
  EXPECT_EQ(manager_.GetSelectedDeviceInfo().deviceId, L"own-1");
  EXPECT_TRUE(manager_.IsOtherDevice(L"desk-1"));
  EXPECT_FALSE(manager_.IsOtherDevice(L"own-1"));
  // Case decides: "TYPE_1" gives "_02", while "type1", the icon of this client's default record,
  // gives "_01", as does an empty icon.
  for (const auto& [icon, suffix] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"TYPE_1", L"_02"}, {L"TYPE_2", L"_03"}, {L"type1", L"_01"}, {L"", L"_01"}}) {
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((mdl::CTIDeviceInfo{L"", L"", L"", icon}.GetSubTypeIconSuffix()), suffix) << icon;
  }
}

}  // namespace
