// The recording leg against a sipp recording server: set-up with our offer,
// the server's re-offer, REFER and Replaces refused, the end from either
// side, and the finished report on a later tick.

#include "engine/recording/recording_channel.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resip/name_addr.h"
#include "scripted_call_media.h"
#include "scripted_media_source.h"
#include "session_rig.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace recording_leg_test {

using namespace std::chrono_literals;

resip::NameAddr Server(const sipfixture::SippPeer& sipp) {
  return resip::NameAddr(resip::Data("<sip:recorder@" + sipp.Address() + ";transport=tcp>"));
}

// The Call-ID of the first message in a sipp trace, "" before one.
inline std::wstring CallIdIn(const std::string& trace) {
  const auto at = trace.find("Call-ID:");
  if (at == std::string::npos) return L"";
  const auto start = trace.find_first_not_of(' ', at + 8);
  return brisol::Widen(trace.substr(start, trace.find_first_of("\r\n", start) - start));
}

bool Has(const std::vector<std::string>& calls, const std::string& what) {
  return std::find(calls.begin(), calls.end(), what) != calls.end();
}

// A leg on the program's SIP layer with a scripted media side.
struct LegRig {
  explicit LegRig(const resip::NameAddr& server) {
    script.session = sip.factory.CreateOutgoingSession(sip.profile, server);
    leg = std::make_unique<mdl::RecordingChannel>(source, server, mdl::Off, timers);
    connected = leg->ConnectOnConnected([this] { seen.push_back("connected " + leg->GetStateName()); });
    finished = leg->ConnectOnFinished([this] { seen.push_back("finished"); });
  }
  bool WaitFor(const std::string& state, sipfixture::SippPeer& sipp) {
    const bool reached = testsupport::RunLoopUntil([&] { return leg->GetStateName() == state; }, 15s);
    if (!reached) ADD_FAILURE() << "state " << leg->GetStateName() << "\n" << sipp.Messages();
    return reached;
  }

  sipfixture::SessionRig sip;
  testsupport::ManualTimerSource timers;
  calltest::MediaScript script;
  int inputLevel = 0;
  calltest::ScriptedMediaSource source{script, inputLevel};
  std::unique_ptr<mdl::RecordingChannel> leg;
  std::vector<std::string> seen;
  mdl::RecordingChannel::NotifySignal::Connection connected;
  mdl::RecordingChannel::NotifySignal::Connection finished;
};

struct Recorder {
  const char* name;
  const char* scenario;
  // The state in which the test hangs up ("" for none), and the text on the
  // wire that it waits for first.
  std::string hangupIn;
  std::string hangupAfter;
  std::vector<std::string> seen;
  // Media steps the leg must have asked for.
  std::vector<std::string> media;
};

std::ostream& operator<<(std::ostream& out, const Recorder& r) { return out << r.name; }

class RecordingLegAgainstServer : public ::testing::TestWithParam<Recorder> {};

TEST_P(RecordingLegAgainstServer, EndsInOneFinishedReportOnALaterTick) {
  const Recorder& row = GetParam();
  sipfixture::SippPeer sipp(row.scenario);
  LegRig rig(Server(sipp));
  rig.leg->Start();
  ASSERT_EQ(rig.leg->GetStateName(), "Calling");
  // Known by the Call-ID the server saw.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return rig.leg->GetStateName() != "Calling"; }, 15s));
  EXPECT_TRUE(rig.leg->MatchesCallId(CallIdIn(sipp.Messages())));
  EXPECT_FALSE(rig.leg->MatchesCallId(L""));
  EXPECT_FALSE(rig.leg->MatchesCallId(L"other"));
  if (!row.hangupIn.empty()) {
    ASSERT_TRUE(rig.WaitFor(row.hangupIn, sipp));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sipp.Messages().find(row.hangupAfter) != std::string::npos; },
                                          15s))
        << sipp.Messages();
    rig.leg->Hangup();
    // Hung up within the request; a second request changes nothing.
    EXPECT_EQ(rig.leg->GetStateName(), "Terminated");
    rig.leg->Hangup();
  }
  ASSERT_TRUE(rig.WaitFor("Terminated", sipp));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  std::vector<std::string> expected = row.seen;
  expected.pop_back();
  EXPECT_EQ(rig.seen, expected) << "the finished report came within the ending report";
  rig.timers.Advance(0);
  EXPECT_EQ(rig.seen, row.seen);
  const std::vector<std::string> media = rig.script.calls;
  for (const std::string& step : row.media) EXPECT_TRUE(Has(media, step)) << step;
}

INSTANTIATE_TEST_SUITE_P(
    Leg, RecordingLegAgainstServer,
    ::testing::Values(
        Recorder{"AnswersTheReofferRefusesTransferAndTakeOverAndHangsUp", "uas_recorder.xml", "Connected", "SIP/2.0 603",
                 {"connected Connected", "finished"},
                 {"Invite", "ExecuteInviteSessionSdps", "OnRemoteOffer", "End"}},
        Recorder{"ServerEndsTheRecording", "uas_recorder_hangs_up.xml", "", "", {"connected Connected", "finished"},
                 {"Invite", "ExecuteInviteSessionSdps"}},
        Recorder{"ServerRefuses", "uas_busy.xml", "", "", {"finished"}, {"Invite"}},
        Recorder{"HungUpWhileRinging", "uas_ringing.xml", "Proceeding", "SIP/2.0 180", {"finished"},
                 {"Invite", "End"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The listener may let the leg go before the report: then none comes.
TEST(RecordingLeg, DeletedBeforeTheTickReportsNothing) {
  sipfixture::SippPeer sipp("uas_busy.xml");
  LegRig rig(Server(sipp));
  rig.leg->Start();
  ASSERT_TRUE(rig.WaitFor("Terminated", sipp));
  rig.leg.reset();
  rig.timers.Advance(0);
  EXPECT_TRUE(rig.seen.empty());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
}

// A leg whose media cannot be made has ended: it says so, and sends nothing.
TEST(RecordingLeg, WithoutMediaFinishesAtOnce) {
  const resip::NameAddr server(resip::Data("<sip:recorder@127.0.0.1:9;transport=tcp>"));
  for (const std::string failure : {"leg", "engine"}) {
    LegRig rig(server);
    rig.source.throwFrom = failure == "leg" ? "leg" : "";
    rig.source.noEngine = failure == "engine";
    rig.leg->Start();
    EXPECT_EQ(rig.leg->GetStateName(), "Terminated") << failure;
    EXPECT_TRUE(rig.seen.empty());
    rig.timers.Advance(0);
    EXPECT_EQ(rig.seen, std::vector<std::string>{"finished"}) << failure;
    EXPECT_FALSE(Has(rig.script.calls, "Invite")) << failure;
  }
}

}  // namespace recording_leg_test
