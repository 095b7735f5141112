#include "sip_manager/bodies/cti_call_info.h"

#include <sstream>

#include <boost/property_tree/ptree.hpp>

namespace {

using mdl::CTICallInfo;
using Ids = std::vector<std::wstring>;

TEST(CTICallInfoTest, AFreshRecord) {
  const CTICallInfo call;
  std::wstring text;
  EXPECT_TRUE(call.GetCallId(text));
  EXPECT_EQ(text, L"-1");
  EXPECT_FALSE(call.GetStatus(text));
  EXPECT_FALSE(call.IsRecording());
  EXPECT_EQ(call.GetSingleDeviceId(), L"");
  EXPECT_TRUE(call.GetRawCall().empty());

  std::wostringstream out;
  out << call;
  EXPECT_EQ(out.str(),
            L"{\nCallId: -1,\nRemote Party Details :\nUser Id: ,\nType: ,\nTel URI: ,\nDisplay Name: ,\n"
            L"Display Number: ,\n}\n");
}

TEST(CTICallInfoTest, TheDiagnosticTextShowsWhatIsPresent) {
  CTICallInfo call;
  call.recordingPaused = false;
  call.stateToken = L"t";
  call.inbound = true;
  call.status = L"ACTIVE";
  call.duration = 12;
  call.recordingDuration = 3;
  call.conference = true;  // not shown
  call.remoteParty.displayName = L"Ann";
  std::wostringstream out;
  out << call;
  EXPECT_EQ(out.str(),
            L"{\nRecordingPaused: 0,\nStateToken: t,\nCallId: -1,\nInbound: 1,\nStatus: ACTIVE,\nDuration: 12,\n"
            L"RecordingDuration: 3,\nRemote Party Details :\nUser Id: ,\nType: ,\nTel URI: ,\nDisplay Name: Ann,\n"
            L"Display Number: ,\n}\n");
}

TEST(CTICallInfoTest, SingleDeviceIdOnlyForExactlyOne) {
  CTICallInfo call;
  call.deviceIds = {L"A"};
  EXPECT_EQ(call.GetSingleDeviceId(), L"A");
  call.deviceIds = {L"A", L"B"};
  EXPECT_EQ(call.GetSingleDeviceId(), L"");
}

TEST(CTICallInfoTest, AnswerDevicesOfARingingCall) {
  struct Case {
    std::wstring status;
    std::optional<Ids> answer;
    std::wstring own;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {L"RINGING", Ids{L"B", L"C"}, L"A", {L"A", L"B", L"C"}},
      {L"RINGING", Ids{L"C", L"B", L"A"}, L"A", {L"C", L"B", L"A"}},
      {L"RINGING", std::nullopt, L"A", {L"A"}},
      {L"RINGING", Ids{L"B"}, L"", {L"B"}},  // an unknown own device is never offered
      {L"ACTIVE", Ids{L"B"}, L"A", {}},
      {L"ringing", Ids{L"B"}, L"A", {}},
  };
  for (const auto& c : cases) {
    CTICallInfo call;
    call.status = c.status;
    if (c.answer) call.actions[L"ANSWER"] = *c.answer;
    EXPECT_EQ(call.GetAnswerDeviceIds(c.own), c.expected) << c.status;
  }
}

TEST(CTICallInfoTest, StatusAndActionQueries) {
  CTICallInfo call;
  EXPECT_FALSE(call.IsActiveOrHeld());
  call.status = L"active";
  EXPECT_FALSE(call.IsActiveOrHeld());
  call.status = L"HELD";
  EXPECT_TRUE(call.IsActiveOrHeld());
  EXPECT_TRUE(call.HasStatus(L"HELD"));

  call.actions[L"HOLD"] = {};
  EXPECT_TRUE(call.HasAction(L"HOLD"));
  EXPECT_FALSE(call.HasAction(L"PARK"));
  EXPECT_EQ(call.GetDeviceIdsForAction(L"PARK"), Ids{});
}

TEST(CTICallInfoTest, PartyEmptinessAndIdentity) {
  mdl::CTICallInfoParty party;
  party.partyId = L"";
  party.type = L"";
  party.telUri = L"";
  party.displayName = L"";
  party.displayNumber = L"";
  EXPECT_TRUE(party.IsEmpty());

  CTICallInfo call;
  call.remoteParty.displayName = L"Ann";
  EXPECT_FALSE(call.remoteParty.IsEmpty());
  EXPECT_FALSE(call.HasRemotePartyIdentity());
  call.remoteParty.displayNumber = L"123";
  EXPECT_TRUE(call.HasRemotePartyIdentity());

  call.remoteParty.partyId = L"anonymous@anonymous.invalid";
  EXPECT_TRUE(call.remoteParty.IsAnonymous());
}

TEST(CTICallInfoTest, ACopyKeepsEverything) {
  CTICallInfo call;
  call.status = L"RINGING";
  call.historyInfo.campOn = true;
  call.participants[L"p"] = {L"p", {}};
  boost::property_tree::wptree raw;
  raw.put(L"callId", std::wstring(L"7"));
  call.SetRawCall(L"", raw);

  const CTICallInfo copy = call;
  EXPECT_TRUE(copy.IsRinging());
  EXPECT_TRUE(copy.IsCampOn());
  CTICallInfo::Participants participants;
  copy.GetParticipants(participants);
  EXPECT_EQ(participants.size(), 1u);
  EXPECT_EQ(copy.GetRawCall().get<std::wstring>(L"callId"), L"7");
}

}  // namespace
