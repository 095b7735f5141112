/*
 * Checks, on SDP documents written as text, when two media count as equal, which medium of a
 * document is picked, what a local and remote pair allows, and which address our audio is sent to.
 * The tests put media lines after a session head, parse the result with the helper and hand the
 * media or the whole document to the mdl functions. Larger sets of variants are tables whose rows
 * are named by a scoped trace when they fail. Media are handed around as references into the
 * parsed documents, so a document has to live as long as its medium is used.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdp_text.h"
#include "engine/media/sdp/sdp_media.h"
#include "engine/media/voice_channel/sdp_crypto.h"

namespace {

using sdptest::Replace;
using sdptest::Sdp;

// The session-level connection address here is what a medium without its own "c=" line inherits.
// Media text has to be appended after it, since everything after an "m=" line belongs to that
// medium.
const std::string kHead = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n";
// The rows of the first test cut pieces out of this text by exact match, and Replace fails the
// test when a piece is gone, so a change here has to be carried into those rows.
const std::string kAudio =
    "m=audio 4000 RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\na=sendrecv\r\n";

// Changes one thing at a time in the same audio medium. Renumbering telephone-event from 101 to
// 96, with a different fmtp range, still counts as equal, while codec order, port, protocol,
// direction and keys do not.
TEST(SdpMedia, TwoMediaAreTheSameUnlessSomethingThePlayDependsOnChanged) {
  struct Case {
    const char* what;
    std::string from, to;
    bool equal;
  };
  const Case cases[] = {
      {"nothing", "", "", true},
      {"payload type and fmtp",
       "0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15",
       "0 8 96\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:96 telephone-event/8000\r\na=fmtp:96 0-16",
       true},
      {"codec name case", "PCMU/8000", "pcmu/8000", true},
      {"port", "m=audio 4000", "m=audio 4002", false},
      {"protocol", "RTP/AVP", "RTP/SAVP", false},
      {"codec order", "0 8 101", "8 0 101", false},
      {"codec dropped", "0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n", "0 101\r\na=rtpmap:0 PCMU/8000\r\n",
       false},
      {"direction", "a=sendrecv", "a=sendonly", false},
      {"direction dropped", "a=sendrecv\r\n", "", false},
      {"crypto key", "inline:WVNf", "inline:XVNf", false},
      {"crypto dropped", "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n", "",
       false},
      {"medium connection", "a=rtpmap:0", "c=IN IP4 192.0.2.9\r\na=rtpmap:0", false},
      {"same medium connection as the session's", "a=rtpmap:0", "c=IN IP4 192.0.2.1\r\na=rtpmap:0", true},
  };
  const auto base = Sdp(kHead + kAudio);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = kHead + kAudio;
    if (!c.from.empty()) text = Replace(text, c.from, c.to);
    const auto other = Sdp(text);
    // Asked both ways round, because a comparison that walked only one side's entries could miss a
    // codec or key that is present on the other side alone.
    EXPECT_EQ(mdl::AreMediaEqual(base.session().media().front(), other.session().media().front()), c.equal);
    EXPECT_EQ(mdl::AreMediaEqual(other.session().media().front(), base.session().media().front()), c.equal);
  }
}

// Order is ignored, but a matching count is not enough: "repeated" has two lines like "two", and
// each of them is found in "two", yet the B line has no partner, so they differ. Two media without
// crypto lines are equal.
TEST(SdpMedia, CryptoLinesCompareAsASet) {
  const std::string two = kHead + "m=audio 4000 RTP/AVP 0\r\na=crypto:1 A inline:x\r\na=crypto:2 B inline:y\r\n";
  const std::string swapped = kHead + "m=audio 4000 RTP/AVP 0\r\na=crypto:2 B inline:y\r\na=crypto:1 A inline:x\r\n";
  const std::string repeated = kHead + "m=audio 4000 RTP/AVP 0\r\na=crypto:1 A inline:x\r\na=crypto:1 A inline:x\r\n";
  const std::string none = kHead + "m=audio 4000 RTP/AVP 0\r\n";
  // The return type is spelled out because a plain lambda would return a copy of the medium. The
  // reference points into the argument, so the documents below are named variables.
  auto medium = [](const resip::SdpContents& sdp) -> const mdl::SdpMedium& { return sdp.session().media().front(); };
  const auto a = Sdp(two), b = Sdp(swapped), c = Sdp(repeated), d = Sdp(none), e = Sdp(none);
  EXPECT_TRUE(mdl::AreCryptoAttributesEqual(medium(a), medium(b)));
  EXPECT_FALSE(mdl::AreCryptoAttributesEqual(medium(a), medium(c)));
  EXPECT_FALSE(mdl::AreCryptoAttributesEqual(medium(a), medium(d)));
  EXPECT_FALSE(mdl::AreCryptoAttributesEqual(medium(d), medium(a)));
  EXPECT_TRUE(mdl::AreCryptoAttributesEqual(medium(d), medium(e)));
}

// Of the audio ports 4000, 4002 and 0, the played one is 4002: the last, once the rejected stream
// is passed over. FindMedium takes the first match instead, 4000, and its name match is
// case-sensitive.
TEST(SdpMedia, ThePlayedRemoteAudioIsTheLastOneWithAPort) {
  const auto sdp = Sdp(kHead + "m=audio 4000 RTP/AVP 0\r\nm=video 5000 RTP/AVP 96\r\nm=audio 4002 RTP/AVP 8\r\n"
                               "m=audio 0 RTP/AVP 0\r\n");
  // An ASSERT, so that a null result ends the test here instead of being dereferenced on the next
  // line.
  ASSERT_NE(mdl::FindExecutedAudioMedium(&sdp), nullptr);
  EXPECT_EQ(mdl::FindExecutedAudioMedium(&sdp)->port(), 4002u);
  EXPECT_EQ(mdl::FindMedium(&sdp, "audio")->port(), 4000u);
  EXPECT_EQ(mdl::FindMedium(&sdp, "video")->port(), 5000u);
  EXPECT_EQ(mdl::FindMedium(&sdp, "Audio"), nullptr);
  EXPECT_EQ(mdl::FindMedium(nullptr, "audio"), nullptr);
  const auto rejected = Sdp(kHead + "m=audio 0 RTP/AVP 0\r\n");
  EXPECT_EQ(mdl::FindExecutedAudioMedium(&rejected), nullptr);
  EXPECT_EQ(mdl::FindExecutedAudioMedium(nullptr), nullptr);
}

// Receive and send are seen from our side. SRTP and telephone events need support in both
// documents, so a keyed side paired with a plain one gets neither.
TEST(SdpMedia, WhatAPairAllows) {
  struct Case {
    const char* local;
    const char* remote;
    bool receive, send, srtp, event;
  };
  const char* kPlain = "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  const char* kKeyed = "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
                       "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:abc\r\n";
  // The first line has no "inline:" key and the second one, for the same suite, has. The pair is
  // still expected to go without SRTP, so the later line does not make up for the first.
  const char* kNoInline = "m=audio 4000 RTP/AVP 0\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 key:abc\r\n"
                          "a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:abc\r\n";
  // A side without a direction attribute counts as sendrecv: our "recvonly" against a bare medium
  // gives receive only. Our "sendrecv" against their "sendonly" also leaves only receive, and
  // "inactive" on either side turns off both.
  const Case cases[] = {
      {kPlain, kPlain, true, true, false, false},
      {kKeyed, kKeyed, true, true, true, true},
      {kKeyed, kPlain, true, true, false, false},
      {kPlain, kKeyed, true, true, false, false},
      {kKeyed, kNoInline, true, true, false, false},
      {"m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n", "m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n", false, true, false,
       false},
      {"m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n", "m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n", true, false, false,
       false},
      {"m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n", "m=audio 4000 RTP/AVP 0\r\n", true, false, false, false},
      {"m=audio 4000 RTP/AVP 0\r\na=inactive\r\n", kPlain, false, false, false, false},
      {kPlain, "m=audio 4000 RTP/AVP 0\r\na=inactive\r\n", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " with " + c.remote);
    const auto local = Sdp(kHead + c.local);
    const auto remote = Sdp(kHead + c.remote);
    // 8000 is the send codec's rate and matches the telephone-event/8000 entry of the keyed text,
    // so here the event result depends only on whether both sides list that entry.
    const auto record =
        mdl::GetMediaDirections(local.session().media().front(), remote.session().media().front(), 8000);
    EXPECT_EQ(record.receive, c.receive);
    EXPECT_EQ(record.send, c.send);
    EXPECT_EQ(record.useSrtp, c.srtp);
    EXPECT_EQ(record.telephoneEvent, c.event);
  }
}

// RFC 4733 events run on the audio's RTP clock: a pair has telephone events
// only with an entry at the send codec's rate on both sides.
TEST(SdpMedia, TelephoneEventsNeedAnEntryAtTheSendCodecsRateOnBothSides) {
  struct Case {
    const char* what;
    const char* local;
    const char* remote;
    unsigned long sendRate;
    bool event;
  };
  const char* kPcmu8k = "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
  const char* kOpus8k =
      "m=audio 4000 RTP/AVP 111 101\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:101 telephone-event/8000\r\n";
  const char* kOpus48k =
      "m=audio 4000 RTP/AVP 111 126\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:126 telephone-event/48000\r\n";
  const char* kOpusBoth = "m=audio 4000 RTP/AVP 111 101 126\r\na=rtpmap:111 opus/48000/2\r\n"
                          "a=rtpmap:101 telephone-event/8000\r\na=rtpmap:126 telephone-event/48000\r\n";
  const char* kOpusOnly = "m=audio 4000 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n";
  // The third row has events on both sides, but theirs only at 8000 while Opus runs at 48000, so
  // there are none. In the fourth, our extra 8000 entry does no harm, because both sides also have
  // 48000.
  const Case cases[] = {
      {"PCMU with 8000 Hz events", kPcmu8k, kPcmu8k, 8000, true},
      {"Opus with 8000 Hz events on both sides", kOpus8k, kOpus8k, 48000, false},
      {"Opus, ours at 48000 Hz, theirs at 8000 Hz", kOpus48k, kOpus8k, 48000, false},
      {"Opus with 48000 Hz events on both sides", kOpusBoth, kOpus48k, 48000, true},
      {"Opus without events", kOpusOnly, kOpus8k, 48000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto local = Sdp(kHead + c.local);
    const auto remote = Sdp(kHead + c.remote);
    EXPECT_EQ(mdl::GetMediaDirections(local.session().media().front(), remote.session().media().front(), c.sendRate)
                  .telephoneEvent,
              c.event);
  }
}

TEST(SdpMedia, OurAudioGoesToTheMediumsConnectionElseTheSessionsAndNowhereWithoutOne) {
  // Unlike the shared head, this one has no "c=" line, so that the last case can lack an address
  // altogether. "t=" is kept in the other string because SDP puts the session's "c=" before it.
  const std::string head = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\n";
  const std::string audio = "t=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";
  auto sendAddress = [](const std::string& text) { return mdl::SendAddressOf(Sdp(text).session().media().front()); };
  EXPECT_EQ(sendAddress(head + "c=IN IP4 192.0.2.7\r\n" + audio), "192.0.2.7");
  // The "c=" after the "m=" line belongs to the medium and wins over the session's, even when it
  // is of the other address family.
  EXPECT_EQ(sendAddress(head + "c=IN IP4 192.0.2.7\r\n" + audio + "c=IN IP6 2001:db8::3\r\n"), "2001:db8::3");
  EXPECT_EQ(sendAddress(head + audio), std::nullopt);
}

}  // namespace
