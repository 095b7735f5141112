// The recording call with the program's real media leg: baresip through
// kamailio stands in for the recording server and records what it hears.
// Our microphone is a 1 kHz tone: it must reach the recorder while the
// recording runs, and stop reaching it while the recording is paused.

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "baresip_peer.h"
#include "carol_audio.h"
#include "engine/call/sdp_call_media.h"
#include "engine/icall_control.h"
#include "engine/media/sdp/sdp_channel.h"
#include "engine/recording/recording_channel.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "sdp_channel_rig.h"
#include "sonvex/engine_control.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace recording_audio_test {

using namespace std::chrono_literals;

// The media side of the call manager over one rig's voice engine.
class RigMediaSource : public mdl::ICallMediaSource {
 public:
  explicit RigMediaSource(sdptest::SdpChannelRig& rig) : rig_(rig) {}
  EngineHold EnsureVoiceEngine() override { return rig_.voiceEngine; }
  bool HasVoiceEngine() const override { return true; }
  bool IsMediaPossible(const EngineHold&, const resip::SdpContents&, mdl::PreferedRTPEncryptionLevel) const override {
    return true;
  }
  void SetSoundDevices() override {}
  bool SoundDevicesChanged() const override { return false; }
  int GetSpeechInputLevel() override { return 0; }
  mdl::CallMediaMaker IncomingMedia(const EngineHold&, const boost::shared_ptr<mdl::Session>&,
                                    mdl::PreferedRTPEncryptionLevel) override {
    return [] { return nullptr; };
  }
  mdl::CallMediaMaker OutgoingMedia(const EngineHold&, const mdl::OutgoingCallRequest& request,
                                    mdl::PreferedRTPEncryptionLevel level) override {
    std::ostringstream target;
    request.target.encode(target);
    return [this, text = target.str(), level] {
      return std::make_unique<mdl::SdpCallMedia>(rig_.Outgoing(text, level));
    };
  }

 private:
  sdptest::SdpChannelRig& rig_;
};

TEST(RecordingAudio, TheRecorderHearsTheCallUntilPaused) {
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  sdptest::SdpChannelRig rig;
  rig.voiceEngine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  sipfixture::BaresipPeer recorder(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "",
                                   sipfixture::BaresipPeer::Media());
  RigMediaSource source(rig);
  testsupport::ManualTimerSource timers;
  const resip::NameAddr server(
      resip::Data("<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>"));
  mdl::RecordingChannel leg(source, server, mdl::Off, timers);
  bool connected = false, finished = false;
  const auto c1 = leg.ConnectOnConnected([&] { connected = true; });
  const auto c2 = leg.ConnectOnFinished([&] { finished = true; });
  leg.Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connected || leg.GetStateName() == "Terminated"; }, 15s))
      << kamailio.Log() << recorder.Log();
  ASSERT_TRUE(connected) << kamailio.Log() << recorder.Log();
  testsupport::RunLoopFor(2500ms);
  leg.Pause();
  testsupport::RunLoopFor(2500ms);
  leg.Hangup();
  EXPECT_EQ(leg.GetStateName(), "Terminated");
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        timers.Advance(0);
        return finished;
      },
      10s));
  const auto heard = sdptest::HeardByCarol(recorder);
  const auto running = mediatest::AnalyseTone(heard, 1000, 500, 2000);
  EXPECT_GT(running.present, 0.8) << "the recorder heard our tone " << running.present << "\n" << recorder.Log();
  const auto paused = mediatest::AnalyseTone(heard, 1000, 3500, 4500);
  EXPECT_LT(paused.present, 0.2) << "the recorder heard our tone while paused " << paused.present;
}

}  // namespace recording_audio_test
