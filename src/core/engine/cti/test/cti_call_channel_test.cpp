// A CTI call channel between the server's reports and its requests to the
// fake server: its state, party and duration, what each action asks, and
// how it takes the answers.
#include "engine/cti/cti_call_channel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cti_rig.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/cti/iadhoc_cti_conf_channel.h"
#include "support/glib_loop.h"

namespace {

using ctitest::Call;
using ctitest::kOnDesk;
using ctitest::Offered;
using CallState = mdl::ICTICallChannel::CallState;

const std::string kAll = Offered({"HOLD", "RESUME", "SINGLE_STEP_TRANSFER", "SEND_DTMF", "START_REC", "PARK", "ADD"});

class CTICallChannelTest : public ::testing::Test {
 protected:
  // The channel of call `id`, reported once with that status.
  mdl::ICTICallChannel::Ptr Reported(const std::string& id, const std::string& status,
                                     const std::string& more = kOnDesk + kAll) {
    rig_.Report({Call(id, status, more)});
    return rig_.manager.GetCTICallChannel(brisol::Utf8ToWide(id));
  }
  // Waits for the server to have `n` requests.
  std::vector<std::string> Requests(std::size_t n) {
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return rig_.server.Requests().size() >= n; }));
    return rig_.Requests();
  }
  // Runs the loop until the control's answer to the last request is in.
  void AwaitAnswer(const std::function<bool()>& done) { ASSERT_TRUE(testsupport::RunLoopUntil(done)); }

  ctitest::Rig rig_;
};

// The channel's own state follows the reports' event and status; the call
// state the rows read follows the status alone, except during a transfer.
TEST_F(CTICallChannelTest, ItsStateFollowsTheReports) {
  struct Step {
    std::string status;
    std::string event;
    std::wstring text;
    mdl::ILocalCallChannel::State state;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  using S = mdl::ILocalCallChannel;
  const std::vector<Row> rows = {
      {"ringing, answered, held, ended",
       {{"RINGING", "", L"Ringing", S::StateRinging},
        {"ACTIVE", "", L"Connected", S::StateConnected},
        {"HELD", "", L"On Hold", S::StateOnHold}}},
      {"a failed transfer without a transfer changes nothing",
       {{"ACTIVE", "", L"Connected", S::StateConnected},
        {"ACTIVE", "SINGLE_STEP_TRANSFER_FAILED", L"Connected", S::StateConnected}}},
      {"the server's transfer: held stays transferring, active ends it",
       {{"ACTIVE", "SINGLE_STEP_TRANSFER_INITIATED", L"Transferring", S::StateTransferring},
        {"HELD", "", L"Transferring", S::StateTransferring},
        {"HELD", "SINGLE_STEP_TRANSFERRED", L"Transfer Started", S::StateTransferring},
        {"HELD", "SINGLE_STEP_TRANSFER_FAILED", L"On Hold", S::StateOnHold},
        {"ACTIVE", "", L"Connected", S::StateConnected}}},
      {"an unknown status keeps the state", {{"ACTIVE", "", L"Connected", S::StateConnected},
                                             {"PARKED", "", L"Connected", S::StateIdle}}},
  };
  int id = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string call = "s" + std::to_string(++id);
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.status + " " + step.event);
      const auto channel =
          Reported(call, step.status, kOnDesk + (step.event.empty() ? "" : R"(, "event": ")" + step.event + "\""));
      ASSERT_TRUE(channel);
      EXPECT_EQ(channel->GetStateText(), step.text);
      EXPECT_EQ(channel->GetState(), step.state);
    }
  }
  // Without "inbound" a call is idle to the rows, whatever its status.
  rig_.Report({R"({"callId": "x", "status": "ACTIVE", "userId": "alice@example.org", "deviceIds": ["desk-1"],
                   "remoteParty": {"partyId": "carol@example.org"}})"});
  EXPECT_EQ(rig_.manager.GetCTICallChannel(L"x")->GetState(), S::StateIdle);
}

// The party is remade only when it changes, and a report that names none
// keeps it (a contact needs a number or an address).
TEST_F(CTICallChannelTest, ThePartyChangesOnlyWithTheReport) {
  const auto channel = Reported("c1", "ACTIVE");
  const auto first = channel->GetContact();
  EXPECT_EQ(first->GetDisplayName(), L"Carol");
  EXPECT_EQ(first->GetPhoneNumber(), L"200");
  Reported("c1", "HELD");
  EXPECT_EQ(channel->GetContact(), first);
  rig_.Report({R"({"callId": "c1", "status": "ACTIVE", "userId": "alice@example.org", "inbound": true,
                   "deviceIds": ["desk-1"], "remoteParty": {"partyId": "carol@example.org", "displayName": "Carol B",
                   "displayNumber": "200"}})"});
  const auto renamed = channel->GetContact();
  EXPECT_NE(renamed, first);
  EXPECT_EQ(renamed->GetDisplayName(), L"Carol B");
  channel->UpdateCTICallInfo(std::make_shared<mdl::CTICallInfo>());
  EXPECT_EQ(channel->GetContact(), renamed);
}

// A hold is asked only of a call not held yet; the channel that asked
// follows the answer (Holding, then On Hold or back to Connected), the
// other calls of the account do not.
TEST_F(CTICallChannelTest, OnlyTheCallThatAskedFollowsTheHoldsAnswer) {
  rig_.server.Script("POST", "/api/call/control/v1/hold/*",
                     {testsupport::FakeAnswer(200), testsupport::FakeAnswer(503)});
  const auto asking = Reported("c1", "ACTIVE");
  const auto other = Reported("c2", "ACTIVE");
  asking->HoldClick();
  EXPECT_EQ(asking->GetCallState(), mdl::ICTICallChannel::Holding);
  EXPECT_EQ(other->GetCallState(), mdl::ICTICallChannel::Connected);
  AwaitAnswer([&] { return asking->GetCallState() != mdl::ICTICallChannel::Holding; });
  EXPECT_EQ(asking->GetCallState(), mdl::ICTICallChannel::OnHold);
  EXPECT_EQ(other->GetCallState(), mdl::ICTICallChannel::Connected);
  EXPECT_EQ(Requests(1), std::vector<std::string>{"hold c1 stateToken=t-c1-ACTIVE"});

  other->HoldClick();
  AwaitAnswer([&] { return other->GetCallState() != mdl::ICTICallChannel::Holding; });
  EXPECT_EQ(other->GetCallState(), mdl::ICTICallChannel::Connected) << "a refused hold";

  // Held calls are not held again, active ones not resumed.
  Reported("c1", "HELD")->HoldClick();
  other->UnholdClick();
  Reported("c1", "HELD")->UnholdClick();
  EXPECT_EQ(Requests(3), (std::vector<std::string>{"hold c1 stateToken=t-c1-ACTIVE", "hold c2 stateToken=t-c2-ACTIVE",
                                                   "resume c1 stateToken=t-c1-HELD"}));
}

// A transfer holds the call and opens once the server reports it held,
// looking every second; it ends with a cancel, a resume or the call.
TEST_F(CTICallChannelTest, TheTransferWaitsForTheHoldAndStopsWithTheCall) {
  const auto call = Reported("c1", "ACTIVE");
  call->TransferClick();
  EXPECT_EQ(Requests(1), std::vector<std::string>{"hold c1 stateToken=t-c1-ACTIVE"});
  AwaitAnswer([&] { return call->GetCallState() != mdl::ICTICallChannel::Holding; });
  auto& channel = dynamic_cast<mdl::CTICallChannel&>(*call);
  rig_.timers.Advance(3000);
  EXPECT_TRUE(channel.IsPollingForHold());
  EXPECT_FALSE(call->IsInTransferMode());
  Reported("c1", "HELD");
  rig_.timers.Advance(1000);
  EXPECT_TRUE(call->IsInTransferMode());
  EXPECT_FALSE(channel.IsPollingForHold());
  EXPECT_EQ(call->GetStateText(), L"Transfer Started");
  EXPECT_EQ(rig_.account.appState.GetTransferChannel(), call.get());
  call->TransferClick();
  bool resumed = false;
  const auto r = rig_.control->ConnectOnResumeCallStatusChanged(
      [&](mdl::callcontrol::RequestStatus status, const mdl::callcontrol::OperationResult&) {
        resumed = status == mdl::callcontrol::RequestStatus::Completed;
      });
  call->UnholdClick();
  AwaitAnswer([&] { return resumed; });
  EXPECT_FALSE(call->IsInTransferMode());
  EXPECT_EQ(rig_.account.appState.GetTransferChannel(), nullptr);
  EXPECT_EQ(Requests(2).back(), "resume c1 stateToken=t-c1-HELD");

  // The other ways out of the wait for the hold, on another call.
  rig_.Report({Call("c1", "TERMINATED")});
  struct Row {
    const char* name;
    int holdAnswer;
    std::function<void(mdl::CTICallChannel&)> end;
  };
  const std::vector<Row> rows = {
      {"the call ends", 200, [&](mdl::CTICallChannel&) { rig_.Report({Call("c2", "TERMINATED")}); }},
      {"the user cancels", 200, [](mdl::CTICallChannel& c) { c.TransferCancelClick(); }},
      {"the hold is refused", 500, [](mdl::CTICallChannel&) {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig_.server.Reset();
    rig_.server.Script("*", "/api/call/*", testsupport::FakeAnswer(row.holdAnswer));
    const auto other = Reported("c2", "ACTIVE");
    ASSERT_TRUE(other);
    auto& polling = dynamic_cast<mdl::CTICallChannel&>(*other);
    other->TransferClick();
    ASSERT_TRUE(polling.IsPollingForHold());
    // A hold still asked blocks the next (the call control's own guard).
    AwaitAnswer([&] { return other->GetCallState() != mdl::ICTICallChannel::Holding; });
    row.end(polling);
    EXPECT_FALSE(polling.IsPollingForHold());
    rig_.timers.Advance(5000);
    EXPECT_FALSE(other->IsInTransferMode());
    rig_.Report({Call("c2", "TERMINATED")});
  }
}

// The single-step transfer's request from the flags; a call without a
// state token asks nothing, yet reads "Transferring".
TEST_F(CTICallChannelTest, ASingleStepTransferNamesItsKind) {
  struct Row {
    std::wstring number;
    bool bypass, voicemail, waitForFinal;
    std::string sent;
  };
  const std::vector<Row> rows = {
      {L"300", false, false, false, "destination=tel:300 type=BASIC blind=true"},
      {L"tel:+300", true, false, true, "destination=tel:+300 type=DIVERSION_BYPASS blind=false"},
      {L"300", true, true, false, "destination=tel:300 type=VOICEMAIL blind=true"},
      {L"", false, false, false, "destination=tel: type=BASIC blind=true"},
  };
  const auto call = Reported("c1", "ACTIVE");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const mdl::RemoteId target(row.number, L"", L"", L"", false);
    EXPECT_EQ(call->TransferTo(target, row.bypass, row.voicemail, row.waitForFinal, false, false),
              mdl::ICallControl::OperationPending);
    EXPECT_EQ(Requests(i + 1).back(), "singlesteptransfer c1 stateToken=t-c1-ACTIVE " + row.sent);
  }
  EXPECT_EQ(call->CampOnTo(mdl::RemoteId(L"301", L"", L"", L"", false), true), mdl::ICallControl::OperationPending);
  EXPECT_EQ(Requests(5).back(), "singlesteptransfer c1 stateToken=t-c1-ACTIVE destination=tel:301 type=CAMP_ON blind=false");

  rig_.Report({R"({"callId": "n", "status": "ACTIVE", "userId": "alice@example.org", "inbound": true,
                   "deviceIds": ["desk-1"], "remoteParty": {"partyId": "carol@example.org"}})"});
  const auto tokenless = rig_.manager.GetCTICallChannel(L"n");
  EXPECT_EQ(tokenless->CampOnTo(mdl::RemoteId(L"301", L"", L"", L"", false), true),
            mdl::ICallControl::OperationNotPossible);
  EXPECT_EQ(tokenless->GetStateText(), L"Transferring");
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(rig_.server.Requests().size(), 5u);
}

// Digits go only where the server offers DTMF; the answer is the digit's own.
TEST_F(CTICallChannelTest, DigitsAndTheirAnswers) {
  rig_.server.Script("POST", "/api/call/control/v1/senddtmf/*",
                     {testsupport::FakeAnswer(200), testsupport::FakeAnswer(200), testsupport::FakeAnswer(200),
                      testsupport::FakeAnswer(409).Json(R"({"validationResult": {"field": {"description": "busy"}}})")});
  const auto call = Reported("c1", "ACTIVE");
  std::vector<std::string> told;
  const auto c = call->ConnectOnSendDtmfStatus([&](bool ok, int code, const std::wstring& text) {
    told.push_back((ok ? "ok " : "failed ") + std::to_string(code) + " " + brisol::WideToUtf8(text));
  });
  for (int tone : {10, 11, 5, 12}) {
    const std::size_t before = told.size();
    EXPECT_TRUE(call->SendDtmf(tone));
    AwaitAnswer([&] { return told.size() > before; });
  }
  EXPECT_EQ(told, (std::vector<std::string>{"ok 200 Digit was sent Successfully", "ok 200 Digit was sent Successfully",
                                            "ok 200 Digit was sent Successfully", "failed 409 busy"}));
  std::vector<std::string> digits;
  for (const std::string& r : rig_.Requests()) digits.push_back(r.substr(r.rfind('=') + 1));
  EXPECT_EQ(digits, (std::vector<std::string>{"*", "#", "5", "12"}));
  EXPECT_FALSE(Reported("c2", "ACTIVE", kOnDesk)->SendDtmf(5)) << "not offered";
}

// A request that fails is told to the call that asked, for its row; a
// hang-up of a call the server no longer knows is no failure.
TEST_F(CTICallChannelTest, AFailedRequestIsToldToTheCallThatAsked) {
  using Failed = mdl::ICTICallChannel::FailedRequest;
  struct Row {
    const char* name;
    std::string method, path;
    int answer;
    std::function<void(mdl::ICTICallChannel&)> act;
    std::vector<Failed> told;
  };
  const std::vector<Row> rows = {
      {"hang-up refused", "DELETE", "/api/call/control/v1/delete/*", 500, [](auto& c) { c.Hangup(); },
       {Failed::HangUp}},
      {"hang-up of a call gone", "DELETE", "/api/call/control/v1/delete/*", 404, [](auto& c) { c.Hangup(); }, {}},
      {"hang-up done", "DELETE", "/api/call/control/v1/delete/*", 200, [](auto& c) { c.Hangup(); }, {}},
      {"hold refused", "POST", "/api/call/control/v1/hold/*", 503, [](auto& c) { c.HoldClick(); }, {Failed::Hold}},
      {"park refused", "POST", "/api/call/control/v1/park/*", 500, [](auto& c) { c.ParkClick(); }, {Failed::Park}},
      {"move refused", "POST", "/api/call/control/v1/move/*", 409,
       [](auto& c) { c.MoveCall({L"soft-1", L"soft", L""}); }, {Failed::Move}},
      {"move done", "POST", "/api/call/control/v1/move/*", 200,
       [](auto& c) { c.MoveCall({L"soft-1", L"soft", L""}); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig_.server.Reset();
    rig_.server.Script(row.method, row.path, testsupport::FakeAnswer(row.answer));
    const auto asking = Reported("c1", "ACTIVE");
    const auto other = Reported("c2", "ACTIVE");
    std::vector<Failed> told, toldOther;
    const auto c1 = asking->ConnectOnRequestFailed([&](Failed f) { told.push_back(f); });
    const auto c2 = other->ConnectOnRequestFailed([&](Failed f) { toldOther.push_back(f); });
    const std::size_t before = rig_.server.Requests().size();
    row.act(*asking);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      const auto requests = rig_.server.Requests();
      return requests.size() > before;
    }));
    // The answer is in once the control reports the request no longer pending.
    AwaitAnswer([&] {
      const auto& control = rig_.control;
      return control->GetHangupCallStatus() != mdl::callcontrol::RequestStatus::Pending &&
             control->GetHoldCallStatus() != mdl::callcontrol::RequestStatus::Pending &&
             control->GetParkCallStatus() != mdl::callcontrol::RequestStatus::Pending &&
             control->GetMoveCallStatus() != mdl::callcontrol::RequestStatus::Pending;
    });
    EXPECT_EQ(told, row.told);
    EXPECT_TRUE(toldOther.empty());
  }
}

// Two calls hung up in quick succession each have their hang-up sent, and
// the failure of one is told to that call alone, whichever fails and
// whichever answer comes first.
TEST_F(CTICallChannelTest, EachOfTwoHangUpsIsToldToItsOwnCall) {
  using Failed = mdl::ICTICallChannel::FailedRequest;
  using testsupport::FakeAnswer;
  struct Row {
    const char* name;
    FakeAnswer first, second;
    std::vector<Failed> toldFirst, toldSecond;
  };
  const std::vector<Row> rows = {
      {"the first refused, answered first", FakeAnswer(500).Delay(300), FakeAnswer(200).Delay(600), {Failed::HangUp}, {}},
      {"the second refused, answered last", FakeAnswer(200).Delay(300), FakeAnswer(500).Delay(600), {}, {Failed::HangUp}},
      {"the first refused, answered last", FakeAnswer(500).Delay(600), FakeAnswer(200), {Failed::HangUp}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig_.server.Reset();
    rig_.server.Script("DELETE", "/api/call/control/v1/delete/<d>/<u>/c1", row.first);
    rig_.server.Script("DELETE", "/api/call/control/v1/delete/<d>/<u>/c2", row.second);
    const auto first = Reported("c1", "ACTIVE");
    const auto second = Reported("c2", "ACTIVE");
    std::vector<Failed> toldFirst, toldSecond;
    const auto c1 = first->ConnectOnRequestFailed([&](Failed f) { toldFirst.push_back(f); });
    const auto c2 = second->ConnectOnRequestFailed([&](Failed f) { toldSecond.push_back(f); });
    first->Hangup();
    second->Hangup();
    EXPECT_EQ(rig_.control->GetHangupCallStatus(), mdl::callcontrol::RequestStatus::Pending);
    AwaitAnswer([&] {
      return rig_.control->GetHangupCallStatus() != mdl::callcontrol::RequestStatus::Pending &&
             rig_.server.Requests().size() >= 2;
    });
    std::vector<std::string> paths;
    for (const auto& request : rig_.server.Requests()) paths.push_back(request.method + " " + request.path);
    std::sort(paths.begin(), paths.end());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[0].ends_with("/c1") && paths[1].ends_with("/c2")) << paths[0] << ", " << paths[1];
    EXPECT_EQ(toldFirst, row.toldFirst);
    EXPECT_EQ(toldSecond, row.toldSecond);
  }
}

// A call placed from the desk phone: its destination and kind; a refusal
// fails that call alone.
TEST_F(CTICallChannelTest, ACallPlacedFromADevice) {
  struct Row {
    std::wstring number, address;
    bool bypass, intrusion;
    std::string sent;
  };
  const std::vector<Row> rows = {
      {L"123", L"x@y", false, false, "destination=tel:123"},
      {L"tel:9", L"", true, false, "destination=tel:9 type=DIVERSION_BYPASS"},
      {L"", L"x@y", true, true, "destination=sip:x@y type=INTRUSION"},
      {L"", L"sip:x@y", false, false, "destination=sip:x@y"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    mdl::Contact party(mdl::RemoteId(row.number, row.address, L"", L"", false));
    const auto placed = rig_.manager.CreateCTICallChannel(row.address, party, L"DESKPHONE", row.bypass, row.intrusion);
    placed->MakeCall(L"desk-1");
    EXPECT_EQ(Requests(i + 1).back(), "make desk-1 " + row.sent);
    rig_.manager.OnCTICallRemoved(L"-1");
  }

  rig_.server.Script("POST", "/api/call/control/v1/make/*", testsupport::FakeAnswer(400));
  const auto running = Reported("c1", "ACTIVE");
  mdl::Contact party(mdl::RemoteId(L"7", L"", L"", L"", false));
  const auto placed = rig_.manager.CreateCTICallChannel(L"", party, L"DESKPHONE", false, false);
  placed->MakeCall(L"desk-1");
  AwaitAnswer([&] { return placed->GetCallState() == mdl::ICTICallChannel::Failed; });
  EXPECT_EQ(running->GetCallState(), mdl::ICTICallChannel::Connected);
  placed->MakeCall(L"");
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(rig_.server.Requests().size(), 5u) << "no device, no call";
}

// A running call's duration counts from what the server says it has lasted,
// ticks every second and stops with the call.
TEST_F(CTICallChannelTest, TheDurationTicksUntilTheCallEnds) {
  const auto call = Reported("c1", "ACTIVE", kOnDesk + R"(, "duration": 42)");
  EXPECT_EQ(call->GetDuration(), boost::posix_time::seconds(42));
  int ticks = 0;
  const auto c = call->ConnectOnDurationChanged(
      [&](mdl::ILocalCallChannel::Ptr, const boost::posix_time::time_duration&) { ++ticks; });
  rig_.timers.Advance(3000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(call->GetDuration(), boost::posix_time::seconds(45));
  rig_.Report({Call("c1", "TERMINATED")});
  rig_.timers.Advance(3000);
  EXPECT_EQ(ticks, 3);
}

// The conference's parties follow the host's reports: the user's own entry
// stays, others come, change and go; the first of a party id wins.
TEST_F(CTICallChannelTest, TheConferencePartiesFollowTheReports) {
  const auto conference = rig_.manager.GetAdHocCTIConfChannel();
  std::vector<std::string> changes;
  const auto describe = [](const mdl::AdHocCTIConfParticipants& parties) {
    std::string out;
    for (const auto& p : parties) out += brisol::WideToUtf8(p.partyId + L"=" + p.displayName) + ";";
    return out;
  };
  const auto c = conference->ConnectOnCTIParticipantsUpdated(
      [&](auto, const auto& added, const auto& removed, const auto& updated) {
        changes.push_back("+" + describe(added) + " -" + describe(removed) + " ~" + describe(updated));
      });
  const auto parties = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = R"(, "conference": true, "participants": [)";
    for (std::size_t i = 0; i < list.size(); ++i) {
      out += (i ? ", " : "") + std::string(R"({"id": "p)") + std::to_string(i) + R"(", "remoteParty": {"partyId": ")" +
             list[i].first + R"(", "displayName": ")" + list[i].second + R"("}})";
    }
    return out + "]";
  };
  Reported("conf", "ACTIVE", kOnDesk + parties({{"a", "A"}, {"b", "B"}, {"b", "Second B"}}));
  EXPECT_EQ(describe(conference->GetCTIParticipants()), "a=A;alice@example.org=Alice A;b=B;");
  EXPECT_TRUE(changes.empty()) << "the first report only creates";
  Reported("conf", "ACTIVE", kOnDesk + parties({{"b", "B 2"}, {"c", "C"}}));
  EXPECT_EQ(changes, std::vector<std::string>{"+c=C; -a=A; ~b=B 2;"});
  EXPECT_EQ(describe(conference->GetCTIParticipants()), "alice@example.org=Alice A;b=B 2;c=C;");

  // A call brought in: the host asks the server to add it.
  const auto call = Reported("c7", "ACTIVE");
  int added = 0;
  const auto a = conference->GetHostChannel()->ConnectOnAddToConferenceResult(
      [&](mdl::ILocalCallChannel::Ptr, long) { ++added; });
  conference->AddCallToConference(call);
  AwaitAnswer([&] { return added == 1; });
  conference->RemoveParticipant(L"p1");
  conference->LeaveConference();
  EXPECT_EQ(Requests(3), (std::vector<std::string>{"addtoconference conf targetCallId=c7",
                                                   "removefromconference conf", "leaveconference conf"}));

  int ended = 0;
  const auto e = conference->ConnectOnCTITerminated([&](auto) { ++ended; });
  conference->TerminateConference();
  conference->TerminateConference();
  EXPECT_EQ(ended, 2);
  EXPECT_FALSE(conference->GetHostChannel());
  EXPECT_EQ(conference->GetState(), mdl::ILocalCallChannel::StateIdle);

  // Without a conference the call added becomes its host.
  conference->AddCallToConference(call);
  EXPECT_EQ(conference->GetHostChannel(), call);
  EXPECT_EQ(Requests(4).back(), "addtoconference c7 targetCallId=c7");
}

// Recording is asked only where the server offers it; its answer tells
// whether it went.
TEST_F(CTICallChannelTest, RecordingWhereTheServerOffersIt) {
  rig_.server.Script("POST", "/api/call/recording/*", testsupport::FakeAnswer(500));
  const auto plain = Reported("c1", "ACTIVE", kOnDesk);
  plain->SetRecording(true);
  const auto call = Reported("c2", "ACTIVE");
  std::vector<std::string> told;
  const auto c = call->ConnectOnRecordingRequestCompleted(
      [&](mdl::ILocalCallChannel::Ptr, bool started, bool ok, long code) {
        told.push_back(std::string(started ? "started " : "stopped ") + (ok ? "ok " : "failed ") + std::to_string(code));
      });
  call->SetRecording(true);
  EXPECT_EQ(call->GetRecordingState(), 2);
  AwaitAnswer([&] { return !told.empty(); });
  EXPECT_EQ(told, std::vector<std::string>{"started failed 500"});
  EXPECT_EQ(rig_.Requests(), std::vector<std::string>{"start c2 stateToken=t-c2-ACTIVE"});
  EXPECT_EQ(call->CanRecord(), 1);
  EXPECT_EQ(plain->CanRecord(), 2);
}

}  // namespace
