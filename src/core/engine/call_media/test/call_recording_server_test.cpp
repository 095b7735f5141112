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
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "carol_audio.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/local_call_channel_proxy.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "plays_carol.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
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

// What the server wrote (8 kHz), as the tone analysis reads it.
std::vector<std::int16_t> At48k(const std::string& path) {
  sonvex::WaveData data;
  if (!sonvex::ReadWaveFile(path, data)) return {};
  return data.sampleRate == 48000 ? data.samples : sdptest::Resample(data);
}

// Our call to carol, talking, on the program's media side; the account
// names the fixture as its recording server, and the calls' conference
// subscriptions go through the test's user agent.
class RecordingServerAudio : public ::testing::Test {
 protected:
  RecordingServerAudio() {
    rig.sip.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "conference-info+xml"));
    rig.sip.dum.addClientSubscriptionHandler("conference", &conferences);
    rig.agent.conferenceUac = &conferences;
    rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><configuration-settings><recording-uri>" + server.RecordingUri() +
        "</recording-uri></configuration-settings></user-info>");
    control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
    manager.Start();
    kept.push_back(manager.ConnectOnChannelAdded([&](Channel::Ptr added) {
      call = added;
      kept.push_back(call->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; }));
      kept.push_back(call->ConnectOnRecordingRequestCompleted([&](Channel::Ptr, bool success, bool start, long) {
        completed.push_back(std::string(start ? "start " : "stop ") + (success ? "done" : "failed"));
      }));
    }));
  }

  // Calls carol and starts the recording through the server; false (with
  // the test failed) when either does not come about.
  bool TalkAndRecord() {
    const std::string proxy = "127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp";
    if (!manager.CreateOutgoing(resip::NameAddr(resip::Data("<sip:carol@" + proxy + ">")), false) || !call) {
      ADD_FAILURE() << "no call";
      return false;
    }
    if (!testsupport::RunLoopUntil([&] { return call->IsTalking() || stopped; }, 15s) || !call->IsTalking()) {
      ADD_FAILURE() << "carol did not answer\n" << carol.Log();
      return false;
    }
    id = call->GetId();
    // Through the server: its leg, carol's transfer into its conference,
    // the start asked on the leg; the state is the server's.
    call->RequestRecording(true);
    if (!testsupport::RunLoopUntil([&] { return call->GetRecordState() == 3 || stopped; }, 30s) ||
        call->GetRecordState() != 3) {
      ADD_FAILURE() << "no recording\n" << server.Events() << carol.Log();
      return false;
    }
    EXPECT_TRUE(server.HasEvent("call recording")) << server.Events();
    EXPECT_TRUE(server.HasEvent("call participant")) << server.Events();
    EXPECT_TRUE(server.HasEvent("record on")) << server.Events();
    EXPECT_EQ(completed, std::vector<std::string>{"start done"});
    EXPECT_EQ(call->GetId(), id);
    EXPECT_EQ(call->GetState(), Channel::StateConnected);
    return true;
  }

  bool HangUp() {
    manager.HangupAll();
    return testsupport::RunLoopUntil([&] { return stopped && manager.GetChannelCount() == 0; }, 10s);
  }

  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  sipfixture::RecordingServerPeer server;
  sdptest::SdpChannelRig rig;
  mdl::AdHocConferenceUac conferences{rig.sip.dum};
  std::shared_ptr<sonvex::EngineControl> control = rig.voiceEngine->GetEngineControl();
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::VoiceEngineCallMediaSource media{nullptr, [this] { return rig.voiceEngine; }, mdl::SdpCallLegs(rig.account)};
  mdl::LocalCallManager manager{mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), &media,
                                                           nullptr, &rig.sip.factory, nullptr}};
  sipfixture::BaresipPeer carol{kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), ""};
  bool stopped = false;
  std::vector<std::string> completed;
  std::vector<boost::shared_ptr<void>> kept;
  Channel::Ptr call;
  std::wstring id;
};

TEST_F(RecordingServerAudio, CarolIsRecordedThroughTheServerAndTalksToUsAgainAfterTheStop) {
  ASSERT_TRUE(TalkAndRecord());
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
  // What we hear is taken from when the picked-up leg plays carol: the
  // server's bye says nothing of that leg's media, her audio on it is a
  // stream of its own. A leg that never plays her fails here.
  ASSERT_TRUE(callmediatest::PlaysCarol(*call)) << "the picked-up leg never played carol\n" << carol.Log();
  const std::string heard = (dir.Path() / "heard.wav").string();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(3000ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  EXPECT_TRUE(call->IsTalking());
  EXPECT_EQ(call->GetId(), id);
  ASSERT_TRUE(HangUp()) << carol.Log();

  const std::string recorded = server.ParticipantWave(1);
  ASSERT_FALSE(recorded.empty()) << server.Events();
  const auto atServer = mediatest::AnalyseTone(At48k(recorded), 440, 500, 2500);
  EXPECT_GT(atServer.present, 0.8) << "the server recorded carol's tone " << atServer.present;
  const std::vector<std::int16_t> heardWave = mediatest::ReadWave(heard);
  const auto ours = mediatest::AnalyseTone(heardWave, 440, 500, 2800);
  // A tone that came late and one with holes are different faults: the
  // failure says which, from where the tone was first heard (a gap is
  // measured against the median level, which a long silence before the
  // tone would make the silence's own).
  int onset = -1;
  for (int ms = 0; onset < 0 && ms + 100 <= 3000; ms += 100) {
    if (mediatest::AnalyseTone(heardWave, 440, ms, ms + 100).present > 0) onset = ms;
  }
  EXPECT_GT(ours.present, 0.8) << "we heard carol's tone again " << ours.present << ", first at " << onset
                               << " ms, its longest gap after that "
                               << (onset < 0 ? 0 : mediatest::LongestGapMs(heardWave, onset, 3000)) << " ms\n"
                               << carol.Log();
}

// The party cannot be picked up (its endpoint is at a port nobody listens
// on): the stop fails, the recording leg keeps the call, and a hang-up ends
// it at the server.
TEST_F(RecordingServerAudio, AFailedPickUpLeavesTheCallOnTheRecordingLegAndItCanBeHungUp) {
  ASSERT_TRUE(TalkAndRecord());
  server.Command("unreachable");
  mdl::LocalCallChannel& leg = *dynamic_cast<mdl::LocalCallChannelProxy&>(*call).CurrentChannel();
  const auto unreachable = [&] {
    const mdl::AdHocConfEvent* document = leg.GetConferenceDescription();
    if (!document) return false;
    for (const auto& [entity, user] : document->GetUsers()) {
      for (const auto& endpoint : user.endpoints) {
        if (endpoint.entity.find(L"127.0.0.1:1;") != std::wstring::npos) return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(testsupport::RunLoopUntil(unreachable, 10s)) << server.Events();

  call->RequestRecording(false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return completed.size() == 2 || stopped; }, 40s)) << server.Events();
  EXPECT_EQ(completed.back(), "stop failed");
  EXPECT_EQ(call->GetState(), Channel::StateConnected);
  EXPECT_TRUE(call->CanHangup());
  EXPECT_EQ(call->GetId(), id);
  const std::string legCallId = brisol::WideToUtf8(leg.GetCallIdText());
  ASSERT_TRUE(HangUp()) << server.Events();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return server.HasEvent("bye " + legCallId); }, 5s)) << server.Events();
}

}  // namespace recording_server_test
