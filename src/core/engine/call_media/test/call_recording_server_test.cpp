// Recording a call through the recording server, on the program's media
// side: our call to baresip (through kamailio) records by no request of its
// own, so the call's proxy places a leg to the server, has carol transferred
// into the server's conference and fronts the leg; the record state follows
// the server's conference-info; a stop takes carol back with Replaces.
// baresip 1.0 knows no Replaces: it takes the pick-up as a call of its own,
// and the server ends its calls when told, as it would once carol's call to
// it was replaced.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/timer_source.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "recording_server_peer.h"
#include "sdp_channel_rig.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace recording_server_test {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

TEST(RecordingServerAudio, CarolIsRecordedThroughTheServerAndTalksToUsAgainAfterTheStop) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  sipfixture::RecordingServerPeer server;
  sdptest::SdpChannelRig rig;
  rig.sip.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "conference-info+xml"));
  mdl::AdHocConferenceUac conferences(rig.sip.dum);
  rig.sip.dum.addClientSubscriptionHandler("conference", &conferences);
  rig.agent.conferenceUac = &conferences;
  rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><configuration-settings><recording-uri>" + server.RecordingUri() +
      "</recording-uri></configuration-settings></user-info>");
  const auto control = rig.voiceEngine->GetEngineControl();
  control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  const std::string proxy = "127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp";

  const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::VoiceEngineCallMediaSource media(nullptr, [&] { return rig.voiceEngine; }, mdl::SdpCallLegs(rig.account));
  mdl::LocalCallManager manager{mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), &media,
                                                           nullptr, &rig.sip.factory, nullptr}};
  manager.Start();
  bool stopped = false;
  std::vector<std::string> completed;
  std::vector<boost::shared_ptr<void>> kept;
  Channel::Ptr call;
  kept.push_back(manager.ConnectOnChannelAdded([&](Channel::Ptr added) {
    call = added;
    kept.push_back(call->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; }));
    kept.push_back(call->ConnectOnRecordingRequestCompleted([&](Channel::Ptr, bool success, bool start, long) {
      completed.push_back(std::string(start ? "start " : "stop ") + (success ? "done" : "failed"));
    }));
  }));
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "");
  ASSERT_TRUE(manager.CreateOutgoing(resip::NameAddr(resip::Data("<sip:carol@" + proxy + ">")), false));
  ASSERT_TRUE(call);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking() || stopped; }, 15s)) << carol.Log();
  const std::wstring id = call->GetId();

  // Through the server: its leg, carol's transfer into its conference, the
  // start asked on the leg; the state is the server's.
  call->RequestRecording(true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetRecordState() == 3 || stopped; }, 30s))
      << server.Events() << carol.Log();
  EXPECT_TRUE(server.HasEvent("call recording")) << server.Events();
  EXPECT_TRUE(server.HasEvent("call participant")) << server.Events();
  EXPECT_TRUE(server.HasEvent("record on")) << server.Events();
  EXPECT_EQ(completed, std::vector<std::string>{"start done"});
  EXPECT_EQ(call->GetId(), id);
  EXPECT_EQ(call->GetState(), Channel::StateConnected);
  server.Command("record off");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetRecordState() == 0; }, 10s)) << server.Events();
  server.Command("record on");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetRecordState() == 3; }, 10s)) << server.Events();
  testsupport::RunLoopFor(2500ms);

  // The stop: carol is picked up by a third leg, which the call then is.
  call->RequestRecording(false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return completed.size() == 2 || stopped; }, 30s))
      << server.Events() << carol.Log();
  EXPECT_EQ(completed.back(), "stop done");
  server.Command("end");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.HasEvent("bye"); }, 10s)) << server.Events();
  const std::string heard = (dir.Path() / "heard.wav").string();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  EXPECT_TRUE(call->IsTalking());
  EXPECT_EQ(call->GetId(), id);
  manager.HangupAll();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped && manager.GetChannelCount() == 0; }, 10s))
      << carol.Log();

  const std::string recorded = server.ParticipantWave(1);
  ASSERT_FALSE(recorded.empty()) << server.Events();
  const auto atServer = mediatest::AnalyseTone(mediatest::ReadWave(recorded), 440, 500, 2500);
  EXPECT_GT(atServer.present, 0.8) << "the server recorded carol's tone " << atServer.present;
  const auto ours = mediatest::AnalyseTone(mediatest::ReadWave(heard), 440, 500, 2800);
  EXPECT_GT(ours.present, 0.8) << "we heard carol's tone again " << ours.present << "\n" << carol.Log();
}

}  // namespace recording_server_test
