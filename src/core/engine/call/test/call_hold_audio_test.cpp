// Hold and resume of calls with the program's real media leg: on the wire
// against sipp (what each re-INVITE offers, a refused hold, a caller that
// holds us), and with audio against baresip through kamailio.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "carol_audio.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/sdp_call_media.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/media/sdp/sdp_channel.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "support/doubles/recording_alert_handler.h"
#include "sdp_channel_rig.h"
#include "sipp_call_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace call_hold_audio_test {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

// The origin line and audio direction of every INVITE sipp received.
struct Offer {
  std::string origin;
  std::string direction;
  std::string media;  // the m= line
};

std::vector<Offer> InvitesReceived(const std::string& trace) {
  std::vector<Offer> offers;
  std::istringstream in(trace);
  std::string line;
  bool invite = false;
  Offer offer;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("message received") != std::string::npos) {
      if (invite) offers.push_back(offer);
      offer = {};
      invite = false;
      continue;
    }
    if (line.find("message sent") != std::string::npos) {
      if (invite) offers.push_back(offer);
      offer = {};
      invite = false;
      continue;
    }
    if (line.rfind("INVITE ", 0) == 0) invite = true;
    if (line.rfind("o=", 0) == 0) offer.origin = line;
    if (line.rfind("m=audio", 0) == 0) offer.media = line;
    for (const char* d : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
      if (line == std::string("a=") + d) offer.direction = d;
    }
  }
  if (invite) offers.push_back(offer);
  return offers;
}

// "o=user id version …": the version, and the rest without it.
std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::uint64_t Version(const Offer& o) {
  std::istringstream in(o.origin);
  std::string user, id;
  std::uint64_t version = 0;
  in >> user >> id >> version;
  return version;
}
std::string Session(const Offer& o) {
  std::istringstream in(o.origin);
  std::string user, id;
  in >> user >> id;
  return user + " " + id;
}

// The account's settings naming `music` as its music-on-hold server.
boost::shared_ptr<mdl::RemoteSettings> MusicOnHoldAt(const sipfixture::SippPeer& music) {
  return boost::make_shared<mdl::RemoteSettings>(
      "<user-info><configuration-settings><music-on-hold-uri>sip:moh@" + music.Address() +
      ";transport=tcp</music-on-hold-uri></configuration-settings></user-info>");
}

struct SippCall : calltest::SippCallRig {
  void Follow(const Channel::Ptr& c) {
    manager.AddChannel(c);
    kept.push_back(c->ConnectOnStopped([this](mdl::IStoppable&) { stopped = true; }));
    kept.push_back(c->ConnectOnStateChanged([this](Channel::Ptr ch) { states.push_back(ch->GetState()); }));
    auto note = [this](const char* what) { return [this, what](mdl::ICallControl&) { outcomes.push_back(what); }; };
    kept.push_back(c->ConnectOnHoldSucceeded(note("holdSucceeded")));
    kept.push_back(c->ConnectOnHoldFailed(note("holdFailed")));
    kept.push_back(c->ConnectOnUnholdSucceeded(note("unholdSucceeded")));
  }

  std::vector<boost::shared_ptr<void>> kept;
  std::vector<int> states;
  std::vector<std::string> outcomes;
  bool stopped = false;
};

// A plain hold offers our SDP "inactive" with the version one up; a refused
// one changes nothing, so the next offers the same version again; the resume
// offers "sendrecv", one further up. The origin stays ours throughout.
TEST(CallHoldSipp, ARefusedHoldAHoldAndAResumeOnTheWire) {
  // sipp sends back every RTP packet it gets: after the resume our own tone
  // comes back only when we send again and hear again.
  sipfixture::SippPeer sipp("uas_hold_refused.xml", {"-rtp_echo"});
  SippCall call;
  const auto channel = call.MakeCallTo(sipp);
  call.Follow(channel);
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  channel->HoldClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !call.outcomes.empty() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  EXPECT_EQ(call.outcomes, std::vector<std::string>{"holdFailed"});
  EXPECT_TRUE(channel->IsTalking());
  channel->HoldClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsOnLocalHold() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  channel->UnholdClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !sipp.Running(); }, 15s))
      << sipp.Messages();
  testsupport::TempDir dir;
  const std::string heard = (dir.Path() / "heard.wav").string();
  call.control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
  testsupport::RunLoopFor(2000ms);
  call.control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.stopped && !sipp.Running(); }, 15s)) << sipp.Messages();
  const auto echo = mediatest::AnalyseTone(mediatest::ReadWave(heard), 1000, 300, 1800);
  EXPECT_GT(echo.present, 0.8) << "our tone came back " << echo.present << ", " << echo.medianSnrDb << " dB";
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(call.outcomes, (std::vector<std::string>{"holdFailed", "holdSucceeded", "unholdSucceeded"}));
  EXPECT_EQ(call.states, (std::vector<int>{0, 5, 7, 5, 7, 6, 8, 5, 10, 16}));

  const std::vector<Offer> offers = InvitesReceived(sipp.Messages());
  ASSERT_EQ(offers.size(), 4u) << sipp.Messages();
  const std::uint64_t first = Version(offers[0]);
  EXPECT_EQ(Version(offers[1]), first + 1);
  EXPECT_EQ(Version(offers[2]), first + 1);
  EXPECT_EQ(Version(offers[3]), first + 2);
  EXPECT_EQ(offers[1].direction, "inactive");
  EXPECT_EQ(offers[2].direction, "inactive");
  EXPECT_EQ(offers[3].direction, "sendrecv");
  for (const Offer& o : offers) EXPECT_EQ(Session(o), Session(offers[0]));
}

// A hold with music offers the server's media under our own origin line,
// one version up, "sendrecv"; the server's next offer reaches the held party
// the same way; the resume offers our own media again.
TEST(CallHoldSipp, AHoldWithMusicOffersTheServersMediaUnderOurOrigin) {
  sipfixture::SippPeer held("uas_held_with_music.xml");
  sipfixture::SippPeer music("uas_moh.xml");
  SippCall call;
  call.rig.account.remoteSettings = MusicOnHoldAt(music);
  const auto channel = call.MakeCallTo(held);
  call.Follow(channel);
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !held.Running(); }, 15s))
      << held.Messages();
  channel->HoldClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return CountOf(music.Messages(), "ACK ") >= 2 || !music.Running(); },
                                        15s))
      << music.Messages() << held.Messages();
  EXPECT_TRUE(channel->IsOnLocalHold());
  // Both dialogs are ours while held (the call's own and the music leg's,
  // both outgoing); the leg's no longer once the call is resumed.
  const std::wstring callId = brisol::Widen(held.FirstReceivedHeader("Call-ID"));
  const std::wstring legId = brisol::Widen(music.FirstReceivedHeader("Call-ID"));
  EXPECT_TRUE(channel->MatchesCallId(callId)) << held.FirstReceived();
  EXPECT_TRUE(channel->MatchesCallId(legId)) << music.FirstReceived();
  EXPECT_TRUE(call.manager.IsLocalCallId(legId));
  channel->UnholdClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || !held.Running(); }, 15s))
      << held.Messages();
  EXPECT_TRUE(channel->MatchesCallId(callId));
  EXPECT_FALSE(channel->MatchesCallId(legId));
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.stopped && !held.Running() && !music.Running(); }, 15s))
      << held.Messages() << music.Messages();
  EXPECT_TRUE(held.Passed()) << held.Messages() << held.Errors();
  EXPECT_TRUE(music.Passed()) << music.Messages() << music.Errors();

  const std::vector<Offer> offers = InvitesReceived(held.Messages());
  ASSERT_EQ(offers.size(), 4u) << held.Messages();
  const std::uint64_t first = Version(offers[0]);
  for (const Offer& o : offers) EXPECT_EQ(Session(o), Session(offers[0]));
  EXPECT_EQ(Version(offers[1]), first + 1);
  EXPECT_EQ(Version(offers[2]), first + 2);
  EXPECT_EQ(Version(offers[3]), first + 3);
  for (const Offer& o : offers) EXPECT_EQ(o.direction, "sendrecv");
  // The media of the hold and of the relayed offer are the server's.
  EXPECT_NE(offers[1].media, offers[0].media);
  EXPECT_EQ(offers[2].media, offers[1].media);
  EXPECT_EQ(offers[3].media, offers[0].media);
}

// A caller that holds us (sendonly) shows as held by the far end, and as
// talking again when it resumes (sendrecv).
TEST(CallHoldSipp, ACallerThatHoldsUsShowsRemoteHoldThenTalking) {
  SippCall call;
  Channel::Ptr channel;
  call.rig.sip.onIncoming = [&](mdl::Session&) {
    channel = call.MakeCallFromTheLastIncoming();
    call.Follow(channel);
  };
  sipfixture::SippPeer sipp("uac_holds_us.xml", {call.rig.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return (channel && channel->IsRinging()) || !sipp.Running(); }, 15s))
      << sipp.Messages();
  ASSERT_TRUE(channel);
  channel->AnswerClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.stopped && !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(call.states, (std::vector<int>{3, 5, 13, 5, 11, 16}));
}

// A call to carol (baresip through kamailio) on the program's real media
// leg, our microphone a tone of `toneHz`, held with music from `music` when
// one is given.
struct CarolCall {
  CarolCall(const sipfixture::SippPeer* music, int toneHz) {
    // The channel reads the music server from the settings as it is made.
    if (music) rig.account.remoteSettings = MusicOnHoldAt(*music);
    control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(toneHz, 0.3));
    channel = mdl::CreateOutgoingChannel(
        context, resip::NameAddr(resip::Data(target)),
        [this] {
          auto sdp = rig.Outgoing(target, mdl::Prefer);
          leg = sdp.get();
          return std::make_unique<mdl::SdpCallMedia>(std::move(sdp));
        },
        false);
    manager.AddChannel(channel);
    stopping = channel->ConnectOnStopped([this](mdl::IStoppable&) { stopped = true; });
  }
  // True once carol has answered.
  bool Connect() {
    channel->InitOutgoing();
    return testsupport::RunLoopUntil([&] { return channel->IsTalking() || stopped; }, 15s) && !stopped;
  }
  // What we hear of carol for `duration`, at 48 kHz.
  std::vector<std::int16_t> Hear(std::chrono::milliseconds duration) {
    const std::string heard = (dir.Path() / "heard.wav").string();
    control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
    testsupport::RunLoopFor(duration);
    control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
    return mediatest::ReadWave(heard);
  }
  bool HangUp() {
    channel->Hangup();
    return testsupport::RunLoopUntil([&] { return stopped; }, 10s);
  }

  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  sdptest::SdpChannelRig rig{nullptr};
  const decltype(rig.voiceEngine->GetEngineControl()) control = rig.voiceEngine->GetEngineControl();
  const boost::shared_ptr<calltest::RecordingAlertHandler> alerts =
      boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, nullptr, nullptr, nullptr}};
  const mdl::CallChannelContext context{manager, rig.account, alerts, mdl::GlibTimerSource()};
  sipfixture::BaresipPeer carol{kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "",
                                sipfixture::BaresipPeer::Media{}};
  const std::string target = "<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>";
  // The call's SDP channel, once the call has made it.
  mdl::SdpChannel* leg = nullptr;
  Channel::Ptr channel;
  bool stopped = false;
  mdl::IStoppable::StoppedSignal::Connection stopping;
};

struct CarolHold {
  const char* name;
  bool music;
};

class CallHoldAudio : public ::testing::TestWithParam<CarolHold> {};

// Carol is held, plainly or with music from a sipp music server whose
// offers go to her and whose answers come back through us; after the resume
// her audio reaches us again. (What she hears is `CallHoldMusicAudio`.)
TEST_P(CallHoldAudio, AfterTheResumeWeHearTheHeldPartyAgain) {
  std::unique_ptr<sipfixture::SippPeer> music;
  if (GetParam().music) music = std::make_unique<sipfixture::SippPeer>("uas_moh.xml");
  CarolCall call(music.get(), 1000);
  ASSERT_TRUE(call.Connect()) << call.kamailio.Log() << call.carol.Log();
  call.channel->HoldClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.channel->IsOnLocalHold() || call.stopped; }, 15s))
      << call.carol.Log();
  EXPECT_TRUE(call.channel->IsInputMuted());
  if (music) {
    // The server's second offer went to carol and her answer back to it.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return CountOf(music->Messages(), "ACK ") >= 2; }, 15s))
        << music->Messages();
    EXPECT_TRUE(call.channel->IsOnLocalHold());
  } else {
    testsupport::RunLoopFor(1000ms);
  }
  call.channel->UnholdClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.channel->IsTalking() || call.stopped; }, 15s))
      << call.carol.Log();
  EXPECT_FALSE(call.channel->IsInputMuted());
  if (music) {
    // The leg is hung up once the call is resumed.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !music->Running(); }, 15s)) << music->Messages();
    EXPECT_TRUE(music->Passed()) << music->Messages() << music->Errors();
  }
  const auto heard = call.Hear(3000ms);
  ASSERT_TRUE(call.HangUp()) << call.carol.Log();

  const auto report = mediatest::AnalyseTone(heard, 440, 500, 2800);
  EXPECT_GT(report.present, 0.8) << "we heard carol's tone " << report.present << ", " << report.medianSnrDb << " dB";
}

INSTANTIATE_TEST_SUITE_P(Carol, CallHoldAudio,
                         ::testing::Values(CarolHold{"Plain", false}, CarolHold{"WithMusic", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which of two tones each 100 ms block of a 48 kHz recording carries:
// 'o' ours, 'm' the music, '.' neither.
std::string ToneBlocks(const std::vector<std::int16_t>& wave, double ours, double music) {
  std::string blocks;
  for (std::size_t at = 0; at + 4800 <= wave.size(); at += 4800) {
    const bool loud = mediatest::RmsOf(wave.data() + at, 4800) > 32768 * 0.0178;
    if (loud && mediatest::ToneSnrDb(wave.data() + at, 4800, ours) > 0) {
      blocks += 'o';
    } else if (loud && mediatest::ToneSnrDb(wave.data() + at, 4800, music) > 0) {
      blocks += 'm';
    } else {
      blocks += '.';
    }
  }
  return blocks;
}

// Carol held with music from a sipp server that plays a 1 kHz tone: while
// held she hears the server and not our 700 Hz microphone, and our voice
// channel sends nothing; after the resume she hears us again and we her.
// baresip writes what it decodes as it comes, so her recording is our tone,
// the server's, then ours again, without a gap for the hold.
TEST(CallHoldMusicAudio, TheHeldPartyHearsTheServerAndNothingOfOurs) {
  sipfixture::SippPeer music("uas_moh_tone.xml");
  CarolCall call(&music, 700);
  ASSERT_TRUE(call.Connect()) << call.kamailio.Log() << call.carol.Log();
  ASSERT_NE(call.leg, nullptr);
  testsupport::RunLoopFor(1500ms);
  call.channel->HoldClick();
  // Held once the server has carol's answer (its ACK); it plays from then on.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return (call.channel->IsOnLocalHold() && CountOf(music.Messages(), "ACK ") >= 1) || call.stopped; },
      15s))
      << music.Messages() << call.carol.Log();
  const unsigned sentBeforeHeld = call.leg->GetVoiceChannel()->GetRTPPacketsSent();
  EXPECT_GT(sentBeforeHeld, 0u);
  testsupport::RunLoopFor(2500ms);
  EXPECT_EQ(call.leg->GetVoiceChannel()->GetRTPPacketsSent(), sentBeforeHeld);
  call.channel->UnholdClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.channel->IsTalking() || call.stopped; }, 15s))
      << call.carol.Log();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !music.Running(); }, 15s)) << music.Messages();
  EXPECT_TRUE(music.Passed()) << music.Messages() << music.Errors();
  const auto heard = call.Hear(3000ms);
  EXPECT_GT(call.leg->GetVoiceChannel()->GetRTPPacketsSent(), sentBeforeHeld);
  ASSERT_TRUE(call.HangUp()) << call.carol.Log();

  const auto theirs = mediatest::AnalyseTone(heard, 440, 500, 2800);
  EXPECT_GT(theirs.present, 0.8) << "we heard carol's tone " << theirs.present << ", " << theirs.medianSnrDb << " dB";
  // Carol: ours, then only the server's while held, then ours again.
  const std::string blocks = ToneBlocks(sdptest::HeardByCarol(call.carol), 700, 1000);
  const auto first = blocks.find('m');
  const auto last = blocks.rfind('m');
  ASSERT_NE(first, std::string::npos) << blocks;
  EXPECT_GE(std::count(blocks.begin(), blocks.end(), 'm'), 15) << blocks;
  EXPECT_EQ(blocks.substr(first, last - first).find('o'), std::string::npos) << blocks;
  EXPECT_GE(std::count(blocks.begin(), blocks.begin() + first, 'o'), 8) << blocks;
  EXPECT_GE(std::count(blocks.begin() + last, blocks.end(), 'o'), 8) << blocks;
}

}  // namespace call_hold_audio_test
