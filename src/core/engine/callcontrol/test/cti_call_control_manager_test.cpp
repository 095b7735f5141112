// The CTI call control against the fake server: what each request sends,
// which answers count as success, the status protocol and the guards.
#include "engine/callcontrol/cti_call_control_manager.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/ihttp_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

#include <boost/property_tree/ptree.hpp>

namespace {

using mdl::callcontrol::ICTICallControlManager;
using mdl::callcontrol::OperationResult;
using mdl::callcontrol::RequestStatus;
using testsupport::FakeAnswer;
using Manager = mdl::callcontrol::CTICallControlManager;

// (status, httpCode, transferCode) as a status signal tells them.
struct ControlReport {
  RequestStatus status;
  long httpCode;
  int transferCode;
  bool operator==(const ControlReport&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ControlReport& r) {
  return out << "{" << static_cast<int>(r.status) << "," << r.httpCode << "," << r.transferCode << "}";
}

// The members of a JSON body, in order, as key=value.
std::vector<std::string> Members(const std::string& body) {
  std::vector<std::string> members;
  for (const auto& [key, value] : brisol::ReadJsonTree(brisol::Utf8ToWide(body))) {
    members.push_back(brisol::WideToUtf8(key + L"=" + value.data()));
  }
  return members;
}

class CTICallControlTest : public ::testing::Test {
 protected:
  CTICallControlTest() {
    server_.Script("*", "/api/call/*", FakeAnswer(200));
    manager_->SetSelectedDevice(L"DESKPHONE");
  }

  std::wstring Server() const { return brisol::Utf8ToWide(server_.Url("")); }
  void AwaitRequests(std::size_t n) {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.Requests().size() >= n; }));
  }
  // Collects what a status signal tells.
  mdl::callcontrol::ICallControlManager::StatusSignal::Connection Watch(
      mdl::callcontrol::ICallControlManager::StatusSignal::Connection (ICTICallControlManager::*connect)(
          const mdl::callcontrol::ICallControlManager::StatusSignal::Slot&),
      std::vector<ControlReport>& into) {
    return (manager_.get()->*connect)(
        [&into](RequestStatus s, const OperationResult& r) { into.push_back({s, r.httpCode, r.transferCode}); });
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  httptest::FakeAccount account_{engine_, settings_};
  boost::shared_ptr<Manager> manager_ = Manager::Create(http_, account_);
};

// Every request: its method, path, query, Accept and Content-Type, and its
// body's members in order (every value a text, the flags too).
TEST_F(CTICallControlTest, EachRequestSendsWhatTheServerReads) {
  struct Row {
    const char* name;
    std::function<void(Manager&, const std::wstring&)> request;
    std::string method;
    std::string path;
    std::string accept;
    std::vector<std::string> body;
  };
  const std::wstring d = L"example.org", u = L"alice", t = L"T+1";
  const std::string base = "/api/call/control/v1/";
  const std::vector<Row> rows = {
      {"make with a type", [&](Manager& m, const std::wstring& s) { m.MakeCall(s, d, u, L"desk 1", t, ICTICallControlManager::MakeCallExtension{L"+4712", L"INTRUSION"}); },
       "POST", base + "make/example.org/alice/desk%201", "application/json",
       {"destination=%2b4712", "type=INTRUSION"}},
      {"make without a type, tel: keeps its plus",
       [&](Manager& m, const std::wstring& s) { m.MakeCall(s, d, u, L"desk", t, ICTICallControlManager::MakeCallExtension{L"tel:+4712", L""}); }, "POST",
       base + "make/example.org/alice/desk", "application/json", {"destination=tel:+4712"}},
      {"answer", [&](Manager& m, const std::wstring& s) { m.AnswerCall(s, d, u, L"c1", L"desk", t); }, "POST",
       base + "answer/example.org/alice/c1/desk", "application/json", {}},
      {"hang up", [&](Manager& m, const std::wstring& s) { m.HangupCall(s, d, u, t, L"c1"); }, "DELETE",
       base + "delete/example.org/alice/c1", "application/json", {}},
      {"park", [&](Manager& m, const std::wstring& s) { m.ParkCall(s, d, u, t, L"c1", L"s1"); }, "POST",
       base + "park/example.org/alice/c1", "application/json", {"stateToken=s1"}},
      {"pick up", [&](Manager& m, const std::wstring& s) { m.PickupCall(s, d, u, L"desk", t, {L"x", L"f", L"g", true}); },
       "POST", base + "pickup/example.org/alice/desk", "application/json",
       {"callId=x", "toTag=g", "fromTag=f", "earlyOnly=true"}},
      {"single-step transfer",
       [&](Manager& m, const std::wstring& s) { m.TransferCall(s, d, u, t, L"c1", {true, L"s1", L"+49", L""}); },
       "POST", base + "singlesteptransfer/example.org/alice/c1", "application/json",
       {"stateToken=s1", "destination=%2b49", "type=", "blind=true"}},
      {"consultative transfer",
       [&](Manager& m, const std::wstring& s) { m.TransferCall(s, d, u, t, L"c1", std::wstring(L"c2")); }, "POST",
       base + "transfer/example.org/alice/c1", "application/json", {"targetCallId=c2"}},
      {"hold", [&](Manager& m, const std::wstring& s) { m.HoldCall(s, d, u, t, L"c1", L"s1"); }, "POST",
       base + "hold/example.org/alice/c1", "application/json; charset=utf-8", {"stateToken=s1"}},
      {"resume", [&](Manager& m, const std::wstring& s) { m.ResumeCall(s, d, u, t, L"c1", L"s1"); }, "POST",
       base + "resume/example.org/alice/c1", "application/json; charset=utf-8", {"stateToken=s1"}},
      {"move", [&](Manager& m, const std::wstring& s) { m.MoveCall(s, d, u, t, L"c1", {L"mob", L"MOBILE", L""}); },
       "POST", base + "move/example.org/alice/c1/mob", "application/json; charset=utf-8", {}},
      {"add to conference",
       [&](Manager& m, const std::wstring& s) { m.AddCallToAdhocConf(s, d, u, t, L"c1", {L"", L"c2"}); }, "POST",
       base + "addtoconference/example.org/alice/c1", "application/json; charset=utf-8", {"targetCallId=c2"}},
      {"remove from conference, no token sent",
       [&](Manager& m, const std::wstring& s) { m.RemoveCallFromAdhocConf(s, d, u, t, L"c1", L"p2", L"s1"); },
       "POST", base + "removefromconference/example.org/alice/c1/p2", "application/json; charset=utf-8", {}},
      {"leave conference", [&](Manager& m, const std::wstring& s) { m.LeaveAdhocConf(s, d, u, t, L"c1", L"s1"); },
       "POST", base + "leaveconference/example.org/alice/c1", "application/json; charset=utf-8", {}},
      {"start recording", [&](Manager& m, const std::wstring& s) { m.StartRecording(s, d, u, t, L"c1", L"s1"); },
       "POST", "/api/call/recording/v1/start/example.org/alice/c1", "application/json", {"stateToken=s1"}},
      {"recording action",
       [&](Manager& m, const std::wstring& s) { m.RecordingAction(s, d, u, t, L"c1", L"s1", L"pause"); }, "POST",
       "/api/call/recording/v1/pause/example.org/alice/c1", "application/json", {"stateToken=s1"}},
      {"DTMF", [&](Manager& m, const std::wstring& s) { m.SendDTMF(s, d, u, t, L"c1", {L"s1", L"#"}); }, "POST",
       base + "senddtmf/example.org/alice/c1", "application/json", {"stateToken=s1", "digits=#"}},
      {"a call id that would reshape the path",
       [&](Manager& m, const std::wstring& s) { m.ParkCall(s, d, u, t, L"../x?y", L"s1"); }, "POST",
       base + "park/example.org/alice/..%2Fx%3Fy", "application/json", {"stateToken=s1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.Script("*", "/api/call/*", FakeAnswer(200));
    row.request(*manager_, Server());
    AwaitRequests(1);
    // The guarded requests wait for one another's answers.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      return manager_->GetHoldCallStatus() != RequestStatus::Pending &&
             manager_->GetResumeCallStatus() != RequestStatus::Pending;
    }));
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.method);
    EXPECT_EQ(requests[0].path, row.path);
    EXPECT_EQ(requests[0].query, "t=T%2B1");
    EXPECT_EQ(requests[0].Header("Accept"), row.accept);
    if (row.method == "DELETE") {
      EXPECT_EQ(requests[0].body, "");
      EXPECT_FALSE(requests[0].Header("Content-Type"));
    } else {
      EXPECT_EQ(Members(requests[0].body), row.body);
      const bool recording = row.path.rfind("/api/call/recording/", 0) == 0;
      EXPECT_EQ(requests[0].Header("Content-Type"), recording ? "application/json" : "application/json; charset=utf-8");
    }
  }
}

// Which statuses count as success: 200 alone, except a call placed
// (2xx), an addition to the conference (200-298) and a pick-up (200, 202).
// A success reports 200 whatever 2xx came.
TEST_F(CTICallControlTest, SuccessIsTheRangeOfEachOperation) {
  struct Row {
    const char* name;
    std::string path;
    int answer;
    std::function<void(Manager&, const std::wstring&)> request;
    mdl::callcontrol::ICallControlManager::StatusSignal::Connection (ICTICallControlManager::*connect)(
        const mdl::callcontrol::ICallControlManager::StatusSignal::Slot&);
    long reported;
  };
  const std::wstring d = L"d", u = L"u", t = L"t";
  const std::vector<Row> rows = {
      {"make 299", "/api/call/control/v1/make/*", 299,
       [&](Manager& m, const std::wstring& s) { m.MakeCall(s, d, u, L"dev", t, ICTICallControlManager::MakeCallExtension{L"1", L""}); },
       &ICTICallControlManager::ConnectOnMakeCallStatusChanged, 200},
      {"make 400", "/api/call/control/v1/make/*", 400,
       [&](Manager& m, const std::wstring& s) { m.MakeCall(s, d, u, L"dev", t, ICTICallControlManager::MakeCallExtension{L"1", L""}); },
       &ICTICallControlManager::ConnectOnMakeCallStatusChanged, 400},
      {"add 298", "/api/call/control/v1/addtoconference/*", 298,
       [&](Manager& m, const std::wstring& s) { m.AddCallToAdhocConf(s, d, u, t, L"c", {L"", L"c2"}); },
       &ICTICallControlManager::ConnectOnAddCallToAdhocConfStatusChanged, 200},
      {"add 299", "/api/call/control/v1/addtoconference/*", 299,
       [&](Manager& m, const std::wstring& s) { m.AddCallToAdhocConf(s, d, u, t, L"c", {L"", L"c2"}); },
       &ICTICallControlManager::ConnectOnAddCallToAdhocConfStatusChanged, 299},
      {"pick-up 202", "/api/call/control/v1/pickup/*", 202,
       [&](Manager& m, const std::wstring& s) { m.PickupCall(s, d, u, L"dev", t, {}); },
       &ICTICallControlManager::ConnectOnResumeParkedCallStatusChanged, 200},
      {"answer 202", "/api/call/control/v1/answer/*", 202,
       [&](Manager& m, const std::wstring& s) { m.AnswerCall(s, d, u, L"c", L"dev", t); },
       &ICTICallControlManager::ConnectOnAnswerCallStatusChanged, 202},
      {"hang-up 204", "/api/call/control/v1/delete/*", 204,
       [&](Manager& m, const std::wstring& s) { m.HangupCall(s, d, u, t, L"c"); },
       &ICTICallControlManager::ConnectOnHangupCallStatusChanged, 204},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.Script("*", row.path, FakeAnswer(row.answer));
    std::vector<ControlReport> reports;
    const auto connection = Watch(row.connect, reports);
    row.request(*manager_, Server());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0}, {RequestStatus::Completed, row.reported, 0}}));
  }
}

// The server's error answer fills the result's texts; an answer that is no
// such document leaves them empty and the request still completes.
TEST_F(CTICallControlTest, AFailureCarriesTheServersWords) {
  struct Row {
    const char* what;
    std::string body;
    std::wstring fieldName, code, description, name;
  };
  const std::vector<Row> rows = {
      {"three members",
       R"({"validationResult": {"field": {"fieldName": "stateToken", "code": "STALE", "description": "Gone \u00e9"}}})",
       L"stateToken", L"STALE", L"Gone \u00e9", L""},
      {"all four, a later duplicate wins",
       R"({"validationResult": {"field": {"name": "a", "name": "b", "code": "1", "other": "x"}}})", L"", L"1", L"",
       L"b"},
      {"empty", "", L"", L"", L"", L""},
      {"an HTML page", "<html>busy</html>", L"", L"", L"", L""},
      {"no field", R"({"validationResult": {}})", L"", L"", L"", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    server_.Reset();
    server_.Script("*", "/api/call/control/v1/park/*", FakeAnswer(409, row.body));
    std::vector<OperationResult> results;
    const auto connection = manager_->ConnectOnParkCallStatusChanged([&](RequestStatus s, const OperationResult& r) {
      if (s == RequestStatus::Completed) results.push_back(r);
    });
    manager_->ParkCall(Server(), L"d", L"u", L"t", L"c", L"s");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].httpCode, 409);
    EXPECT_EQ(results[0].fieldName, row.fieldName);
    EXPECT_EQ(results[0].code, row.code);
    EXPECT_EQ(results[0].description, row.description);
    EXPECT_EQ(results[0].name, row.name);
  }
}

// A second request of an operation before the first is answered drops the
// first, which reports Completed (aborted) before the second's Pending: every
// Pending ends in one Completed. DTMF tells only its outcome.
TEST_F(CTICallControlTest, EveryPendingEndsInExactlyOneCompleted) {
  server_.Script("*", "/api/call/control/v1/park/*", {FakeAnswer(200).Delay(300), FakeAnswer(200)});
  std::vector<ControlReport> park, dtmf;
  const auto parkConnection = Watch(&ICTICallControlManager::ConnectOnParkCallStatusChanged, park);
  const auto dtmfConnection = Watch(&ICTICallControlManager::ConnectOnSendDTMFStatusChanged, dtmf);
  manager_->ParkCall(Server(), L"d", L"u", L"t", L"c", L"s1");
  manager_->ParkCall(Server(), L"d", L"u", L"t", L"c", L"s2");
  manager_->SendDTMF(Server(), L"d", L"u", L"t", L"c", {L"s2", L"5"});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return park.size() == 4 && dtmf.size() == 1; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(400));
  EXPECT_EQ(park, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0},
                                       {RequestStatus::Completed, 0, mdl::kHttpTransferDropped},
                                       {RequestStatus::Pending, 0, 0},
                                       {RequestStatus::Completed, 200, 0}}));
  EXPECT_EQ(dtmf, (std::vector<ControlReport>{{RequestStatus::Completed, 200, 0}}));
  EXPECT_EQ(manager_->GetParkCallStatus(), RequestStatus::Completed);
}

// A hold asked while a resume is unanswered waits for that answer, and the
// other way round: the server's report of the new state may come before
// its answer, and the user acts on the report. A second hold while one is
// unanswered is dropped; a second addition to the conference waits for the
// first; a call is placed and transferred only from a device that call
// control reaches (case matters), and a refused one still completes.
TEST_F(CTICallControlTest, GuardsOrderOrDropRequests) {
  server_.Script("*", "/api/call/*", FakeAnswer(200).Delay(200));
  std::vector<ControlReport> hold, resume, add, make, transfer;
  const auto c1 = Watch(&ICTICallControlManager::ConnectOnHoldCallStatusChanged, hold);
  const auto c2 = Watch(&ICTICallControlManager::ConnectOnResumeCallStatusChanged, resume);
  const auto c3 = Watch(&ICTICallControlManager::ConnectOnAddCallToAdhocConfStatusChanged, add);
  const auto c4 = Watch(&ICTICallControlManager::ConnectOnMakeCallStatusChanged, make);
  const auto c5 = Watch(&ICTICallControlManager::ConnectOnTransferCallStatusChanged, transfer);
  const std::wstring s = Server();

  manager_->HoldCall(s, L"d", L"u", L"t", L"c", L"1");
  manager_->HoldCall(s, L"d", L"u", L"t", L"c", L"2");    // dropped
  manager_->ResumeCall(s, L"d", L"u", L"t", L"c", L"3");  // waits for the hold's answer
  EXPECT_EQ(hold.size(), 1u);
  EXPECT_EQ(resume, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0}})) << "pending from the moment it is asked";
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return resume.size() == 2; }));
  EXPECT_EQ(hold, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0}, {RequestStatus::Completed, 200, 0}}));
  manager_->ResumeCall(s, L"d", L"u", L"t", L"c", L"4");
  manager_->ResumeCall(s, L"d", L"u", L"t", L"c", L"5");  // sent: replaces the first
  manager_->HoldCall(s, L"d", L"u", L"t", L"c", L"6");    // waits for the resume's answer
  EXPECT_EQ(hold.size(), 3u);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return hold.size() == 4; }));
  EXPECT_EQ(resume.size(), 6u);
  // A resume asked again while the hold waits undoes the hold, which then
  // completes unsent: the resume on its way is what is wanted.
  resume.clear();
  hold.clear();
  manager_->ResumeCall(s, L"d", L"u", L"t", L"c", L"7");
  manager_->HoldCall(s, L"d", L"u", L"t", L"c", L"8");    // waits
  manager_->ResumeCall(s, L"d", L"u", L"t", L"c", L"9");  // undoes it
  EXPECT_EQ(hold, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0}, {RequestStatus::Completed, 0, 0}}));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return resume.size() == 2; }));
  EXPECT_EQ(manager_->GetHoldCallStatus(), RequestStatus::Completed) << "free for the next hold";

  manager_->AddCallToAdhocConf(s, L"d", L"u", L"t", L"c", {L"", L"c2"});
  manager_->AddCallToAdhocConf(s, L"d", L"u", L"t", L"c", {L"", L"c3"});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return add.size() == 2; }));
  manager_->AddCallToAdhocConf(s, L"d", L"u", L"t", L"c", {L"", L"c4"});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return add.size() == 4; }));

  for (const wchar_t* device : {L"none", L"Deskphone", L"fxs", L""}) {
    manager_->SetSelectedDevice(device);
    manager_->MakeCall(s, L"d", L"u", L"dev", L"t", ICTICallControlManager::MakeCallExtension{L"1", L""});
    manager_->TransferCall(s, L"d", L"u", L"t", L"c", {false, L"s", L"1", L"BASIC"});
    manager_->TransferCall(s, L"d", L"u", L"t", L"c", std::wstring(L"c2"));
  }
  // Refused here, each still ends; none is sent.
  const ControlReport refused{RequestStatus::Completed, 0, 0};
  EXPECT_EQ(make, std::vector<ControlReport>(4, refused));
  EXPECT_EQ(transfer, std::vector<ControlReport>(4, refused)) << "the single-step transfers";
  std::vector<std::string> tokens;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    tokens.clear();
    for (const auto& request : server_.Requests()) {
      tokens.push_back(request.path.substr(request.path.rfind('/') + 1) + ":" + Members(request.body).front());
    }
    return !tokens.empty() && tokens.back() == "c:targetCallId=c4";
  }));
  // The resume its successor replaced was dropped on its way: whether the
  // server saw it first is the network's race.
  std::erase(tokens, "c:stateToken=4");
  EXPECT_EQ(tokens, (std::vector<std::string>{"c:stateToken=1", "c:stateToken=3", "c:stateToken=5", "c:stateToken=6",
                                              "c:stateToken=7", "c:targetCallId=c2", "c:targetCallId=c4"}));
}

// The server holds its answers here (the headers sent, the body never
// comes) and the requests' time-outs run on a clock moved by hand.
class CTICallControlStallTest : public CTICallControlTest {
 protected:
  CTICallControlStallTest() { stalling_->SetSelectedDevice(L"DESKPHONE"); }

  static FakeAnswer Stalled() { return FakeAnswer(200, R"({"never": "complete"})").StallAfter(0); }
  // Whether the server has seen that method on that path.
  bool Seen(const std::string& method, const std::string& path) const {
    for (const auto& request : server_.Requests()) {
      if (request.method == method && request.path == path) return true;
    }
    return false;
  }

  testsupport::ManualTimerSource timers_;
  boost::shared_ptr<Manager> stalling_ = Manager::Create(http_, account_, timers_);
};

// A request the server never answers holds the others only until its
// time-out, and is reported failed once. A hang-up waits for no request,
// of another call or its own, under way or queued; the others keep their
// order.
TEST_F(CTICallControlStallTest, AHangUpGoesAheadOfAnUnansweredRequestOfAnotherCall) {
  const std::string base = "/api/call/control/v1/";
  server_.Script("*", base + "park/*", Stalled());
  std::vector<ControlReport> park, hold, hangup;
  const auto c1 = stalling_->ConnectOnParkCallStatusChanged(
      [&](RequestStatus s, const OperationResult& r) { park.push_back({s, r.httpCode, r.transferCode}); });
  const auto c2 = stalling_->ConnectOnHoldCallStatusChanged(
      [&](RequestStatus s, const OperationResult& r) { hold.push_back({s, r.httpCode, r.transferCode}); });
  const auto c3 = stalling_->ConnectOnHangupCallStatusChanged(
      [&](RequestStatus s, const OperationResult& r) { hangup.push_back({s, r.httpCode, r.transferCode}); });
  const std::wstring s = Server();

  stalling_->ParkCall(s, L"d", L"u", L"t", L"c1", L"s1");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("POST", base + "park/d/u/c1"); }));
  stalling_->HoldCall(s, L"d", L"u", L"t", L"c2", L"s2");
  stalling_->HangupCall(s, L"d", L"u", L"t", L"c3");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return hangup.size() == 2; }, std::chrono::milliseconds(2000)))
      << "the hang-up went while the park was unanswered";
  EXPECT_EQ(hangup.back(), (ControlReport{RequestStatus::Completed, 200, 0}));
  EXPECT_FALSE(Seen("POST", base + "hold/d/u/c2")) << "the others still wait their turn";

  // The hang-up of the parked call does not wait for the park's answer either.
  stalling_->HangupCall(s, L"d", L"u", L"t", L"c1");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return hangup.size() == 4; }, std::chrono::milliseconds(2000)));
  EXPECT_EQ(hangup.back(), (ControlReport{RequestStatus::Completed, 200, 0}));
  EXPECT_TRUE(Seen("DELETE", base + "delete/d/u/c1"));

  timers_.Advance(Manager::kRequestTimeoutSeconds * 1000 - 1);
  EXPECT_EQ(park.size(), 1u);
  timers_.Advance(1);
  EXPECT_EQ(park, (std::vector<ControlReport>{{RequestStatus::Pending, 0, 0}, {RequestStatus::Completed, 0, 28}}));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return hold.size() == 2; }));
  EXPECT_EQ(hold.back(), (ControlReport{RequestStatus::Completed, 200, 0}));
  EXPECT_EQ(park.size(), 2u) << "reported once";
}

// A user who hangs up means now: whatever the call itself waits for (its
// hold, park or transfer the server never answers, a resume queued behind
// its unanswered hold), the hang-up is on the wire within 2 s, with the
// clock that times the stalled request out standing still; a request of
// the call not sent yet is dropped, and what stalled still fails once at
// its time-out.
TEST_F(CTICallControlStallTest, AHangUpGoesAheadOfWhatItsOwnCallWaitsFor) {
  const std::string base = "/api/call/control/v1/";
  struct Row {
    const char* name;
    std::string stalled;
    std::function<void(Manager&, const std::wstring&)> before;
    // The reports of the hold and resume statuses, the hang-up's aside.
    std::size_t holdReports;
    std::size_t resumeReports;
  };
  const std::vector<Row> rows = {
      {"hold", "hold/d/u/c", [](Manager& m, const std::wstring& s) { m.HoldCall(s, L"d", L"u", L"t", L"c", L"1"); },
       2, 0},
      {"park", "park/d/u/c", [](Manager& m, const std::wstring& s) { m.ParkCall(s, L"d", L"u", L"t", L"c", L"1"); },
       0, 0},
      {"transfer", "transfer/d/u/c",
       [](Manager& m, const std::wstring& s) { m.TransferCall(s, L"d", L"u", L"t", L"c", L"c2"); }, 0, 0},
      {"resume behind the hold", "hold/d/u/c",
       [](Manager& m, const std::wstring& s) {
         m.HoldCall(s, L"d", L"u", L"t", L"c", L"1");
         m.ResumeCall(s, L"d", L"u", L"t", L"c", L"2");
       },
       2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.Script("*", "/api/call/*", FakeAnswer(200));
    server_.Script("*", base + row.stalled, Stalled());
    std::vector<ControlReport> hold, resume, hangup;
    const auto c1 = stalling_->ConnectOnHoldCallStatusChanged(
        [&](RequestStatus st, const OperationResult& r) { hold.push_back({st, r.httpCode, r.transferCode}); });
    const auto c2 = stalling_->ConnectOnResumeCallStatusChanged(
        [&](RequestStatus st, const OperationResult& r) { resume.push_back({st, r.httpCode, r.transferCode}); });
    const auto c3 = stalling_->ConnectOnHangupCallStatusChanged(
        [&](RequestStatus st, const OperationResult& r) { hangup.push_back({st, r.httpCode, r.transferCode}); });
    const std::wstring s = Server();
    row.before(*stalling_, s);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("POST", base + row.stalled); }));
    stalling_->HangupCall(s, L"d", L"u", L"t", L"c");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("DELETE", base + "delete/d/u/c"); },
                                          std::chrono::milliseconds(2000)))
        << "the hang-up waited for its call's request\n" << server_.Log();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return hangup.size() == 2; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(hangup.back(), (ControlReport{RequestStatus::Completed, 200, 0}));
    timers_.Advance(Manager::kRequestTimeoutSeconds * 1000);
    testsupport::RunLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(hold.size(), row.holdReports);
    EXPECT_EQ(resume.size(), row.resumeReports);
    EXPECT_FALSE(Seen("POST", base + "resume/d/u/c")) << "sent after the hang-up";
    EXPECT_FALSE(timers_.NextDueIn()) << "nothing is left to time out";
  }
}

// Whatever hangs, the hang-up on its own way included, is reported failed
// once at its time-out, with the words the window shows; DTMF tells only
// that outcome.
TEST_F(CTICallControlStallTest, EachUnansweredRequestFailsOnceAtItsTimeOut) {
  struct Row {
    const char* name;
    std::string path;
    std::function<void(Manager&, const std::wstring&)> request;
    mdl::callcontrol::ICallControlManager::StatusSignal::Connection (ICTICallControlManager::*connect)(
        const mdl::callcontrol::ICallControlManager::StatusSignal::Slot&);
    std::size_t pendings;
  };
  const std::vector<Row> rows = {
      {"park", "/api/call/control/v1/park/*",
       [](Manager& m, const std::wstring& s) { m.ParkCall(s, L"d", L"u", L"t", L"c", L"s"); },
       &ICTICallControlManager::ConnectOnParkCallStatusChanged, 1},
      {"DTMF", "/api/call/control/v1/senddtmf/*",
       [](Manager& m, const std::wstring& s) { m.SendDTMF(s, L"d", L"u", L"t", L"c", {L"s", L"1"}); },
       &ICTICallControlManager::ConnectOnSendDTMFStatusChanged, 0},
      {"hang-up", "/api/call/control/v1/delete/*",
       [](Manager& m, const std::wstring& s) { m.HangupCall(s, L"d", L"u", L"t", L"c"); },
       &ICTICallControlManager::ConnectOnHangupCallStatusChanged, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.Script("*", row.path, Stalled());
    std::vector<ControlReport> reports;
    std::vector<std::wstring> codes;
    const auto connection = (stalling_.get()->*row.connect)([&](RequestStatus st, const OperationResult& r) {
      reports.push_back({st, r.httpCode, r.transferCode});
      codes.push_back(r.code);
    });
    row.request(*stalling_, Server());
    AwaitRequests(1);
    EXPECT_EQ(reports.size(), row.pendings);
    timers_.Advance(Manager::kRequestTimeoutSeconds * 1000);
    ASSERT_EQ(reports.size(), row.pendings + 1);
    EXPECT_EQ(reports.back(), (ControlReport{RequestStatus::Completed, 0, 28}));
    EXPECT_EQ(codes.back(), L"TIMEOUT");
    EXPECT_FALSE(timers_.NextDueIn()) << "no second report is due";
  }
}

// A user may hang up two desk-phone calls in quick succession: the second
// hang-up must not drop the first, answered or not. Each reaches the server and ends
// in exactly one completion; only a second hang-up of the same call
// replaces the first.
TEST_F(CTICallControlStallTest, AHangUpNeverDropsTheHangUpOfAnotherCall) {
  const std::string base = "/api/call/control/v1/";
  const ControlReport pending{RequestStatus::Pending, 0, 0};
  const ControlReport answered{RequestStatus::Completed, 200, 0};
  const ControlReport timedOut{RequestStatus::Completed, 0, 28};
  const ControlReport dropped{RequestStatus::Completed, 0, mdl::kHttpTransferDropped};
  struct Row {
    const char* name;
    // Whose answers never come.
    std::vector<std::string> stalled;
    const wchar_t* second;
    // The hang-ups the server sees before the clock moves, and after.
    std::vector<std::string> deletesBefore;
    std::vector<std::string> deletesAfter;
    // The hang-up reports, the time-out of what stalls included, and the
    // call each completion names (a Pending names none).
    std::vector<ControlReport> reports;
    std::vector<std::wstring> calls;
    // The hang-up status at each report: Pending while another is unanswered.
    std::vector<RequestStatus> statuses;
  };
  const RequestStatus P = RequestStatus::Pending, C = RequestStatus::Completed;
  const std::vector<Row> rows = {
      {"A unanswered, then B", {"delete/d/u/a"}, L"b", {"a", "b"}, {},
       {pending, pending, answered, timedOut}, {L"", L"", L"b", L"a"}, {P, P, P, C}},
      {"A twice", {"delete/d/u/a"}, L"a", {"a", "a"}, {},
       {pending, dropped, pending, timedOut}, {L"", L"a", L"", L"a"}, {P, C, P, C}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.Script("*", "/api/call/*", FakeAnswer(200));
    for (const std::string& path : row.stalled) server_.Script("*", base + path, Stalled());
    std::vector<ControlReport> reports;
    std::vector<std::wstring> calls;
    std::vector<RequestStatus> statuses;
    const auto connection = stalling_->ConnectOnHangupCallStatusChanged([&](RequestStatus st, const OperationResult& r) {
      reports.push_back({st, r.httpCode, r.transferCode});
      calls.push_back(r.callId);
      statuses.push_back(stalling_->GetHangupCallStatus());
    });
    const auto deletes = [&] {
      std::vector<std::string> seen;
      for (const auto& request : server_.Requests()) {
        if (request.method == "DELETE") seen.push_back(request.path.substr(request.path.rfind('/') + 1));
      }
      return seen;
    };
    const std::wstring s = Server();

    stalling_->HangupCall(s, L"d", L"u", L"t", L"a");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("DELETE", base + "delete/d/u/a"); }));
    stalling_->HangupCall(s, L"d", L"u", L"t", row.second);
    // What is not stalled is sent and answered at once, before the clock
    // moves.
    const std::size_t beforeTimeOut = row.reports.size() - 1;
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return reports.size() >= beforeTimeOut && deletes().size() >= row.deletesBefore.size(); },
        std::chrono::milliseconds(2000)))
        << server_.Log();
    EXPECT_EQ(deletes(), row.deletesBefore);
    timers_.Advance(Manager::kRequestTimeoutSeconds * 1000);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return reports.size() >= row.reports.size(); }));
    EXPECT_EQ(reports, row.reports);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(statuses, row.statuses);
    std::vector<std::string> all = row.deletesBefore;
    all.insert(all.end(), row.deletesAfter.begin(), row.deletesAfter.end());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return deletes().size() >= all.size(); }));
    EXPECT_EQ(deletes(), all);
    EXPECT_EQ(stalling_->GetHangupCallStatus(), RequestStatus::Completed);
    EXPECT_FALSE(timers_.NextDueIn()) << "nothing is left to time out";
  }
}

// Recording keeps the flag of the last request made, whatever its answer.
TEST_F(CTICallControlTest, TheRecordingFlagFollowsTheLastRequest) {
  server_.Script("*", "/api/call/recording/*", FakeAnswer(500));
  std::vector<ControlReport> recording;
  const auto c = Watch(&ICTICallControlManager::ConnectOnRecordingStatusChanged, recording);
  EXPECT_FALSE(manager_->IsRecordingStarted());
  manager_->StartRecording(Server(), L"d", L"u", L"t", L"c", L"s");
  EXPECT_TRUE(manager_->IsRecordingStarted());
  EXPECT_EQ(manager_->GetRecordingStatus(), RequestStatus::Pending);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return recording.size() == 2; }));
  EXPECT_EQ(recording.back(), (ControlReport{RequestStatus::Completed, 500, 0}));
  EXPECT_TRUE(manager_->IsRecordingStarted());
  manager_->StopRecording(Server(), L"d", L"u", L"t", L"c", L"s");
  EXPECT_FALSE(manager_->IsRecordingStarted());
}

}  // namespace
