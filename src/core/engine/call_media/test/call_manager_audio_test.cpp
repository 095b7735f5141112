// The account's call manager with the program's media side (the voice
// engine source and the SDP channel's legs), to and from baresip through
// kamailio: carol's call is admitted and answered, ours is placed with
// CreateOutgoing; each side must hear the other's tone.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/timer_source.h"
#include "carol_audio.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "plays_carol.h"
#include "support/doubles/recording_alert_handler.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/client_registration_handler.h"
#include "sdp_channel_rig.h"
#include "sip_manager/sip_vocabulary.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

// Counts how registering alice ended, so that the incoming case can wait for either outcome and
// then require a success.
struct Registrations : resip::ClientRegistrationHandler {
  void onSuccess(resip::ClientRegistrationHandle, const resip::SipMessage&) override { ++successes; }
  void onRemoved(resip::ClientRegistrationHandle, const resip::SipMessage&) override {}
  // A negative value tells the SIP stack not to retry, so a failed request is reported as a
  // failure and ends the test's wait early.
  int onRequestRetry(resip::ClientRegistrationHandle, int, const resip::SipMessage&) override { return -1; }
  void onFailure(resip::ClientRegistrationHandle, const resip::SipMessage&) override { ++failures; }
  int successes = 0;
  int failures = 0;
};

// The parameter is the call's direction: true when carol calls us, false when we call her.
class CallManagerAudioTest : public ::testing::TestWithParam<bool> {};

TEST_P(CallManagerAudioTest, TheTonesGoBothWays) {
  const bool incoming = GetParam();
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  sdptest::SdpChannelRig rig;
  const auto control = rig.voiceEngine->GetEngineControl();
  // Our microphone is a 1000 Hz tone and carol's is looked for at 440 Hz, so hearing our own sound
  // back cannot pass for hearing her.
  control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  const std::string proxy = "127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp";

  const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  // The manager below gets a bare pointer to this source, so the source has to be declared first
  // and so outlive it.
  mdl::VoiceEngineCallMediaSource media(nullptr, [&] { return rig.voiceEngine; }, mdl::SdpCallLegs(rig.account));
  mdl::LocalCallManager manager{mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), &media,
                                                           nullptr, &rig.sip.factory, nullptr}};
  manager.Start();
  bool stopped = false;
  std::vector<boost::shared_ptr<void>> kept;
  Channel::Ptr channel;
  // Connected before any call exists, since this handler is what sets channel in both directions.
  // It also connects to the channel's stop at once, so a call that ends early is noticed by the
  // waits below.
  kept.push_back(manager.ConnectOnChannelAdded([&](Channel::Ptr added) {
    channel = added;
    kept.push_back(channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; }));
  }));

  std::unique_ptr<sipfixture::BaresipPeer> carol;
  Registrations registrations;
  if (incoming) {
    // Set before the registration is made and sent, so that its outcome reaches the counters.
    rig.sip.dum.setClientRegistrationHandler(&registrations);
    rig.sip.engine.instance = "acct-1";
    auto registration =
        rig.sip.dum.makeRegistration(resip::NameAddr(resip::Data("<sip:alice@" + proxy + ">")), rig.sip.profile);
    // A proxy sends a call on to the registered Contact URI, so carol's INVITE arrives with this
    // parameter. Its value is the same as the instance given to the rig's engine above.
    registration->header(resip::h_Contacts).front().uri().param(mdl::p_tinstance) = "acct-1";
    rig.sip.dum.send(registration);
    // Waiting for the sum lets a refused registration end the wait at once instead of after 10 s;
    // the next check tells the two apart.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return registrations.successes + registrations.failures > 0; }, 10s))
        << kamailio.Log();
    ASSERT_EQ(registrations.successes, 1) << kamailio.Log();
    // The last argument is the address carol calls. She is started only after alice is registered,
    // because before that the proxy has no contact to send the call to.
    carol = std::make_unique<sipfixture::BaresipPeer>(
        kamailio.TcpPort(), sipfixture::KamailioPeer::Password(),
        "sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp");
    // The channel is null until the manager adds it, so it is tested before it is asked for its
    // state.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && channel->IsRinging(); }, 15s))
        << kamailio.Log() << carol->Log();
    channel->AnswerClick();
  } else {
    // With an empty address carol places no call and waits for ours.
    carol = std::make_unique<sipfixture::BaresipPeer>(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "");
    ASSERT_TRUE(manager.CreateOutgoing(resip::NameAddr(resip::Data("<sip:carol@" + proxy + ">")), false));
    // The loop has not run since CreateOutgoing, so this holds only if the channel was announced
    // within that call. The lambdas below rely on it.
    ASSERT_TRUE(channel);
  }
  // Also ends when the call stops, so a refused call fails promptly at the next check, with the
  // logs.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || stopped; }, 15s))
      << kamailio.Log() << carol->Log();
  ASSERT_TRUE(channel->IsTalking()) << kamailio.Log() << carol->Log();
  // The call holds the voice engine while it lasts.
  EXPECT_TRUE(media.HasVoiceEngine());
  // What we hear is taken from when the call plays carol.
  ASSERT_TRUE(callmediatest::PlaysCarol(*channel)) << "the call never played carol\n" << carol->Log();

  const std::string heard = (dir.Path() / "heard.wav").string();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  // Ends the recording after about 3 s and before the hang-up, so the file holds only sound from
  // the live call.
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  manager.HangupAll();
  // Both are needed: the channel has reported its stop and the manager has let go of its last
  // call.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped && manager.GetChannelCount() == 0; }, 10s))
      << carol->Log();

  // Looks for carol's tone from 500 to 2800 ms of the 3000 ms recorded, which leaves out the first
  // 500 ms and the last 200 ms, where the devices are swapped.
  const auto ours = mediatest::AnalyseTone(mediatest::ReadWave(heard), 440, 500, 2800);
  EXPECT_GT(ours.present, 0.8) << "we heard carol's tone " << ours.present << ", " << ours.medianSnrDb << " dB";
  // The other direction, from carol's own recording: the same window, but our 1000 Hz tone.
  const auto back = mediatest::AnalyseTone(sdptest::HeardByCarol(*carol), 1000, 500, 2800);
  EXPECT_GT(back.present, 0.8) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB\n"
                               << carol->Log();
}

// Names the cases by direction: false runs as ToCarol and true as FromCarol.
INSTANTIATE_TEST_SUITE_P(ThroughKamailio, CallManagerAudioTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "FromCarol" : "ToCarol"); });

}  // namespace
