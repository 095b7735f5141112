// INVITEs from sipp reaching the call manager through the session layer:
// the ones refused before any call exists, and a second INVITE while the
// first call rings.

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "call_rig.h"
#include "engine/call/call_by_address.h"
#include "engine/call/local_call_channel.h"
#include "raw_sip_peer.h"
#include "session_rig.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;

std::vector<std::string> Keys(const std::string& toParams, const std::string& h1, const std::string& v1,
                              const std::string& target) {
  return {"-key", "to_params", toParams, "-key", "h1", h1, "-key", "v1", v1, target};
}

struct AdmissionRefusal {
  const char* name;
  std::function<void(CallRig&)> arrange;
  std::string toParams;
  std::string h1;
  std::string v1;
  std::string status;
  // Text the refusal carries, when it must carry one.
  std::string text;
  // What the media side was asked for: a refusal for being busy costs none.
  std::vector<std::string> mediaWork;
};

std::ostream& operator<<(std::ostream& out, const AdmissionRefusal& r) { return out << r.name; }

class RefusedInviteTest : public ::testing::TestWithParam<AdmissionRefusal> {};

TEST_P(RefusedInviteTest, IsAnsweredWithoutACall) {
  const AdmissionRefusal& row = GetParam();
  sipfixture::SessionRig sip;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  row.arrange(calls);
  const std::size_t before = calls.manager.GetChannelCount();
  calls.source.Took();
  sipfixture::SippPeer sipp("uac_invite_admission.xml", Keys(row.toParams, row.h1, row.v1, sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  const std::string trace = sipp.Messages();
  EXPECT_NE(trace.find("SIP/2.0 " + row.status), std::string::npos) << trace;
  EXPECT_EQ(trace.find("SIP/2.0 180"), std::string::npos) << trace;
  if (!row.text.empty()) {
    EXPECT_NE(trace.find(row.text), std::string::npos) << trace;
  }
  EXPECT_EQ(calls.manager.GetChannelCount(), before);
  EXPECT_EQ(calls.source.Took(), row.mediaWork);
  // The calls there are keep their media as they were.
  const auto took = calls.Took();
  EXPECT_EQ(std::count(took.begin(), took.end(), "SuspendMedia"), 0);
  // One refusal is no burst: the heap is left to the allocator.
  calls.timers.Advance(60000);
  EXPECT_EQ(calls.heapReturns, 0);
}

// A call of the account, not on hold.
void OneCall(CallRig& rig) { rig.manager.AddChannel(rig.Outgoing()); }

INSTANTIATE_TEST_SUITE_P(
    CallManager, RefusedInviteTest,
    ::testing::Values(
        AdmissionRefusal{"stopped", [](CallRig& rig) { rig.manager.Stop(); }, "", "X-Filler", "1", "503", "", {}},
        AdmissionRefusal{"no voice engine", [](CallRig& rig) { rig.source.noEngine = true; }, "", "X-Filler", "1",
                         "488", "\"Can't instantiate voice engine. Check sound devices.\"", {}},
        AdmissionRefusal{"media not possible", [](CallRig& rig) { rig.source.mediaPossible = false; }, "", "X-Filler",
                         "1", "488", "", {"new engine"}},
        AdmissionRefusal{"call limit reached",
                         [](CallRig& rig) {
                           rig.settings.values[L"/general/incoming-calls-limit"] = L"1";
                           OneCall(rig);
                         },
                         "", "X-Filler", "1", "486", "", {}},
        AdmissionRefusal{"intercom while a call is not held", OneCall, ";intercom=true", "X-Filler", "1", "486", "",
                         {}},
        AdmissionRefusal{"media leg cannot be made", [](CallRig& rig) { rig.source.throwFrom = "leg"; }, "", "X-Filler",
                         "1", "500", "", {"new engine", "SetSoundDevices"}}),
    [](const ::testing::TestParamInfo<AdmissionRefusal>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(CallManagerSip, SecondInviteWhileTheFirstRingsIsBusy) {
  sipfixture::SessionRig sip;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  sipfixture::SippPeer first("uac_invite_admission.xml", Keys("", "X-Filler", "1", sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return calls.manager.GetChannelCount() == 1 && calls.manager.GetChannels()[0]->IsRinging(); }, 15s))
      << first.Messages();
  const Channel::Ptr ringing = calls.manager.GetChannels()[0];
  // The window comes up for the call.
  const auto alerts = calls.alerts->Take();
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), "attention"), alerts.end());

  sipfixture::SippPeer second("uac_invite_admission.xml", Keys("", "X-Filler", "2", sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !second.Running(); }, 15s)) << second.Messages();
  EXPECT_TRUE(second.Passed()) << second.Messages() << second.Errors();
  EXPECT_NE(second.Messages().find("SIP/2.0 486"), std::string::npos) << second.Messages();
  EXPECT_EQ(calls.manager.GetChannelCount(), 1u);

  ringing->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !first.Running(); }, 15s)) << first.Messages();
  EXPECT_TRUE(first.Passed()) << first.Messages() << first.Errors();
  EXPECT_NE(first.Messages().find("SIP/2.0 603"), std::string::npos) << first.Messages();
  calls.timers.Advance(1000);
  EXPECT_EQ(calls.manager.GetChannelCount(), 0u);
}

// What the server tells with a call, read from the INVITE, never made up
// from a garbled header: the address of the queue's support (whom the agent
// calls for help), the call's information text (its Subject) and the user
// it was first meant for.
TEST(CallManagerSip, TheInviteGivesTheCallsHelpAddressInformationAndFirstTarget) {
  struct Case {
    const char* name;
    std::string header;
    std::string value;
    std::wstring address;
    std::wstring information;
    std::string target;
  };
  const Case cases[] = {
      {"queue call", "Brisol-ACD-Support", "\"Support\" <sip:support@example.org>", L"sip:support@example.org"},
      {"garbled", "Brisol-ACD-Support", "<sip:", L""},
      {"ordinary call", "X-Filler", "1", L""},
      {"with a subject", "Subject", "Order 4711: R\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s", L"", L"Order 4711: R\u00e4ksm\u00f6rg\u00e5s"},
      {"diverted from a colleague", "X-Brisol-Original-Target-User", "\"Dave Target\" <sip:dave@example.org>", L"",
       L"", "\"Dave Target\" <sip:dave@example.org>"},
  };
  sipfixture::SessionRig sip;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sipfixture::SippPeer caller("uac_invite_admission.xml", Keys("", c.header, c.value, sip.Target()));
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return calls.manager.GetChannelCount() == 1 && calls.manager.GetChannels()[0]->IsRinging(); }, 15s))
        << caller.Messages();
    const Channel::Ptr ringing = calls.manager.GetChannels()[0];
    EXPECT_EQ(mdl::SupportAddressOf(*ringing), c.address);
    EXPECT_EQ(ringing->GetCallInformation(), c.information);
    EXPECT_EQ(ringing->GetInitialTargetUser(), c.target);
    // No park server in this account's configuration: nowhere to park.
    EXPECT_FALSE(ringing->GetParkState());
    ringing->Hangup();
    calls.timers.Advance(0);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !caller.Running(); }, 15s)) << caller.Messages();
    calls.timers.Advance(1000);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return calls.manager.GetChannelCount() == 0; }, 5s));
  }
}

// An INVITE of a caller we do not know, from 127.0.0.1:5999, to the rig at
// `port`; its Call-ID, From tag and branch are "flood-<n>".
std::string FloodInvite(int n, int port) {
  const std::string id = "flood-" + std::to_string(n);
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const std::string sdp =
      "v=0\r\no=- 3 3 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  return "INVITE sip:service@" + at + ";transport=tcp SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + id + "\r\n"
         "From: <sip:flood@127.0.0.1:5999>;tag=" + id + "\r\n"
         "To: <sip:service@" + at + ">\r\n"
         "Call-ID: " + id + "\r\n"
         "CSeq: 1 INVITE\r\n"
         "Contact: <sip:flood@127.0.0.1:5999;transport=tcp>\r\n"
         "Max-Forwards: 70\r\n"
         "Content-Type: application/sdp\r\n"
         "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// The ACK of a final refusal `response` of the INVITE sent to `port`.
std::string AckFor(const std::string& response, int port) {
  using sipfixture::RawClient;
  const std::string callId = RawClient::Header(response, "Call-ID");
  return "ACK sip:service@127.0.0.1:" + std::to_string(port) + ";transport=tcp SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + callId + "\r\n"
         "From: " + RawClient::Header(response, "From") + "\r\n"
         "To: " + RawClient::Header(response, "To") + "\r\n"
         "Call-ID: " + callId + "\r\n"
         "CSeq: 1 ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

// The final responses that came on `peer`, by Call-ID, in order; each is
// ACKed as it is seen.
struct FinalAnswers {
  void Read(sipfixture::RawClient& peer, int port) {
    const std::vector<std::string> messages = peer.Messages();
    for (; seen < messages.size(); ++seen) {
      const std::string& m = messages[seen];
      if (m.compare(0, 8, "SIP/2.0 ") != 0 || std::atoi(m.c_str() + 8) < 200) continue;
      codes[sipfixture::RawClient::Header(m, "Call-ID")].push_back(std::atoi(m.c_str() + 8));
      peer.Send(AckFor(m, port));
    }
    peer.Pump();
  }
  std::size_t seen = 0;
  std::map<std::string, std::vector<int>> codes;
};

// A burst of INVITEs while a call rings: each gets one answer, busy, and
// none of them costs media work (no engine, no device change, nothing done
// to the ringing call's media).
TEST(CallManagerSip, AFloodOfInvitesIsRefusedBusyWithoutMediaWork) {
  constexpr int kFlood = 1000;
  sipfixture::SessionRig sip;
  sip.keepIncoming = false;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  sipfixture::RawClient peer(sip.port);
  ASSERT_TRUE(peer.Connected());
  FinalAnswers answers;
  peer.Send(FloodInvite(0, sip.port));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    answers.Read(peer, sip.port);
    return calls.manager.GetChannelCount() == 1 && calls.manager.GetChannels()[0]->IsRinging();
  }, 15s));
  const Channel::Ptr ringing = calls.manager.GetChannels()[0];
  calls.source.Took();
  calls.Took();

  std::string burst;
  for (int n = 1; n <= kFlood; ++n) burst += FloodInvite(n, sip.port);
  peer.Send(burst);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    answers.Read(peer, sip.port);
    return answers.codes.size() >= kFlood || peer.Closed();
  }, 60s)) << answers.codes.size() << " answered";
  for (int n = 1; n <= kFlood; ++n) {
    EXPECT_EQ(answers.codes["flood-" + std::to_string(n)], std::vector<int>{486}) << n;
  }
  EXPECT_EQ(calls.manager.GetChannelCount(), 1u);
  EXPECT_TRUE(ringing->IsRinging());
  EXPECT_EQ(calls.source.Took(), std::vector<std::string>{});
  const auto work = calls.Took();
  EXPECT_EQ(std::count(work.begin(), work.end(), "SuspendMedia"), 0);
  EXPECT_EQ(std::count(work.begin(), work.end(), "ResumeMedia"), 0);

  ringing->Hangup();
  calls.timers.Advance(0);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    answers.Read(peer, sip.port);
    return !answers.codes["flood-0"].empty();
  }, 15s));
  EXPECT_EQ(answers.codes["flood-0"], std::vector<int>{603});
  calls.timers.Advance(1000);
  // The heap goes back once the SIP layer has let the burst go, 40 s on.
  EXPECT_EQ(calls.heapReturns, 0);
  calls.timers.Advance(38999);
  EXPECT_EQ(calls.heapReturns, 0);
  calls.timers.Advance(1);
  EXPECT_EQ(calls.heapReturns, 1);
}

}  // namespace
