// Calls with audio between the program and baresip through kamailio: our
// microphone is a 1 kHz tone, baresip's a 440 Hz one; each side records
// what it hears, and the other's tone must be there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "baresip_peer.h"
#include "carol_audio.h"
#include "engine/media/sdp/sdp_channel.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "resip/stack/security.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;

struct AudioCall {
  const char* name;
  const char* codec;  // baresip's name; the one codec carol offers and takes
  const char* transport;  // ours to kamailio
  mdl::PreferedRTPEncryptionLevel level;
  const char* carolEncryption;  // baresip's mediaenc: "", "srtp" (when offered) or "srtp-mand" (RTP/SAVP)
};

class SdpAudioTest : public ::testing::TestWithParam<AudioCall> {};

TEST_P(SdpAudioTest, TheTonesGoBothWays) {
  const AudioCall& row = GetParam();
  const bool tls = std::string(row.transport) == "tls";
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  sipfixture::BaresipPeer::Media media;
  media.codecs = row.codec;
  media.encryption = row.carolEncryption;
  const bool srtp = *row.carolEncryption != 0;
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "", media);

  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki.CaDir().string());
  sdptest::SdpChannelRig rig(tls ? &security : nullptr,
                             {"pcmu/8000", "pcma/8000", "g722/16000", "opus/48000", "telephone-event/8000"});
  const std::string heard = (dir.Path() / "heard.wav").string();
  const auto control = rig.voiceEngine->GetEngineControl();
  control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));

  const int port = tls ? kamailio.TlsPort() : kamailio.TcpPort();
  auto channel = rig.Outgoing("<sip:carol@127.0.0.1:" + std::to_string(port) + ";transport=" + row.transport + ">",
                              row.level);
  std::vector<mdl::RTPEncryptionLevel> levels;
  auto c1 = channel->ConnectOnEncryptionLevelChanged([&](const mdl::RTPEncryptionLevel& l) { levels.push_back(l); });
  const auto session = sdptest::PlaceCall(*channel);
  ASSERT_TRUE(session) << kamailio.Log() << carol.Log();
  bool ended = false;
  auto c2 = session->SigTerminated.Connect([&](mdl::Session::TerminatedReason, const resip::SipMessage*) { ended = true; });
  EXPECT_EQ(levels, std::vector<mdl::RTPEncryptionLevel>{srtp ? mdl::Encrypted : mdl::NotEncrypted});
  const std::string answer(session->GetRemoteSdp().getBodyData().view());
  // baresip takes the first suite of our offer it has: GCM with 128-bit keys.
  EXPECT_EQ(answer.find("a=crypto:1 AEAD_AES_128_GCM inline:") != std::string::npos, srtp) << answer;
  EXPECT_NE(answer.find(std::string(row.codec == std::string("opus") ? "opus/48000/2" : row.codec)),
            std::string::npos)
      << answer;
  // baresip's events run at 8000 Hz: none go with Opus at 48000 Hz, whose
  // digits go in the audio.
  EXPECT_EQ(channel->HasTelephoneEvent(), row.codec != std::string("opus")) << answer;

  // Three seconds of the call, recorded from its answer on (audio, not a
  // wait for an event); the set-up before it takes its own time on a busy
  // machine.
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  channel->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s));

  const auto ours = mediatest::ReadWave(heard);
  const auto report = mediatest::AnalyseTone(ours, 440, 500, 2800);
  EXPECT_GT(report.present, 0.8) << "we heard carol's tone " << report.present << ", " << report.medianSnrDb << " dB";
  const auto theirs = sdptest::HeardByCarol(carol);
  const auto back = mediatest::AnalyseTone(theirs, 1000, 500, 2800);
  EXPECT_GT(back.present, 0.8) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB in "
                               << theirs.size() << " samples, RMS " << mediatest::RmsOf(theirs.data(), theirs.size()) << "\n"
                               << carol.Log();
}

INSTANTIATE_TEST_SUITE_P(ThroughKamailio, SdpAudioTest,
                         ::testing::Values(AudioCall{"PcmuTcp", "PCMU", "tcp", mdl::Off, ""},
                                           AudioCall{"PcmaTcp", "PCMA", "tcp", mdl::Off, ""},
                                           AudioCall{"G722Tcp", "G722", "tcp", mdl::Off, ""},
                                           AudioCall{"OpusTcp", "opus", "tcp", mdl::Off, ""},
                                           // Preferred SRTP over TCP: no keys offered, plain RTP.
                                           AudioCall{"PcmuTcpPreferred", "PCMU", "tcp", mdl::Prefer, ""},
                                           AudioCall{"PcmuTls", "PCMU", "tls", mdl::Off, ""},
                                           AudioCall{"PcmuTlsSrtp", "PCMU", "tls", mdl::Prefer, "srtp"},
                                           AudioCall{"PcmaTlsSrtp", "PCMA", "tls", mdl::Prefer, "srtp"},
                                           AudioCall{"G722TlsSrtp", "G722", "tls", mdl::Prefer, "srtp"},
                                           AudioCall{"OpusTlsSrtp", "opus", "tls", mdl::Prefer, "srtp"},
                                           AudioCall{"PcmuTlsSavp", "PCMU", "tls", mdl::Mandatory, "srtp-mand"}),
                         [](const auto& info) { return std::string(info.param.name); });

// baresip calling us with RTP/SAVP (mediaenc "srtp-mand"): SRTP or no audio
// at all. A leg that prefers SRTP answers RTP/SAVP with its key, over TCP
// too, and the call is encrypted and carries the tones; a leg with SRTP off
// refuses it with 488 and says why; neither is ever shown encrypted
// without SRTP running.
struct SavpCall {
  const char* name;
  mdl::PreferedRTPEncryptionLevel level;
  bool answered;
};

class SavpOfferTest : public ::testing::TestWithParam<SavpCall> {};

TEST_P(SavpOfferTest, IsAnsweredWithSrtpOrRefused) {
  const SavpCall& row = GetParam();
  testsupport::TempDir dir;
  sdptest::SdpChannelRig rig;
  const auto control = rig.voiceEngine->GetEngineControl();
  control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  std::unique_ptr<mdl::SdpChannel> channel;
  std::vector<mdl::RTPEncryptionLevel> levels;
  std::vector<boost::shared_ptr<void>> kept;
  boost::shared_ptr<mdl::Session> session;
  bool possible = false, ended = false;
  rig.sip.onIncoming = [&](mdl::Session& incoming) {
    session = rig.sip.incoming.back();
    channel = rig.Incoming(session, row.level);
    kept.push_back(channel->ConnectOnEncryptionLevelChanged([&](const mdl::RTPEncryptionLevel& l) { levels.push_back(l); }));
    kept.push_back(incoming.SigTerminated.Connect([&](mdl::Session::TerminatedReason, const resip::SipMessage*) { ended = true; }));
    kept.push_back(incoming.SigOffer.Connect([&](const resip::SipMessage& msg, const resip::SdpContents& offer) {
      channel->UpdateFromMessage(msg);
      channel->SetRemoteOffer(offer);
      possible = channel->IsMediaPossible();
      if (possible)
        channel->Answer();
      else
        channel->Reject(488);
    }));
  };
  sipfixture::BaresipPeer::Media media;
  media.encryption = "srtp-mand";
  sipfixture::BaresipPeer carol(0, "", "sip:alice@" + rig.sip.Target(), media);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel != nullptr && (channel->IsMediaStarted() || ended); }, 15s))
      << carol.Log();
  EXPECT_EQ(possible, row.answered);
  if (!row.answered) {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s)) << carol.Log();
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(channel->GetEncryptionLevel(), mdl::NotNegotiated);
    // baresip's trace is written as it reads the answer.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return carol.Log().find("SIP/2.0 488") != std::string::npos; }, 10s))
        << carol.Log();
    const std::string log = carol.Log();
    EXPECT_NE(log.find("Warning: 399 127.0.0.1 \"The call's audio requires SRTP"), std::string::npos) << log;
    return;
  }
  EXPECT_EQ(levels, std::vector<mdl::RTPEncryptionLevel>{mdl::Encrypted});
  const auto& audio = session->GetLocalSdp().session().media().front();
  EXPECT_EQ(audio.protocol().str(), "RTP/SAVP");
  EXPECT_EQ(audio.getValues("crypto").size(), 1u);

  const std::string heard = (dir.Path() / "heard.wav").string();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  channel->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s));
  const auto report = mediatest::AnalyseTone(mediatest::ReadWave(heard), 440, 500, 2800);
  EXPECT_GT(report.present, 0.8) << "we heard carol's tone " << report.present << ", " << report.medianSnrDb << " dB";
  const auto back = mediatest::AnalyseTone(sdptest::HeardByCarol(carol), 1000, 500, 2800);
  EXPECT_GT(back.present, 0.8) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB\n"
                               << carol.Log();
}

INSTANTIATE_TEST_SUITE_P(FromCarolOverTcp, SavpOfferTest,
                         ::testing::Values(SavpCall{"Preferred", mdl::Prefer, true},
                                           SavpCall{"Off", mdl::Off, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// sipp as the far end: it returns every RTP packet it gets (our tone comes
// back), or it plays a recorded PCMU tone while our microphone is silent.
// Either way a 1 kHz tone must reach our speaker.
struct SippMedia {
  const char* name;
  const char* scenario;
  std::vector<std::string> extra;
  bool ourTone;
};

class SippMediaTest : public ::testing::TestWithParam<SippMedia> {};

TEST_P(SippMediaTest, ATonePlaysAtOurSpeaker) {
  const SippMedia& row = GetParam();
  testsupport::TempDir dir;
  sipfixture::SippPeer sipp(row.scenario, row.extra);
  sdptest::SdpChannelRig rig(nullptr, {"pcmu/8000"});
  const std::string heard = (dir.Path() / "heard.wav").string();
  const auto control = rig.voiceEngine->GetEngineControl();
  if (row.ourTone) control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  auto channel = rig.Outgoing("<sip:service@" + sipp.Address() + ";transport=tcp>", mdl::Off);
  ASSERT_TRUE(sdptest::PlaceCall(*channel, [&] { return !sipp.Running(); })) << sipp.Messages();
  // Two seconds of the call from its answer on (the capture lasts three).
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(2000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  channel->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  const auto report = mediatest::AnalyseTone(mediatest::ReadWave(heard), 1000, 400, 1900);
  EXPECT_GT(report.present, 0.8) << report.present << ", " << report.medianSnrDb << " dB";
}

INSTANTIATE_TEST_SUITE_P(Sipp, SippMediaTest,
                         ::testing::Values(SippMedia{"RtpEcho", "uas_answer.xml", {"-rtp_echo"}, true},
                                           SippMedia{"PlayedCapture", "uas_play_tone.xml", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
