// Calls of the program's channel with its real media leg, to and from
// baresip through kamailio: our microphone is a 1 kHz tone, carol's a
// 440 Hz one; each side records what it hears, and the other's tone must be
// there, with SRTP when carol offers it and the signalling is TLS.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/timer_source.h"
#include "carol_audio.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/diversion_info.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/sdp_call_media.h"
#include "engine/media/sdp/sdp_channel.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "support/doubles/recording_alert_handler.h"
#include "resip/stack/security.h"
#include "sdp_channel_rig.h"
#include "sipp_call_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

struct AudioCall {
  const char* name;
  bool incoming;
  const char* transport;  // ours to kamailio
  mdl::PreferedRTPEncryptionLevel level;
  const char* carolEncryption;  // "" or "srtp" (offered, not required)
  int autoAnswerMs;             // incoming: -1 answered by hand
  bool encrypted;               // SDES keys travel only over TLS
};

std::ostream& operator<<(std::ostream& out, const AudioCall& c) { return out << c.name; }

class CallAudioTest : public ::testing::TestWithParam<AudioCall> {};

TEST_P(CallAudioTest, TheTonesGoBothWays) {
  const AudioCall& row = GetParam();
  const bool tls = std::string(row.transport) == "tls";
  const bool srtp = row.encrypted;
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki.CaDir().string());
  sdptest::SdpChannelRig rig(tls ? &security : nullptr);
  const auto control = rig.voiceEngine->GetEngineControl();
  control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  const std::string proxy =
      "127.0.0.1:" + std::to_string(tls ? kamailio.TlsPort() : kamailio.TcpPort()) + ";transport=" + row.transport;

  const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, nullptr, nullptr, nullptr}};
  const mdl::CallChannelContext context{manager, rig.account, alerts, mdl::GlibTimerSource()};
  std::vector<mdl::RTPEncryptionLevel> levels;
  Channel::Ptr channel;
  std::vector<boost::shared_ptr<void>> kept;
  bool stopped = false;
  auto follow = [&] {
    manager.AddChannel(channel);
    kept.push_back(channel->ConnectOnEncryptionChanged(
        [&](Channel::Ptr, const mdl::RTPEncryptionLevel& l) { levels.push_back(l); }));
    kept.push_back(channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; }));
  };

  sipfixture::BaresipPeer::Media media;
  media.encryption = row.carolEncryption;
  std::unique_ptr<sipfixture::BaresipPeer> carol;
  if (row.incoming) {
    ASSERT_TRUE(rig.sip.RegisterAt(proxy)) << kamailio.Log();
    rig.sip.onIncoming = [&](mdl::Session&) {
      const auto session = rig.sip.incoming.back();
      channel = mdl::CreateIncomingChannel(
          context, session->GetRemoteParty(),
          [&, session] { return std::make_unique<mdl::SdpCallMedia>(rig.Incoming(session, row.level)); },
          std::nullopt, L"", row.autoAnswerMs);
      follow();
    };
    carol = std::make_unique<sipfixture::BaresipPeer>(
        kamailio.TcpPort(), sipfixture::KamailioPeer::Password(),
        "sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp", media);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && (channel->IsRinging() || channel->IsTalking()); },
                                          15s))
        << kamailio.Log() << carol->Log();
    if (row.autoAnswerMs < 0) channel->AnswerClick();
  } else {
    carol = std::make_unique<sipfixture::BaresipPeer>(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "",
                                                      media);
    const std::string target = "<sip:carol@" + proxy + ">";
    channel = mdl::CreateOutgoingChannel(
        context, resip::NameAddr(resip::Data(target)),
        [&] { return std::make_unique<mdl::SdpCallMedia>(rig.Outgoing(target, row.level)); }, false);
    follow();
    channel->InitOutgoing();
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || stopped; }, 15s))
      << kamailio.Log() << carol->Log();
  ASSERT_TRUE(channel->IsTalking()) << kamailio.Log() << carol->Log();
  EXPECT_EQ(levels, std::vector<mdl::RTPEncryptionLevel>{srtp ? mdl::Encrypted : mdl::NotEncrypted});
  // Ringing (or the auto-answer sound), stopped by the answer.
  const std::vector<std::string> sounds{row.autoAnswerMs < 0 ? "ring" : "autoanswer", "stop"};
  EXPECT_EQ(alerts->Take(), row.incoming ? sounds : std::vector<std::string>{});

  // Three seconds of the call, recorded from its answer on.
  const std::string heard = (dir.Path() / "heard.wav").string();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped; }, 10s)) << carol->Log();
  EXPECT_EQ(alerts->Take(), std::vector<std::string>{"hangup"});
  EXPECT_TRUE(manager.GetChannels().empty());

  const auto report = mediatest::AnalyseTone(mediatest::ReadWave(heard), 440, 500, 2800);
  EXPECT_GT(report.present, 0.8) << "we heard carol's tone " << report.present << ", " << report.medianSnrDb << " dB";
  const auto theirs = sdptest::HeardByCarol(*carol);
  const auto back = mediatest::AnalyseTone(theirs, 1000, 500, 2800);
  EXPECT_GT(back.present, 0.8) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB\n"
                               << carol->Log();
  if (tls) {
    EXPECT_NE(kamailio.Log().find("proto=tls"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(ThroughKamailio, CallAudioTest,
                         ::testing::Values(AudioCall{"ToCarolOverTcp", false, "tcp", mdl::Prefer, "", -1, false},
                                           AudioCall{"ToCarolOverTlsWithSrtp", false, "tls", mdl::Prefer, "srtp", -1,
                                                     true},
                                           AudioCall{"FromCarolOverTcp", true, "tcp", mdl::Prefer, "", -1, false},
                                           // carol's keys would go in clear: answered with plain RTP.
                                           AudioCall{"FromCarolOfferingSrtpOverTcp", true, "tcp", mdl::Prefer, "srtp",
                                                     0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// DTMF on a connected call to baresip, which takes telephone-event: the
// digit goes as RFC 4733 events, and baresip reports its start and end.
TEST(CallDtmfAudioTest, ADigitReachesBaresipAsTelephoneEvents) {
  sipfixture::KamailioPeer kamailio;
  sdptest::SdpChannelRig rig;
  rig.voiceEngine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, nullptr, nullptr, nullptr}};
  const mdl::CallChannelContext context{manager, rig.account, alerts, mdl::GlibTimerSource()};
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "",
                                sipfixture::BaresipPeer::Media());
  const std::string target = "<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>";
  const Channel::Ptr channel = mdl::CreateOutgoingChannel(
      context, resip::NameAddr(resip::Data(target)),
      [&] { return std::make_unique<mdl::SdpCallMedia>(rig.Outgoing(target, mdl::Off)); }, false);
  manager.AddChannel(channel);
  bool stopped = false;
  const auto stop = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || stopped; }, 15s))
      << kamailio.Log() << carol.Log();
  ASSERT_TRUE(channel->IsTalking()) << carol.Log();
  testsupport::RunLoopFor(500ms);
  EXPECT_TRUE(channel->SendDtmf(5));
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return carol.Log().find("received event: '5' (end=1)") != std::string::npos; }, 10s))
      << carol.Log();
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped; }, 10s)) << carol.Log();
  // The call has ended: nothing more goes out.
  EXPECT_FALSE(channel->SendDtmf(5));
}

// The program's leg against sipp: what a call shows while the far end
// rings, sends early media and answers; DTMF the far end asks for as INFO;
// an offer it cannot serve.
TEST(CallSippTest, RingBackThenEarlyMediaThenTheAnswer) {
  sipfixture::SippPeer sipp("uas_ringing_early_tone.xml");
  calltest::SippCallRig call;
  const auto channel = call.MakeCallTo(sipp);
  call.manager.AddChannel(channel);
  std::vector<int> states;
  std::vector<bool> mutedAt;
  bool stopped = false;
  const auto c1 = channel->ConnectOnStateChanged([&](Channel::Ptr c) {
    states.push_back(c->GetState());
    mutedAt.push_back(c->IsInputMuted());
  });
  const auto c2 = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  // Connecting, ringing (our ring-back), early media from its first packet
  // (the microphone off), talking (on again).
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 5}));
  EXPECT_EQ(mutedAt, (std::vector<bool>{false, false, true, false}));
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped && !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// A far end that tells how it takes DTMF only in its answer (its ringing
// says nothing, its SDP has no telephone-event): the digit goes as an INFO.
TEST(CallSippTest, DtmfSupportAnnouncedInTheAnswerAloneSendsDigitsAsInfo) {
  sipfixture::SippPeer sipp("uas_dtmf_info_in_answer.xml");
  calltest::SippCallRig call;
  const auto channel = call.MakeCallTo(sipp);
  call.manager.AddChannel(channel);
  bool stopped = false;
  const auto stop = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  EXPECT_TRUE(channel->SendDtmf(5));
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return sipp.Messages().find("Signal= 5") != std::string::npos || !sipp.Running(); }, 10s));
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped && !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// The call of the next session that comes in, in the rig's manager.
struct IncomingCall {
  explicit IncomingCall(calltest::SippCallRig& call) {
    call.rig.sip.onIncoming = [this, &call](mdl::Session&) {
      channel = call.MakeCallFromTheLastIncoming();
      call.manager.AddChannel(channel);
      stoppedConnection = channel->ConnectOnStopped([this](mdl::IStoppable&) { stopped = true; });
    };
  }
  Channel::Ptr channel;
  bool stopped = false;
  boost::shared_ptr<void> stoppedConnection;
};

TEST(CallSippTest, AnOfferOfAnUnknownCodecIsRefusedWith488) {
  calltest::SippCallRig call;
  IncomingCall incoming(call);
  sipfixture::SippPeer sipp("uac_bad_offer.xml", {call.rig.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return incoming.stopped && !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // Never rang.
  EXPECT_EQ(call.alerts->Take(), std::vector<std::string>{"hangup"});
}

// Who diverted an incoming call, as its Diversion headers say, first
// diverter first: the party with its display name and the parameters;
// two values in one header line are two records. The first reason given is
// the call's, and the org-cid of its Referred-By names the call it came from.
TEST(CallSippTest, ADivertedCallKnowsItsDivertersInOrder) {
  calltest::SippCallRig call;
  IncomingCall incoming(call);
  sipfixture::SippPeer sipp("uac_diverted_call.xml", {call.rig.sip.Target()});
  const Channel::Ptr& channel = incoming.channel;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return (channel && channel->IsRinging()) || !sipp.Running(); }, 15s))
      << sipp.Messages();
  const std::vector<mdl::DiversionInfo> records = channel->GetDiversionInfo();
  EXPECT_EQ(channel->GetDiversionReason(), L"no-answer");
  EXPECT_EQ(channel->GetOriginalCallId(), L"7f3a-origin-42");
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return incoming.stopped && !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();

  ASSERT_EQ(records.size(), 3u);
  struct Expected {
    const char* user;
    const char* displayName;
    const wchar_t* reason;
    const wchar_t* privacy;
    const wchar_t* screen;
    bool named;
  };
  const Expected expected[] = {{"bob", "Bob Berg", L"no-answer", L"", L"yes", true},
                               {"carol", "", L"unconditional", L"full", L"", false},
                               {"dave", "", L"", L"", L"", true}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].party.uri().user(), expected[i].user) << i;
    EXPECT_EQ(records[i].party.displayName(), expected[i].displayName) << i;
    EXPECT_EQ(records[i].reason, expected[i].reason) << i;
    EXPECT_EQ(records[i].privacy, expected[i].privacy) << i;
    EXPECT_EQ(records[i].screen, expected[i].screen) << i;
    EXPECT_EQ(mdl::MayNameDivertingParty(records[i]), expected[i].named) << i;
  }
}

}  // namespace
