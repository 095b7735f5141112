// The remote call control against the fake server: its URLs, the
// documents it reads and what it keeps of them.
#include "engine/callcontrol/call_control_manager.h"

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using mdl::callcontrol::CallControlManager;
using mdl::callcontrol::ICallControlManager;
using mdl::callcontrol::OperationResult;
using mdl::callcontrol::RequestStatus;
using testsupport::FakeAnswer;
using Devices = ICallControlManager::RegisteredDevices;

// Flattens the list to one text in list order, so a single comparison covers the order and all
// three fields. Two devices read "7|desktop|x;8|mobile|;", an empty subType leaves nothing after
// the last bar, and an empty list gives "".
std::string Describe(const Devices& devices) {
  std::string out;
  for (const auto& d : devices) out += brisol::WideToUtf8(d.id + L"|" + d.deviceType + L"|" + d.subType) + ";";
  return out;
}

// Each test gets its own server, HTTP manager and call control, so the scripts, the request log
// and the stored lists start fresh. The members are built in the order they are declared, and each
// may rely on those above it.
class CallControlManagerTest : public ::testing::Test {
 protected:
  std::wstring Server() const { return brisol::Utf8ToWide(server_.Url("")); }
  // Makes the request and waits for its Completed; the result.
  OperationResult Complete(const std::function<void()>& request,
                           ICallControlManager::StatusSignal::Connection (ICallControlManager::*connect)(
                               const ICallControlManager::StatusSignal::Slot&)) {
    std::vector<OperationResult> results;
    // The slot is connected before the request is made, so a Completed reported from within the
    // call itself is caught too. The member pointer needs the raw pointer from get(), since the
    // shared pointer has no ->* operator.
    const auto c = (manager_.get()->*connect)([&](RequestStatus s, const OperationResult& r) {
      if (s == RequestStatus::Completed) results.push_back(r);
    });
    request();
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. After a time-out the test is marked failed and goes on.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !results.empty(); }));
    // Calling back() on an empty vector is undefined, so a request that never completed yields a
    // default result instead.
    return results.empty() ? OperationResult() : results.back();
  }
  // Always asks for alice of example.org; a test that scripts the answer has to script it for that
  // same path.
  OperationResult QueryDevices() {
    return Complete([&] { manager_->QueryDevices(Server(), L"example.org", L"alice", L"T"); },
                    &ICallControlManager::ConnectOnQueryDevicesStatusChanged);
  }

  testsupport::TempDir temp_;
  // Takes its directory from temp_, which must stay declared above it: built first, destroyed
  // last.
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<CallControlManager> manager_ = CallControlManager::Create(http_);
};

// Each request's method and URL; every value from outside percent-encoded
// (a "+" is no space, a "/" no new segment); the selected device lower-cased.
TEST_F(CallControlManagerTest, EachRequestGoesWhereTheServerListensForIt) {
  // The answer has no content that matters here; the test looks only at what was sent.
  server_.Script("*", "/api/call/remote/*", FakeAnswer(200));
  manager_->SetSelectedDevice(L"Desktop");
  EXPECT_EQ(manager_->GetSelectedDevice(), L"desktop");
  const std::wstring d = L"example.org", u = L"alice", t = L"T+1";
  const ICallControlManager::RegisteredDevice desk{L"d\u00e91", L"desktop", L""};
  struct Row {
    const char* name;
    std::function<void(const std::wstring&)> request;
    std::string method, path, query;
  };
  // Paths and queries are compared as whole texts, so the order of the parameters counts: the call
  // sends t before destination, the transfer destination before t. A space becomes %20, as in "+47
  // 12" to %2B47%2012. The lambdas hold the locals above by reference and must run within this
  // test.
  const std::vector<Row> rows = {
      {"devices", [&](const std::wstring& s) { manager_->QueryDevices(s, d, u, t); }, "GET",
       "/api/call/remote/example.org/alice/list", "t=T%2B1"},
      {"call", [&](const std::wstring& s) { manager_->MakeCall(s, d, u, t, L"+47 12", {}); }, "POST",
       "/api/call/remote/example.org/alice/desktop/call", "t=T%2B1&destination=%2B47%2012"},
      {"hang up", [&](const std::wstring& s) { manager_->HangupCall(s, d, u, t, L"c/1"); }, "POST",
       "/api/call/remote/example.org/alice/hangup/c%2F1", "t=T%2B1"},
      {"park", [&](const std::wstring& s) { manager_->ParkCall(s, d, u, t, L"c1"); }, "POST",
       "/api/call/remote/example.org/alice/park/c1", "t=T%2B1"},
      {"parked calls", [&](const std::wstring& s) { manager_->QueryParkedCalls(s, d, u, t); }, "GET",
       "/api/call/remote/example.org/alice/park", "t=T%2B1"},
      {"resume parked", [&](const std::wstring& s) { manager_->ResumeParkedCall(s, d, u, t, desk, L"+5"); }, "POST",
       "/api/call/remote/example.org/alice/resume/park/desktop/%2B5", "t=T%2B1"},
      {"transfer", [&](const std::wstring& s) { manager_->TransferCall(s, d, u, t, L"c1", L"+49"); }, "POST",
       "/api/call/remote/example.org/alice/transfer/c1", "destination=%2B49&t=T%2B1"},
      {"move, the device id whole in UTF-8", [&](const std::wstring& s) { manager_->MoveCall(s, d, u, t, L"c1", desk); },
       "POST", "/api/call/remote/example.org/alice/move/desktop/d%C3%A91/c1", "t=T%2B1"},
      {"hold", [&](const std::wstring& s) { manager_->HoldCall(s, d, u, t, L"c1"); }, "POST",
       "/api/call/remote/example.org/alice/hold/c1", "t=T%2B1"},
      {"resume", [&](const std::wstring& s) { manager_->ResumeCall(s, d, u, t, L"c1"); }, "POST",
       "/api/call/remote/example.org/alice/resume/hold/c1", "t=T%2B1"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    rows[i].request(Server());
    // Waiting for request i before making the next keeps the server's log in row order, so index i
    // belongs to row i. It is an ASSERT because the log is indexed right below.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.Requests().size() > i; }));
    const auto request = server_.Requests()[i];
    EXPECT_EQ(request.method, rows[i].method);
    EXPECT_EQ(request.path, rows[i].path);
    EXPECT_EQ(request.query, rows[i].query);
    EXPECT_EQ(request.Header("Accept"), "application/json; charset=utf-8");
  }
  // Only the call carries a body.
  const auto call = server_.RequestsTo("/api/call/remote/example.org/alice/desktop/call");
  ASSERT_EQ(call.size(), 1u);
  EXPECT_EQ(call[0].Header("Content-Type"), "application/json; charset=utf-8");
  // Without parameters the member "call" is written as an empty text. The search includes the
  // blanks around the colon, so it depends on the writer's layout as well as on the content.
  EXPECT_NE(call[0].body.find("\"call\" : \"\""), std::string::npos) << call[0].body;
  EXPECT_EQ(call[0].body.find("parameters"), std::string::npos) << call[0].body;
}

// A call is placed only from a device call control reaches; its
// parameters go as key/value texts; the answer names the call.
TEST_F(CallControlManagerTest, ACallFromTheSelectedDevice) {
  server_.Script("POST", "/api/call/remote/*", FakeAnswer().Json(R"({"call": {"id": "55"}})"));
  std::vector<mdl::callcontrol::CallDetails> details;
  const auto c = manager_->ConnectOnCallDetailsUpdated([&](mdl::callcontrol::CallDetails d) { details.push_back(d); });
  // With these three selected nothing is sent and no status is reported, so Complete() would wait
  // here in vain.
  for (const wchar_t* device : {L"none", L"fxs", L""}) {
    manager_->SetSelectedDevice(device);
    manager_->MakeCall(Server(), L"d", L"u", L"t", L"1", {});
  }
  // Still Idle: a refused call does not enter the status protocol at all, unlike in the CTI
  // control, where it reports Completed.
  EXPECT_EQ(manager_->GetMakeCallStatus(), RequestStatus::Idle);
  manager_->SetSelectedDevice(L"mobile");
  // Given as b, then a, but expected in the body as a, then b: the parameters go out in key order,
  // not in the order written here.
  const auto result = Complete([&] { manager_->MakeCall(Server(), L"d", L"u", L"t", L"1", {{L"b", false}, {L"a", true}}); },
                               &ICallControlManager::ConnectOnMakeCallStatusChanged);
  EXPECT_EQ(result.httpCode, 200);
  // By now the loop has run until the mobile call was answered, so a single request also shows
  // that the three refused calls sent nothing.
  ASSERT_EQ(server_.Requests().size(), 1u);
  const std::string body = server_.Requests()[0].body;
  EXPECT_LT(body.find("\"key\" : \"a\""), body.find("\"key\" : \"b\"")) << body;
  // The flag travels as the quoted text "false", not as a JSON boolean.
  EXPECT_NE(body.find("\"value\" : \"false\""), std::string::npos) << body;
  EXPECT_EQ(manager_->GetLastCallId(), L"55");
  // The answer gave only an id, so the detail of call 55 is empty.
  EXPECT_EQ(manager_->GetLastCallDetail(L"55"), L"");
  EXPECT_EQ(details.size(), 1u);
  // The same call again tells nothing new.
  Complete([&] { manager_->MakeCall(Server(), L"d", L"u", L"t", L"1", {}); },
           &ICallControlManager::ConnectOnMakeCallStatusChanged);
  // The second answer names id 55 again, so the count stays at 1.
  EXPECT_EQ(details.size(), 1u);
}

// The device list in both of its forms; a list that cannot be read keeps
// the one stored (the status still 200); an unchanged list is not told.
TEST_F(CallControlManagerTest, TheDeviceListAsTheServerSendsIt) {
  int told = 0;
  const auto c = manager_->ConnectOnRegisteredDevicesChanged([&](Devices) { ++told; });
  struct Row {
    const char* name;
    std::string answer;
    std::string devices;
    int told;
  };
  // The rows build on one another and must keep their order: each starts from the list the row
  // before left. The "7|desktop|;" of the three rows that keep the list was stored by "one
  // object". That row also shows that a lone object may lack subType, while in an array one
  // element without it rejects the whole list, the valid device "1" included.
  const std::vector<Row> rows = {
      {"an array", R"({"devices": {"device": [{"id": "7", "deviceType": "DESKTOP", "subType": "x"},
                                              {"id": "8", "deviceType": "Mobile", "subType": ""}]}})",
       "7|desktop|x;8|mobile|;", 1},
      {"the same again", R"({"devices": {"device": [{"id": "7", "deviceType": "DESKTOP", "subType": "x"},
                                                    {"id": "8", "deviceType": "Mobile", "subType": ""}]}})",
       "7|desktop|x;8|mobile|;", 0},
      {"one object", R"({"devices": {"device": {"id": "7", "deviceType": "DESKTOP"}}})", "7|desktop|;", 1},
      {"an element without subType keeps the list",
       R"({"devices": {"device": [{"id": "1", "deviceType": "soft", "subType": ""}, {"id": "2", "deviceType": "soft"}]}})",
       "7|desktop|;", 0},
      {"not JSON keeps the list", "<html/>", "7|desktop|;", 0},
      {"no devices member keeps the list", R"({"device": []})", "7|desktop|;", 0},
      {"an empty list", R"({"devices": {"device": []}})", "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Reset for each row, so told counts only the signals of this row's query, not the sum so far.
    told = 0;
    server_.Script("GET", "/api/call/remote/example.org/alice/list", FakeAnswer().Json(row.answer));
    // The result tells how the transfer went, not whether the document could be read, so "<html/>"
    // gives 200 as well.
    EXPECT_EQ(QueryDevices().httpCode, 200);
    EXPECT_EQ(Describe(manager_->GetRegisteredDevices()), row.devices);
    EXPECT_EQ(told, row.told);
  }
  server_.Script("GET", "/api/call/remote/example.org/alice/list", FakeAnswer(204));
  // The server's own code is passed on, not evened out to 200.
  EXPECT_EQ(QueryDevices().httpCode, 204);
}

// The parked calls, the first of a park id kept; a user's ids in order.
TEST_F(CallControlManagerTest, TheParkedCallsOfAUser) {
  // Park id 9 comes twice: ann's at t1 stays and bob's at t3 is dropped. That leaves ann with 9
  // and 11, and bob with 10 alone.
  server_.Script("GET", "/api/call/remote/d/u/park", FakeAnswer().Json(R"({"calls": {"call": [
      {"parkId": "9", "username": "ann", "timestamp": "t1"},
      {"parkId": "10", "username": "bob", "timestamp": "t2"},
      {"parkId": "9", "username": "bob", "timestamp": "t3"},
      {"parkId": "11", "username": "ann", "timestamp": "t4"}]}})"));
  int told = 0;
  const auto c = manager_->ConnectOnParkedCallsChanged([&](mdl::callcontrol::ParkedCalls) { ++told; });
  // Before the first query a user simply has no parked calls; asking is no error.
  EXPECT_TRUE(manager_->GetParkedCallsOfUser(L"ann").empty());
  Complete([&] { manager_->QueryParkedCalls(Server(), L"d", L"u", L"t"); },
           &ICallControlManager::ConnectOnQueryParkedCallsStatusChanged);
  // Park ids are texts and sort as such: "11" comes before "9" because '1' is less than '9',
  // although the server sent 9 first.
  EXPECT_EQ(manager_->GetParkedCallsOfUser(L"ann"), (std::vector<std::wstring>{L"11", L"9"}));
  EXPECT_EQ(manager_->GetParkedCallsOfUser(L"bob"), (std::vector<std::wstring>{L"10"}));
  // One signal for the whole new list, not one for each parked call.
  EXPECT_EQ(told, 1);
}

}  // namespace
