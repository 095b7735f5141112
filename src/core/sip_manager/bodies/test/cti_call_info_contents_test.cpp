#include "sip_manager/bodies/cti_call_info_contents.h"

#include <boost/property_tree/ptree.hpp>

#include "body_test_util.h"
#include "brisolutils/json_input.h"
#include "brisolutils/test/log_capture.h"

namespace {

using bodytest::Received;
using mdl::CTICallInfoContents;

bool Logged(const testsupport::LogCapture& log, const std::string& text) {
  for (const auto& line : log.Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

const char kTwoCalls[] = R"({
  "version": 7,
  "fullState": true,
  "calls": [
    {
      "callId": "c1", "userId": "alice", "stateToken": "s1", "status": "RINGING", "event": "NEW",
      "inbound": true, "duration": 12, "recordingDuration": "3", "externalRecordingDuration": 4,
      "recording": false, "recordingPaused": "0", "externalRecording": 1, "externalRecordingPaused": "false",
      "conference": false,
      "deviceIds": ["dev-1", "dev-2"],
      "actions": [
        {"action": "ANSWER", "deviceIds": ["dev-2"]},
        {"action": "HOLD", "deviceIds": []},
        {"deviceIds": ["ignored"]}
      ],
      "remoteParty": {"partyId": "sip:bob@example.com", "type": "USER", "telUri": "tel:+4912345",
                      "displayName": "Bob \u00e9", "displayNumber": "12345"},
      "historyInfo": {"subject": "Re: offer", "acdSupport": "queue=1", "campOn": true,
                      "previousRetargetReason": "BUSY",
                      "initialParty": {"partyId": "sip:sales@example.com"},
                      "previousParty": {"displayName": "Carol"}}
    },
    {
      "callId": "c2", "status": "ACTIVE", "conference": true,
      "participants": [
        {"id": "p1", "remoteParty": {"displayName": "First"}},
        {"id": "p1", "remoteParty": {"displayName": "Second"}},
        {"id": "", "remoteParty": {"displayName": "No id"}},
        {"id": "p2", "remoteParty": {"displayNumber": "22"}}
      ]
    }
  ]
})";

TEST(CTICallInfoContentsTest, ReadsEveryMember) {
  const auto body = Received<CTICallInfoContents>(kTwoCalls);
  EXPECT_EQ(body.GetVersion(), 7);
  bool fullState = false;
  EXPECT_TRUE(body.GetFullState(fullState));
  EXPECT_TRUE(fullState);
  ASSERT_EQ(body.GetCalls().size(), 2u);

  const auto& c1 = *body.GetCalls()[0];
  std::wstring text;
  EXPECT_TRUE(c1.GetCallId(text) && text == L"c1");
  EXPECT_TRUE(c1.GetUserId(text) && text == L"alice");
  EXPECT_TRUE(c1.GetStateToken(text) && text == L"s1");
  EXPECT_TRUE(c1.GetEvent(text) && text == L"NEW");
  EXPECT_TRUE(c1.IsRinging());
  bool flag = false;
  EXPECT_TRUE(c1.GetInbound(flag) && flag);
  EXPECT_TRUE(c1.GetExternalRecordingPaused(flag));
  EXPECT_FALSE(flag);
  std::int32_t number = 0;
  EXPECT_TRUE(c1.GetDuration(number) && number == 12);
  EXPECT_TRUE(c1.GetExternalRecordingDuration(number) && number == 4);
  EXPECT_EQ(c1.recordingDuration, 3);
  EXPECT_EQ(c1.recordingPaused, false);
  EXPECT_TRUE(c1.IsExternalRecording());
  EXPECT_FALSE(c1.IsRecording());
  EXPECT_FALSE(c1.IsConference());
  EXPECT_EQ(c1.deviceIds, (std::vector<std::wstring>{L"dev-1", L"dev-2"}));
  EXPECT_EQ(c1.GetDeviceIdsForAction(L"ANSWER"), std::vector<std::wstring>{L"dev-2"});
  EXPECT_TRUE(c1.HasAction(L"HOLD"));
  EXPECT_EQ(c1.actions.size(), 2u);
  EXPECT_EQ(c1.GetAnswerDeviceIds(L"dev-1"), (std::vector<std::wstring>{L"dev-1", L"dev-2"}));
  EXPECT_EQ(c1.remoteParty.GetPartyId(), L"sip:bob@example.com");
  EXPECT_EQ(c1.remoteParty.GetType(), L"USER");
  EXPECT_EQ(c1.remoteParty.GetTelUri(), L"tel:+4912345");
  EXPECT_EQ(c1.remoteParty.GetDisplayName(), L"Bob \u00e9");
  EXPECT_EQ(c1.remoteParty.GetDisplayNumber(), L"12345");
  EXPECT_TRUE(c1.IsCampOn());
  EXPECT_EQ(c1.historyInfo.subject, L"Re: offer");
  EXPECT_EQ(c1.historyInfo.acdSupport, L"queue=1");
  EXPECT_EQ(c1.historyInfo.previousRetargetReason, L"BUSY");
  EXPECT_EQ(c1.historyInfo.GetInitialParty().GetPartyId(), L"sip:sales@example.com");
  EXPECT_EQ(c1.historyInfo.GetPreviousParty().GetDisplayName(), L"Carol");
  EXPECT_EQ(c1.GetRawCall().get<std::wstring>(L"callId"), L"c1");

  const auto& c2 = *body.GetCalls()[1];
  EXPECT_TRUE(c2.IsConference());
  mdl::CTICallInfo::Participants participants;
  c2.GetParticipants(participants);
  ASSERT_EQ(participants.size(), 2u);
  EXPECT_EQ(participants.at(L"p1").party.GetDisplayName(), L"First");
  EXPECT_EQ(participants.at(L"p2").id, L"p2");
  // A live call without a remote party gets the anonymous one.
  EXPECT_EQ(c2.remoteParty.GetDisplayName(), L"Anonymous");
  EXPECT_TRUE(c2.remoteParty.IsAnonymous());
}

TEST(CTICallInfoContentsTest, AnonymousOnlyForALiveCallWithoutAnyPartyData) {
  struct Case {
    std::string call;
    bool anonymous;
  };
  for (const auto& c : std::vector<Case>{{R"("status":"ACTIVE")", true},
                                         {R"("status":"RINGING","remoteParty":{"partyId":""})", true},
                                         {R"("status":"INITIATED")", false},
                                         {R"("status":"TERMINATED")", false},
                                         {R"("status":"ACTIVE","remoteParty":{"telUri":"tel:1"})", false},
                                         {R"("callId":"x")", false}}) {
    const auto body = Received<CTICallInfoContents>(R"({"version":1,"calls":[{)" + c.call + "}]}");
    body.GetVersion();
    ASSERT_EQ(body.GetCalls().size(), 1u) << c.call;
    EXPECT_EQ(body.GetCalls()[0]->remoteParty.IsAnonymous(), c.anonymous) << c.call;
  }
}

TEST(CTICallInfoContentsTest, BadMembersAreLoggedAndSkipped) {
  testsupport::LogCapture log;
  const auto body = Received<CTICallInfoContents>(
      R"({"version":"seven","calls":[{"duration":"12x","eventDescription":"x","status":"HELD",
          "remoteParty":{"nickname":"b","displayName":"B"},"historyInfo":{"note":"n","campOn":"maybe"}}]})");
  EXPECT_EQ(body.GetVersion(), -1);
  ASSERT_EQ(body.GetCalls().size(), 1u);
  const auto& call = *body.GetCalls()[0];
  std::int32_t duration = 0;
  EXPECT_FALSE(call.GetDuration(duration));
  EXPECT_TRUE(call.IsActiveOrHeld());
  EXPECT_EQ(call.remoteParty.GetDisplayName(), L"B");
  EXPECT_FALSE(call.historyInfo.campOn);
  EXPECT_TRUE(Logged(log, "Error while getting value for duration"));
  EXPECT_TRUE(Logged(log, "Parameter not parsed: eventDescription"));
  EXPECT_TRUE(Logged(log, "Parameter not parsed in ParseParty: nickname"));
  EXPECT_TRUE(Logged(log, "Parameter not parsed in ParseHistoryInfo: note"));
  EXPECT_TRUE(Logged(log, "Error while getting value for campOn"));
  EXPECT_TRUE(Logged(log, "Parsed CTICallInfo: "));
}

TEST(CTICallInfoContentsTest, NestedFailuresDropTheWholeMember) {
  const auto body = Received<CTICallInfoContents>(
      R"({"version":2,"calls":[{"actions":[{"action":"HOLD","deviceIds":["a"]},{"action":"HOLD","deviceIds":["b"]},
          {"action":"PARK"}]},{"actions":[{"action":"HOLD","deviceIds":["a"]},{"action":"HOLD","deviceIds":["b"]}],
          "participants":[{"id":"p1","remoteParty":{}},{"id":"p2"}]}]})");
  body.GetVersion();
  ASSERT_EQ(body.GetCalls().size(), 2u);
  EXPECT_TRUE(body.GetCalls()[0]->actions.empty());
  EXPECT_EQ(body.GetCalls()[1]->GetDeviceIdsForAction(L"HOLD"), std::vector<std::wstring>{L"b"});
  EXPECT_TRUE(body.GetCalls()[1]->participants.empty());
}

TEST(CTICallInfoContentsTest, DocumentsThatHoldNoCalls) {
  {
    testsupport::LogCapture log;
    const auto empty = Received<CTICallInfoContents>("{}");
    EXPECT_EQ(empty.GetVersion(), -1);
    EXPECT_TRUE(empty.GetCalls().empty());
    EXPECT_FALSE(Logged(log, "!!!!Parsing Start!!!!"));
  }
  {
    testsupport::LogCapture log;
    const auto noCalls = Received<CTICallInfoContents>(R"({"version":7,"fullState":true})");
    EXPECT_EQ(noCalls.GetVersion(), 7);
    bool fullState = false;
    EXPECT_TRUE(noCalls.GetFullState(fullState) && fullState);
    EXPECT_TRUE(noCalls.GetCalls().empty());
    EXPECT_TRUE(Logged(log, "!!!Got JSON Parsing Exception: "));
  }
  const auto notJson = Received<CTICallInfoContents>("this is not json");
  EXPECT_EQ(notJson.GetVersion(), -1);
  bool fullState = false;
  EXPECT_FALSE(notJson.GetFullState(fullState));
  EXPECT_TRUE(notJson.GetCalls().empty());
}

// Each call keeps its tree: a document deep enough to overflow the stack
// while the reader or a copy recurses is refused before it is read.
TEST(CTICallInfoContentsTest, DocumentsBeyondTheBoundsAreRefusedWhole) {
  const auto callWith = [](const std::string& member) {
    return R"({"version":5,"calls":[{"callId":"c1","x":)" + member + "}]}";
  };
  // The root, "calls" and the call take three levels.
  const std::size_t inner = brisol::kJsonMaxDepth - 3;
  struct Case {
    const char* what;
    std::string document;
    bool read;
  };
  const std::vector<Case> cases = {
      {"as deep as allowed", callWith(std::string(inner, '[') + std::string(inner, ']')), true},
      {"one level deeper", callWith(std::string(inner + 1, '[') + std::string(inner + 1, ']')), false},
      {"deep enough to break the copy", callWith(std::string(35000, '[') + std::string(35000, ']')), false},
      {"deep enough to break the reader", callWith(std::string(120000, '[')), false},
      {"longer than allowed", callWith('"' + std::string(brisol::kJsonMaxLength, 'x') + '"'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    const auto body = Received<CTICallInfoContents>(c.document);
    EXPECT_EQ(body.GetVersion(), c.read ? 5 : -1);
    EXPECT_EQ(body.GetCalls().size(), c.read ? 1u : 0u);
    EXPECT_EQ(Logged(log, "!!!Got JSON Parsing Exception: "), !c.read);
  }
}

TEST(CTICallInfoContentsTest, ACopyOfAParsedBodyHasTheSameCalls) {
  const auto body = Received<CTICallInfoContents>(kTwoCalls);
  body.GetVersion();
  const auto copy = body.clone();
  const auto& calls = dynamic_cast<const CTICallInfoContents&>(*copy);
  EXPECT_EQ(calls.GetVersion(), 7);
  EXPECT_EQ(calls.GetCalls().size(), 2u);
  EXPECT_EQ(calls.GetCalls()[0], body.GetCalls()[0]);
}

TEST(CTICallInfoContentsTest, TheStackMakesTheBodyForItsType) {
  const auto contents =
      resip::Contents::createContents(resip::Mime("application", "call+json"), resip::Data(R"({"version":3})"));
  const auto* body = dynamic_cast<const CTICallInfoContents*>(contents.get());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetVersion(), 3);
}

}  // namespace
