// The music-on-hold leg against a sipp music server: the server's offers go
// to the call, the held party's answers come back, and the leg's end.

#include "engine/call/music_on_hold_fsm.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "scripted_call_media.h"
#include "session_rig.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using mdl::moh::MusicOnHoldFsm;

resip::NameAddr Server(const sipfixture::SippPeer& sipp) {
  return resip::NameAddr(resip::Data("<sip:moh@" + sipp.Address() + ";transport=tcp>"));
}

struct Leg {
  Leg(sipfixture::SessionRig& sip, const sipfixture::SippPeer& sipp)
      : leg(std::make_unique<MusicOnHoldFsm>(sip.profile, sip.factory, Server(sipp), timers)) {
    offer = leg->ConnectOnRemoteOffer([this](const resip::SipMessage&, const resip::SdpContents& sdp) {
      offers.push_back(leg->GetStateName() + " " + std::to_string(sdp.session().origin().getVersion()));
      if (answerAtOnce) leg->ProvideAnswer(calltest::AudioSdp());
    });
    ended = leg->ConnectOnTerminated([this] { ++terminated; });
  }

  testsupport::ManualTimerSource timers;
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
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_moh.xml");
  Leg leg(sip, sipp);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.leg->GetStateName() == "Connected"; }, 15s))
      << sipp.Messages();
  ASSERT_EQ(leg.offers, std::vector<std::string>{"Proceeding 900"});
  leg.leg->ProvideAnswer(calltest::AudioSdp());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return leg.offers.size() == 2; }, 15s)) << sipp.Messages();
  EXPECT_EQ(leg.offers[1], "Connected 901");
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
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_moh_refused.xml");
  Leg leg(sip, sipp);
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

}  // namespace
