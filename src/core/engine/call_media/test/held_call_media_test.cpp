// What reaches the far end of a call the user does not talk to, counted at
// that party's own socket: a held call stays silent through whatever the
// user does with other calls and with the sound devices, and an intercom
// call that answered itself sends only silence until the user unmutes. The
// call manager runs on the program's media side (the voice engine source
// and the SDP channel's legs); the engine's clock moves only when the test
// runs its frames, so a second of media is the same second on any machine.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/timer_source.h"
#include "call_rig.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/remote_settings/remote_settings.h"
#include "media_harness.h"
#include "platform/voice_environment.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/doubles/sound_settings_double.h"
#include "support/glib_loop.h"

namespace held_call_media_test {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

class QuietEnvironment : public wave::VoiceEnvironment {
 public:
  void SetSoundDevices(int, int) override {}
};

// A voice engine with PCMU only, null devices, a 1 kHz tone for our
// microphone and a clock that runs only in RunMedia.
std::shared_ptr<mdl::VoiceEngine> EngineOnTheTestsClock() {
  const mdl::RemoteSettings remote(
      "<user-info><configuration-settings><codecs><codec name=\"pcmu\" rate=\"8000\"/></codecs>"
      "</configuration-settings></user-info>");
  mdl::VoiceEngineOptions options;
  options.deviceLayer = std::make_shared<sonvex::NullDeviceLayer>();
  options.virtualClock = true;
  options.voiceEnvironment = [] { return std::make_unique<QuietEnvironment>(); };
  auto engine = std::make_shared<mdl::VoiceEngine>(nullptr, &remote, options);
  engine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  return engine;
}

// What the far end's UDP socket got: RTP packets, and how many of them
// carry our microphone's tone (PCMU audio above a quarter of its level; a
// muted microphone sends zeros). STUN keep-alives are not counted.
// The RMS (16-bit scale) of a packet that carries our tone (0.3 of full
// scale, some 7000).
constexpr double kMicrophone = 2000;

struct Heard {
  int packets = 0;
  int loud = 0;
};

class FarEndSocket {
 public:
  FarEndSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~FarEndSocket() { ::close(fd_); }
  FarEndSocket(const FarEndSocket&) = delete;
  FarEndSocket& operator=(const FarEndSocket&) = delete;

  int Port() const { return port_; }
  // Everything that has arrived since the last call.
  Heard Take() {
    Heard heard;
    std::uint8_t buffer[2048];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
      if (n < 12 || (buffer[0] >> 6) != 2 || (buffer[1] & 0x7f) != 0) continue;
      ++heard.packets;
      const std::size_t header = 12 + 4 * (buffer[0] & 0x0f);
      double sum = 0;
      for (std::size_t i = header; i < static_cast<std::size_t>(n); ++i) {
        const double s = Ulaw(buffer[i]);
        sum += s * s;
      }
      const std::size_t samples = static_cast<std::size_t>(n) > header ? static_cast<std::size_t>(n) - header : 1;
      if (std::sqrt(sum / static_cast<double>(samples)) > kMicrophone) ++heard.loud;
    }
    return heard;
  }

 private:
  static int Ulaw(std::uint8_t byte) {
    const int u = ~byte & 0xff;
    const int magnitude = ((((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4)) - 0x84;
    return (u & 0x80) ? -magnitude : magnitude;
  }

  int fd_;
  int port_ = 0;
};

// The account's calls on the program's media side, with the SIP layer on
// loopback and sound settings the test moves.
struct MediaCalls {
  MediaCalls() {
    account.profile = sip.profile;
    sip.keepIncoming = false;
    manager.Start();
  }
  ~MediaCalls() {
    manager.HangupAll();
    testsupport::RunLoopUntil([&] { return manager.GetChannelCount() == 0; }, 10s);
  }
  // A second of media: 50 packets of 20 ms to each peer we send to.
  void RunMedia() { voiceEngine->GetEngineControl()->RunFrames(100); }
  Heard HeardAfterASecond(FarEndSocket& socket) {
    socket.Take();
    RunMedia();
    Heard heard;
    // The packets of that second are on their way on loopback.
    testsupport::RunLoopUntil([&] {
      const Heard more = socket.Take();
      heard.packets += more.packets;
      heard.loud += more.loud;
      return heard.packets >= 50;
    }, 200ms);
    return heard;
  }
  Channel::Ptr Call(const sipfixture::SippPeer& peer) {
    const auto call =
        manager.CreateOutgoing(resip::NameAddr(resip::Data("<sip:held@" + peer.Address() + ";transport=tcp>")), true);
    if (!call) return call;
    testsupport::RunLoopUntil([&] { return call->IsTalking() || call->IsTerminated(); }, 15s);
    return call;
  }

  sipfixture::SessionRig sip;
  sdptest::RigUserAgent agent{sip.factory};
  sdptest::RigEngine engine{agent};
  calltest::CallSettings settings;
  httptest::FakeAccount account{engine, settings};
  std::shared_ptr<mdl::VoiceEngine> voiceEngine = EngineOnTheTestsClock();
  doubles::SoundSettingsDouble sound;
  mdl::VoiceEngineCallMediaSource media{&sound, [this] { return voiceEngine; }, mdl::SdpCallLegs(account)};
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{account, alerts, mdl::GlibTimerSource(), &media, &sound, &sip.factory, nullptr}};
  // Another call a test places, and its far end.
  std::unique_ptr<sipfixture::SippPeer> otherPeer;
  Channel::Ptr otherCall;
};

// What the user does while a call is on hold; undo takes back what would
// get in the way of resuming it.
struct WhileHeld {
  const char* name;
  std::function<void(MediaCalls&)> act;
  std::function<void(MediaCalls&)> undo = [](MediaCalls&) {};
};

std::ostream& operator<<(std::ostream& out, const WhileHeld& row) { return out << row.name; }

class HeldCallTest : public ::testing::TestWithParam<WhileHeld> {};

TEST_P(HeldCallTest, StaysSilentAtTheHeldParty) {
  MediaCalls calls;
  FarEndSocket heldParty;
  sipfixture::SippPeer sipp("uas_held_party.xml", {"-key", "rtp_port", std::to_string(heldParty.Port())});
  const Channel::Ptr held = calls.Call(sipp);
  ASSERT_TRUE(held && held->IsTalking()) << sipp.Messages();
  Heard heard = calls.HeardAfterASecond(heldParty);
  EXPECT_GE(heard.loud, 45);
  // Talking calls go on after the devices change.
  calls.sound.ReportDevices({1, 1, 1});
  heard = calls.HeardAfterASecond(heldParty);
  EXPECT_GE(heard.loud, 45);

  held->HoldClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return held->IsOnLocalHold() || held->IsTerminated(); }, 15s))
      << sipp.Messages();
  ASSERT_TRUE(held->IsOnLocalHold()) << sipp.Messages();
  EXPECT_EQ(calls.HeardAfterASecond(heldParty).packets, 0);

  GetParam().act(calls);
  heard = calls.HeardAfterASecond(heldParty);
  EXPECT_EQ(heard.packets, 0) << heard.loud << " of them with our microphone";
  EXPECT_TRUE(held->IsInputMuted());
  EXPECT_TRUE(held->IsOnLocalHold());
  GetParam().undo(calls);

  // Resumed, the held party hears the microphone again.
  held->UnholdClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return held->IsTalking() || held->IsTerminated(); }, 15s))
      << sipp.Messages();
  heard = calls.HeardAfterASecond(heldParty);
  EXPECT_GE(heard.loud, 45);
  held->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    CallManager, HeldCallTest,
    ::testing::Values(
        WhileHeld{"ASecondCall",
                  [](MediaCalls& calls) {
                    calls.otherPeer = std::make_unique<sipfixture::SippPeer>("uas_answer.xml");
                    calls.otherCall = calls.Call(*calls.otherPeer);
                    ASSERT_TRUE(calls.otherCall && calls.otherCall->IsTalking()) << calls.otherPeer->Messages();
                  },
                  [](MediaCalls& calls) {
                    calls.otherCall->Hangup();
                    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return calls.manager.GetChannelCount() == 1; }, 10s));
                  }},
        WhileHeld{"AnInviteRefusedBusy",
                  [](MediaCalls& calls) {
                    calls.settings.values[L"/general/incoming-calls-limit"] = L"1";
                    sipfixture::SippPeer caller("uac_invite_admission.xml",
                                                {"-key", "to_params", "", "-key", "h1", "X-Filler", "-key", "v1", "1",
                                                 calls.sip.Target()});
                    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !caller.Running(); }, 15s));
                    EXPECT_NE(caller.Messages().find("SIP/2.0 486"), std::string::npos) << caller.Messages();
                  }},
        WhileHeld{"OtherSoundDevices", [](MediaCalls& calls) { calls.sound.ReportDevices({2, 2, 2}); }},
        WhileHeld{"TheMicrophoneMutedAndUnmuted",
                  [](MediaCalls& calls) {
                    calls.sound.ReportMic(true);
                    calls.sound.ReportMic(false);
                  }}),
    [](const ::testing::TestParamInfo<WhileHeld>& info) { return std::string(info.param.name); });

// An intercom call answers itself with our microphone off: its caller gets
// packets, all of them silent, through other calls' business and the
// devices changing, until the user unmutes.
TEST(IntercomCallMedia, AnsweredMutedUntilTheUserUnmutes) {
  MediaCalls calls;
  calls.settings.values[L"/general/auto-answer"] = L"1";
  FarEndSocket caller;
  Channel::Ptr call;
  auto added = calls.manager.ConnectOnChannelAdded([&](Channel::Ptr c) { call = c; });
  sipfixture::SippPeer sipp("uac_intercom_call.xml",
                            {"-key", "rtp_port", std::to_string(caller.Port()), calls.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return (call && call->IsTalking()) || !sipp.Running(); }, 15s))
      << sipp.Messages();
  ASSERT_TRUE(boost::dynamic_pointer_cast<mdl::IIntercomChannel>(call));
  Heard heard = calls.HeardAfterASecond(caller);
  EXPECT_GE(heard.packets, 45);
  EXPECT_EQ(heard.loud, 0);

  // Reports that change nothing (a line control telling its state again)
  // are not the user's unmute.
  calls.sound.ReportMic(false);
  calls.sound.ReportDevices({3, 3, 3});
  calls.sound.ReportMic(true);
  heard = calls.HeardAfterASecond(caller);
  EXPECT_GE(heard.packets, 45);
  EXPECT_EQ(heard.loud, 0);

  calls.sound.ReportMic(false);
  heard = calls.HeardAfterASecond(caller);
  EXPECT_GE(heard.loud, 45);
  call->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

}  // namespace held_call_media_test
