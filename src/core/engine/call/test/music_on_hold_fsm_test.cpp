// The music-on-hold leg against a sipp music server: the server's offers go
// to the call, the held party's answers come back, and the leg's end.

#include "engine/call/music_on_hold_fsm.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "scripted_call_media.h"
#include "session_rig.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace moh_leg_test {

using namespace std::chrono_literals;
using mdl::moh::MusicOnHoldFsm;

resip::NameAddr Server(const sipfixture::SippPeer& sipp) {
  return resip::NameAddr(resip::Data("<sip:moh@" + sipp.Address() + ";transport=tcp>"));
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Leg {
  Leg(sipfixture::SessionRig& sip, const sipfixture::SippPeer& sipp, testsupport::ManualTimerSource& clock)
      : timers(clock), leg(std::make_unique<MusicOnHoldFsm>(sip.profile, sip.factory, Server(sipp), timers)) {
    offer = leg->ConnectOnRemoteOffer([this](const resip::SipMessage&, const resip::SdpContents& sdp) {
      offers.push_back(leg->GetStateName() + " " + std::to_string(sdp.session().origin().getVersion()));
      if (answerAtOnce) leg->ProvideAnswer(calltest::AudioSdp());
    });
    ended = leg->ConnectOnTerminated([this] { ++terminated; });
  }

  testsupport::ManualTimerSource& timers;
  std::unique_ptr<MusicOnHoldFsm> leg;
  std::vector<std::string> offers;
  bool answerAtOnce = true;
  int terminated = 0;
  MusicOnHoldFsm::SdpSignal::Connection offer;
  MusicOnHoldFsm::TerminatedSignal::Connection ended;
};

// The first offer comes in the 200, before the leg counts as connected: an
// answer given then is dropped, and the one given once connected goes in the
// ACK. A later offer of the server is answered from inside the report.
TEST(MusicOnHoldLeg, RelaysTheServersOffersAndEndsWithABye) {
  testsupport::ManualTimerSource timers;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_moh.xml");
  Leg leg(sip, sipp, timers);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.leg->GetStateName() == "Connected"; }, 15s))
      << sipp.Messages();
  ASSERT_EQ(leg.offers, std::vector<std::string>{"Proceeding 900"});
  leg.leg->ProvideAnswer(calltest::AudioSdp());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.offers.size() == 2; }, 15s)) << sipp.Messages();
  EXPECT_EQ(leg.offers[1], "Connected 901");
  // Hung up once the server has acknowledged our answer (its ACK follows
  // our 200 on the wire; a BYE sent sooner could overtake it in sipp).
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return CountOf(sipp.Messages(), "ACK sip:") >= 2; }, 15s))
      << sipp.Messages();
  leg.leg.reset();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  leg.timers.Advance(0);
  EXPECT_EQ(leg.terminated, 0);
}

struct Refusal {
  const char* name;
  // Whether the leg lives until the tick after its end.
  bool keptPastTheTick;
  int reports;
};

class MusicOnHoldRefused : public ::testing::TestWithParam<Refusal> {};

// A refused INVITE ends the leg; the end is told on a later tick, and not at
// all when the leg is deleted before it.
TEST_P(MusicOnHoldRefused, ReportsItsEndOnALaterTick) {
  testsupport::ManualTimerSource timers;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_moh_refused.xml");
  Leg leg(sip, sipp, timers);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.leg->GetStateName() == "Terminated"; }, 15s))
      << sipp.Messages();
  EXPECT_EQ(leg.terminated, 0);
  EXPECT_FALSE(leg.leg->HasCallId(L""));
  // Dropped once the leg has ended.
  leg.leg->ProvideAnswer(calltest::AudioSdp());
  if (!GetParam().keptPastTheTick) leg.leg.reset();
  leg.timers.Advance(0);
  EXPECT_EQ(leg.terminated, GetParam().reports);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(Leg, MusicOnHoldRefused,
                         ::testing::Values(Refusal{"Kept", true, 1}, Refusal{"DeletedBeforeTheTick", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that never answers: the leg gives it up after its guard (or
// when the stack cancels the INVITE first, which reports only the dialog's
// end), cancels the INVITE and reports its end once, on a later tick.
struct Unanswered {
  const char* name;
  const char* scenario;
  // What the server sends before it goes silent.
  const char* provisional;
  // The stack's own wait for a final answer after a 180 (0: its default,
  // longer than the guard).
  int staleCallSeconds;
  const char* stateMeanwhile;
  unsigned endsAfterMs;
};

std::ostream& operator<<(std::ostream& out, const Unanswered& u) { return out << u.name; }

class MusicServerUnanswered : public ::testing::TestWithParam<Unanswered> {};

TEST_P(MusicServerUnanswered, TheLegCancelsItsInviteAndEnds) {
  const Unanswered& row = GetParam();
  testsupport::ManualTimerSource timers;
  sipfixture::SessionRig sip;
  sip.UseClock(timers);
  if (row.staleCallSeconds) sip.profile->setDefaultStaleCallTime(row.staleCallSeconds);
  sipfixture::SippPeer sipp(row.scenario);
  Leg leg(sip, sipp, timers);
  const std::string sent = std::string("SIP/2.0 ") + row.provisional;
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return sipp.Messages().find(sent) != std::string::npos && leg.leg->GetStateName() == row.stateMeanwhile; },
      15s))
      << sipp.Messages();

  timers.Advance(row.endsAfterMs - 1);
  EXPECT_EQ(leg.leg->GetStateName(), row.stateMeanwhile);
  timers.Advance(1);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.leg->GetStateName() == "Terminated"; }, 15s))
      << sipp.Messages();
  timers.Advance(0);
  EXPECT_EQ(leg.terminated, 1);
  // Told once: neither the guard nor the dialog's later end tells it again.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  timers.Advance(MusicOnHoldFsm::kAnswerGuardMs);
  EXPECT_EQ(leg.terminated, 1);
  EXPECT_TRUE(leg.offers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Leg, MusicServerUnanswered,
    ::testing::Values(Unanswered{"RingsPastTheGuard", "uas_moh_unanswered.xml", "180 Ringing", 0, "Proceeding",
                                 MusicOnHoldFsm::kAnswerGuardMs},
                      // No early dialog: the stack's own wait never starts.
                      Unanswered{"TriesPastTheGuard", "uas_moh_trying.xml", "100 Trying", 0, "Calling",
                                 MusicOnHoldFsm::kAnswerGuardMs},
                      Unanswered{"CancelledByTheStack", "uas_moh_unanswered.xml", "180 Ringing", 10, "Proceeding",
                                 10000}),
    [](const auto& info) { return std::string(info.param.name); });

// The call held with music whose server rings for good: once the leg gives
// the server up, the call is held without music, and its hold is told as
// any other (the local call manager waits for it before a new call).
TEST(CallHeldWithUnansweredMusic, IsHeldWithoutMusicOnceTheLegGivesUp) {
  calltest::CallRig calls;
  sipfixture::SessionRig sip;
  sip.UseClock(calls.timers);
  sipfixture::SippPeer sipp("uas_moh_unanswered.xml");
  calls.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><configuration-settings><music-on-hold-uri>sip:moh@" + sipp.Address() +
      ";transport=tcp</music-on-hold-uri></configuration-settings></user-info>");
  MusicOnHoldFsm* leg = nullptr;
  mdl::CallChannelContext context = calls.Context();
  context.makeMohLeg = [&](const resip::NameAddr& server) -> std::unique_ptr<mdl::moh::IMusicOnHoldLeg> {
    auto made = std::make_unique<MusicOnHoldFsm>(sip.profile, sip.factory, server, calls.timers);
    leg = made.get();
    return made;
  };
  const auto call = mdl::CreateOutgoingChannel(context, calltest::CallRig::Caller(), calls.Maker(), false);
  calls.manager.AddChannel(call);
  call->InitOutgoing();
  calltest::ChannelOf(*call).OnConnectedUac(
      resip::SipMessage::parseFragment(resip::Data("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n")));
  std::vector<std::string> held;
  const auto succeeded = call->ConnectOnHoldSucceeded([&](mdl::ICallControl&) { held.push_back("holdSucceeded"); });
  calls.Took();

  call->HoldClick();
  ASSERT_NE(leg, nullptr);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg->GetStateName() == "Proceeding"; }, 15s)) << sipp.Messages();
  calls.timers.Advance(MusicOnHoldFsm::kAnswerGuardMs - 1);
  EXPECT_EQ(call->GetState(), mdl::ILocalCallChannel::StateHolding);
  const auto took = calls.Took();
  EXPECT_EQ(std::count(took.begin(), took.end(), "DoHold"), 0);
  calls.timers.Advance(1);
  EXPECT_EQ(calls.Took(), std::vector<std::string>{"DoHold"});
  calltest::ChannelOf(*call).OnRemoteAnswer(nullptr, calltest::AudioSdp());
  EXPECT_TRUE(call->IsOnLocalHold());
  EXPECT_EQ(held, std::vector<std::string>{"holdSucceeded"});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();

  call->Hangup();
  calls.timers.Advance(5000);
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

}  // namespace moh_leg_test
