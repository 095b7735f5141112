#include "engine/media/sdp/sdp_channel.h"

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/media/sdp_direction.h"
#include "resip/dum/invite_session.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

std::uint64_t LocalVersion(const mdl::Session& session) {
  return session.GetLocalSdp().session().origin().getVersion();
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Our offer over TCP carries no keys (they would cross the network in the
// clear); two holds in a row each re-offer "inactive" one version higher
// than the SDP in force, and the resume "sendrecv".
// Answers the session's first offer as the call's and every later one as a
// re-offer, keeping whether each answer went out.
std::function<void(const resip::SipMessage&, const resip::SdpContents&)> AnswerEachOffer(mdl::SdpChannel& channel,
                                                                                        std::vector<bool>& answers) {
  return [&channel, &answers](const resip::SipMessage& msg, const resip::SdpContents& offer) {
    channel.UpdateFromMessage(msg);
    if (!channel.IsMediaStarted()) {
      channel.SetRemoteOffer(offer);
      EXPECT_TRUE(channel.IsMediaPossible());
      answers.push_back(channel.Answer());
    } else {
      answers.push_back(channel.OnRemoteOffer(offer));
    }
  };
}

TEST(SdpChannelTest, HoldTwiceReoffersInactiveTwiceEachOneVersionHigher) {
  sdptest::SdpChannelRig rig;
  sipfixture::SippPeer sipp("uas_hold_twice.xml");
  auto channel = rig.Outgoing("<sip:service@" + sipp.Address() + ";transport=tcp>");
  EXPECT_FALSE(channel->IsSignallingSecure());
  const auto session = sdptest::PlaceCall(*channel, [&] { return !sipp.Running(); });
  ASSERT_TRUE(session) << sipp.Messages();
  EXPECT_TRUE(channel->IsMediaStarted());
  EXPECT_EQ(channel->GetEncryptionLevel(), mdl::NotEncrypted);
  EXPECT_FALSE(channel->IsOnHold());

  const std::uint64_t first = LocalVersion(*session);
  for (std::uint64_t step = 1; step <= 2; ++step) {
    channel->DoHold();
    EXPECT_EQ(channel->GetDirection(), mdl::Inactive);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return LocalVersion(*session) == first + step; }, 10s))
        << sipp.Messages();
    EXPECT_TRUE(channel->IsOnHold());
  }
  channel->DoUnhold();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return LocalVersion(*session) == first + 3; }, 10s)) << sipp.Messages();
  EXPECT_FALSE(channel->IsOnHold());
  channel->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();

  const std::string trace = sipp.Messages();
  EXPECT_EQ(Occurrences(trace, "o=BrisolHalvex "), 4u) << trace;
  EXPECT_EQ(Occurrences(trace, "s=Brisol Halvex"), 4u);
  EXPECT_EQ(Occurrences(trace, "a=crypto"), 0u);
  EXPECT_EQ(Occurrences(trace, "RTP/SAVP"), 0u);
  EXPECT_EQ(Occurrences(trace, "a=ptime:20"), 4u);
  for (std::uint64_t step = 1; step <= 3; ++step)
    EXPECT_NE(trace.find(" " + std::to_string(first + step) + " IN IP4 127.0.0.1"), std::string::npos) << step;
}

// The call we placed is known by its SIP Call-ID once answered (the
// dialog set of an outgoing session learns it late), so the call can be
// found by it, as the server's documents name it.
TEST(SdpChannelTest, AnAnsweredCallWePlacedKnowsItsCallId) {
  sdptest::SdpChannelRig rig;
  sipfixture::SippPeer sipp("uas_answer.xml");
  auto channel = rig.Outgoing("<sip:service@" + sipp.Address() + ";transport=tcp>");
  const auto session = sdptest::PlaceCall(*channel, [&] { return !sipp.Running(); });
  ASSERT_TRUE(session) << sipp.Messages();
  const std::string trace = sipp.Messages();
  const std::size_t line = trace.find("\nCall-ID: ");
  ASSERT_NE(line, std::string::npos) << trace;
  const std::string callId = trace.substr(line + 10, trace.find_first_of("\r\n", line + 10) - line - 10);
  EXPECT_EQ(brisol::WideToUtf8(channel->GetCallId()), callId);
  channel->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// An incoming call whose offer is answered; a re-offer with nothing in
// common is refused 488 and the call goes on to take the next one.
TEST(SdpChannelTest, AReofferWithoutACommonCodecIsRefusedAndTheCallGoesOn) {
  sdptest::SdpChannelRig rig;
  std::unique_ptr<mdl::SdpChannel> channel;
  std::vector<bool> answers;
  std::vector<boost::shared_ptr<void>> kept;
  rig.sip.onIncoming = [&](mdl::Session& session) {
    channel = rig.Incoming(rig.sip.incoming.back());
    kept.push_back(session.SigOffer.Connect(AnswerEachOffer(*channel, answers)));
  };
  sipfixture::SippPeer sipp("uac_reoffer_refused.xml", {rig.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 20s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(channel);
  EXPECT_TRUE(channel->IsMediaStarted());
  EXPECT_EQ(channel->GetEncryptionLevel(), mdl::NotEncrypted);
}

// A re-offer that moves the audio to RTP/SAVP is answered RTP/SAVP with our
// key (the one in force has none), and one that moves it back is answered
// in clear: the answer follows the offer's profile, and so does what we
// show.
TEST(SdpChannelTest, AReofferThatChangesTheProfileIsAnsweredInIt) {
  sdptest::SdpChannelRig rig;
  std::unique_ptr<mdl::SdpChannel> channel;
  std::vector<bool> answers;
  std::vector<mdl::RTPEncryptionLevel> levels;
  std::vector<boost::shared_ptr<void>> kept;
  rig.sip.onIncoming = [&](mdl::Session& session) {
    channel = rig.Incoming(rig.sip.incoming.back());
    kept.push_back(channel->ConnectOnEncryptionLevelChanged([&](const mdl::RTPEncryptionLevel& l) { levels.push_back(l); }));
    kept.push_back(session.SigOffer.Connect(AnswerEachOffer(*channel, answers)));
  };
  sipfixture::SippPeer sipp("uac_reoffer_savp.xml", {rig.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 20s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(levels, (std::vector<mdl::RTPEncryptionLevel>{mdl::NotEncrypted, mdl::Encrypted, mdl::NotEncrypted}));
}

TEST(SdpChannelTest, RequiredSrtpIsNeverNegotiatedOverClearSignalling) {
  sdptest::SdpChannelRig rig;
  auto overTcp = rig.Outgoing("<sip:carol@127.0.0.1:9;transport=tcp>", mdl::Mandatory);
  EXPECT_EQ(overTcp->Invite(), nullptr);
  EXPECT_FALSE(overTcp->RefusalReason().empty());
  EXPECT_FALSE(overTcp->IsMediaPossible(overTcp->CreateInitialLocalSdp(mdl::Mandatory, mdl::SendRecv)));

  auto overTls = rig.Outgoing("<sip:carol@127.0.0.1:9;transport=tls>", mdl::Mandatory);
  EXPECT_TRUE(overTls->IsSignallingSecure());
  EXPECT_TRUE(overTls->RefusalReason().empty());
  auto sips = rig.Outgoing("<sips:carol@127.0.0.1:9>", mdl::Prefer);
  EXPECT_TRUE(sips->IsSignallingSecure());
}

// An incoming call over TCP that would need SRTP: its keys cannot travel
// safely, so the call is refused and the caller told why.
TEST(SdpChannelTest, AnIncomingCallOverTcpIsRefusedWhenSrtpIsRequired) {
  sdptest::SdpChannelRig rig;
  std::unique_ptr<mdl::SdpChannel> channel;
  std::vector<boost::shared_ptr<void>> kept;
  bool possible = true;
  rig.sip.onIncoming = [&](mdl::Session& session) {
    channel = rig.Incoming(rig.sip.incoming.back(), mdl::Mandatory);
    kept.push_back(session.SigOffer.Connect([&](const resip::SipMessage& msg, const resip::SdpContents& offer) {
      channel->UpdateFromMessage(msg);
      channel->SetRemoteOffer(offer);
      possible = channel->IsMediaPossible();
      if (!possible) channel->Reject(488);
    }));
  };
  sipfixture::SippPeer sipp("uac_invite_refused.xml",
                            {"-key", "h1", "X-Filler", "-key", "v1", "1", "-key", "h2", "X-Filler", "-key", "v2", "2",
                             rig.sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_FALSE(possible);
  const std::string trace = sipp.Messages();
  EXPECT_NE(trace.find("SIP/2.0 488"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Warning: 399 127.0.0.1 \"SRTP is required"), std::string::npos) << trace;
}

// Early media pair the peer's early SDP with the offer it really got: the
// same origin and the same keys, only made send-receive.
TEST(SdpChannelTest, EarlyMediaPlayAgainstTheOfferThatWasSent) {
  sdptest::SdpChannelRig rig;
  auto channel = rig.Outgoing("<sip:carol@127.0.0.1:9;transport=tls>", mdl::Prefer, mdl::SendOnly);
  const auto offer = channel->CreateInitialLocalSdp(mdl::Prefer, mdl::SendOnly);
  const auto* kept = channel->GetInitialLocalSdp();
  ASSERT_NE(kept, nullptr);
  const auto& sent = offer.session().media().front();
  const auto& early = kept->session().media().front();
  EXPECT_FALSE(sent.getValues("crypto").empty());
  EXPECT_EQ(early.getValues("crypto"), sent.getValues("crypto"));
  EXPECT_EQ(kept->session().origin().getVersion(), offer.session().origin().getVersion());
  EXPECT_EQ(early.port(), sent.port());
  EXPECT_TRUE(sent.exists("sendonly"));
  EXPECT_TRUE(early.exists("sendrecv"));
  EXPECT_FALSE(early.exists("sendonly"));
}

TEST(SdpChannelTest, EarlyMediaFromAProvisionalAnswerStartTheMedia) {
  sdptest::SdpChannelRig rig;
  sipfixture::SippPeer sipp("uas_early_media.xml");
  auto channel = rig.Outgoing("<sip:service@" + sipp.Address() + ";transport=tcp>");
  const auto session = channel->Invite();
  ASSERT_TRUE(session);
  std::vector<bool> executed;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(session->SigEarlyMedia.Connect(
      [&](resip::ClientInviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents&) {
        executed.push_back(channel->ExecuteEarlyMediaSdps(*h));
      }));
  kept.push_back(session->SigOutgoingConnected.Connect([&](const resip::SipMessage&) { channel->End(); }));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(executed, std::vector<bool>{true});
  EXPECT_TRUE(channel->IsMediaStarted());
}

resip::SipMessage Request(const std::string& extraHeaders, const std::string& via = "SIP/2.0/TCP 192.0.2.9:5060") {
  return resip::SipMessage::parse(resip::Data(
      "INVITE sip:alice@192.0.2.1 SIP/2.0\r\nVia: " + via +
      ";branch=z9hG4bK1\r\nFrom: <sip:carol@192.0.2.9>;tag=1\r\nTo: <sip:alice@192.0.2.1>\r\n"
      "Call-ID: c1\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\n" +
      extraHeaders + "Content-Length: 0\r\n\r\n"));
}

TEST(SdpChannelTest, ThePeersHeadersDecideHowDigitsGoAndWhetherTheCallCampsOn) {
  sdptest::SdpChannelRig rig;
  auto channel = rig.Outgoing("<sip:carol@127.0.0.1:9;transport=tcp>");
  // No media and no INFO asked for: a tone in audio we do not send, so
  // nothing goes out and the answer says so.
  EXPECT_FALSE(channel->SendDtmf(5));

  channel->UpdateFromMessage(Request("X-Brisol-DTMF: OOB-Required\r\nX-Brisol-Service: camp-on\r\n"));
  EXPECT_TRUE(channel->IsCampOn());
  // An INFO without a session cannot be sent.
  EXPECT_FALSE(channel->SendDtmf(5));
  // Without the headers: DTMF by INFO is off again, camping on stays.
  channel->UpdateFromMessage(Request(""));
  EXPECT_TRUE(channel->IsCampOn());
  channel->UpdateFromMessage(Request("X-Brisol-Service: other\r\n"));
  EXPECT_FALSE(channel->IsCampOn());

  EXPECT_FALSE(channel->IsSignallingSecure());
  channel->UpdateFromMessage(Request("", "SIP/2.0/TLS 192.0.2.9:5061"));
  EXPECT_TRUE(channel->IsSignallingSecure());

  mdl::ReplacedDialog replaced{{}, mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@127.0.0.1>")), false), {}};
  replaced.properties[L"x-camp-on-duration"] = L"30";
  replaced.properties[L"subject"] = L"Budget";
  mdl::SdpChannel withReplaced(rig.account, rig.voiceEngine, resip::NameAddr(resip::Data("<sip:carol@127.0.0.1:9>")),
                               &replaced, mdl::SendRecv, mdl::AnswerModeNormal, mdl::Prefer);
  withReplaced.UpdateFromMessage(Request("X-Brisol-Service: other\r\n"));
  EXPECT_TRUE(withReplaced.IsCampOn());
  EXPECT_EQ(withReplaced.GetSubject(), L"Budget");
  EXPECT_EQ(channel->GetSubject(), L"");
}

TEST(SdpChannelTest, AfterReleaseTheMediaOperationsDoNothing) {
  sdptest::SdpChannelRig rig;
  auto channel = rig.Outgoing("<sip:carol@127.0.0.1:9;transport=tcp>");
  channel->ReleaseMedia();
  channel->SetMute(true);
  EXPECT_FALSE(channel->IsMuted());
  EXPECT_FALSE(channel->SendDtmf(1));
  EXPECT_FALSE(channel->Answer());
  channel->StartSend();
  channel->ProvideLocalOffer();
  channel->ReleaseMedia();
}

}  // namespace
