// A blind transfer with the program's real media leg: we call carol (baresip
// through kamailio) and hand her over to dave (a second baresip); once she
// has reached him our call ends and he hears her.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/timer_source.h"
#include "carol_audio.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/sdp_call_media.h"
#include "engine/contact/remote_id.h"
#include "engine/media/sdp/sdp_channel.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "support/doubles/recording_alert_handler.h"
#include "sdp_channel_rig.h"
#include "sonvex/engine_control.h"
#include "support/glib_loop.h"

namespace call_transfer_audio_test {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

// Drives one call from dialling to the end of the transfer on the GLib loop, then judges the
// result by sound. The channel's signals only set two locals, and the loop runs until those show
// the stage awaited, each wait having its own limit. The order matters: signals are connected
// before the call starts, the transfer is asked for once the call talks, and the recording is read
// after carol is gone. We send 1000 Hz and carol 700 Hz, so our tone cannot pass for hers.
TEST(CallTransferAudio, TheTransferredCallerIsHeardByTheTarget) {
  sipfixture::KamailioPeer kamailio;
  sdptest::SdpChannelRig rig(nullptr);
  rig.voiceEngine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
  const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, nullptr, nullptr, nullptr}};
  const mdl::CallChannelContext context{manager, rig.account, alerts, mdl::GlibTimerSource()};
  sipfixture::BaresipPeer::Media carolSends;
  carolSends.toneHz = 700;
  // Held by pointer so that she can be ended in the middle of the test, before dave's recording is
  // analysed.
  auto carol = std::make_unique<sipfixture::BaresipPeer>(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "",
                                                         carolSends);
  // Registered nowhere: carol reaches him at his own address.
  sipfixture::BaresipPeer dave;

  const std::string target = "<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>";
  const auto channel = mdl::CreateOutgoingChannel(
      context, resip::NameAddr(resip::Data(target)),
      [&] { return std::make_unique<mdl::SdpCallMedia>(rig.Outgoing(target, mdl::Prefer)); }, false);
  manager.AddChannel(channel);
  bool stopped = false;
  std::string outcome;
  const auto s = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  const auto ok = channel->ConnectOnTransferSucceeded([&](mdl::ICallControl&) { outcome = "succeeded"; });
  const auto ko = channel->ConnectOnTransferUnsuccessful([&](mdl::ICallControl&) { outcome = "unsuccessful"; });
  channel->InitOutgoing();
  // Leaving on a stop as well saves waiting out the 15 seconds when the call fails early. Such a
  // call passes this line, and the transfer's own answer below has to tell.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || stopped; }, 15s))
      << kamailio.Log() << carol->Log();

  const mdl::RemoteId daveId(resip::NameAddr(resip::Data(dave.Uri())), false);
  // Pending only means that the transfer was accepted for sending; its result comes later through
  // one of the two outcome signals.
  ASSERT_EQ(channel->TransferToNameAddr(daveId, mdl::TransferOptions{}), mdl::ICallControl::OperationPending);
  // Waits for both the stop and the outcome, so the test does not depend on which of them comes
  // first.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped && !outcome.empty(); }, 20s))
      << carol->Log() << dave.Log();
  EXPECT_EQ(outcome, "succeeded") << carol->Log();

  // Carol and dave talk on without us; her end closes his recording.
  testsupport::RunLoopFor(3000ms);
  carol.reset();
  // The frequency has to equal carolSends.toneHz.
  const auto heard = mediatest::AnalyseTone(sdptest::HeardByCarol(dave), 700, 500, 2800);
  EXPECT_GT(heard.present, 0.8) << "dave heard carol " << heard.present << ", " << heard.medianSnrDb << " dB\n"
                                << dave.Log();
}

}  // namespace call_transfer_audio_test
