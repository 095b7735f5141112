/*
 * Feeds wire text to the SDP, multipart and SIP-fragment bodies and compares what their accessors
 * and getBodyData() return. A body starts as raw text and is parsed on first access. Reading it
 * through a const reference keeps the received bytes as the output, while a non-const accessor
 * marks it changed, so getBodyData() writes it from the parsed form. The tests pick const or
 * non-const references for that reason, and swapping one for the other changes what is being
 * checked. kOffer serves two tests and must stay in the writer's own order for both comparisons to
 * hold.
 */
#include <gtest/gtest.h>

#include "resip/contents_factory.h"
#include "resip/multipart_mixed_contents.h"
#include "resip/octet_contents.h"
#include "resip/parse_exception.h"
#include "resip/plain_contents.h"
#include "resip/sdp_contents.h"
#include "resip/sip_frag.h"
#include "resip/sip_message.h"

namespace resip {
namespace {

using Session = SdpContents::Session;

// The factory picks the class from the type, so callers cast the result. They use the reference
// form of dynamic_cast, which throws std::bad_cast, and so fails the test, if another class was
// made.
std::unique_ptr<Contents> received(const Mime& type, const char* body) { return Contents::createContents(type, body); }

// The order the writer keeps: v, o, s, c, t, then per medium m, c,
// rtpmap/fmtp of each codec and the other attributes as they came.
const char kOffer[] =
    "v=0\r\n"
    "o=alice 2890844526 2890844527 IN IP4 192.0.2.10\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.10\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE audio\r\n"
    "m=audio 49170 RTP/SAVP 111 0 8 101\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=fmtp:111 useinbandfec=1\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:101 telephone-event/8000\r\n"
    "a=fmtp:101 0-15\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
    "a=ptime:20\r\n"
    "a=sendrecv\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "c=IN IP6 2001:db8::10\r\n"
    "b=AS:512\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=inactive\r\n"
    "m=application 9 TCP/BFCP *\r\n"
    "a=floorctrl:c-only\r\n";

// Since kOffer already stands in writer order with CRLF ends, plain equality shows that no line is
// moved, dropped or respelled: fmtp:111 stays right behind rtpmap:111 and ahead of rtpmap:0.
TEST(SdpContents, RoundTripsInTheExactLineOrder) {
  auto body = received(SdpContents::getStaticType(), kOffer);
  auto& sdp = dynamic_cast<SdpContents&>(*body);
  sdp.session();  // parsed and marked changed: written from the parsed form
  EXPECT_EQ(sdp.getBodyData(), Data(kOffer));
  SdpContents copy(sdp);
  EXPECT_EQ(copy.getBodyData(), Data(kOffer));
}

// The const reference matters here: it selects the const session(), which parses without marking
// the body changed, and the last expectation depends on that.
TEST(SdpContents, ReadsSessionMediaAndCodecs) {
  auto body = received(SdpContents::getStaticType(), kOffer);
  const auto& sdp = dynamic_cast<const SdpContents&>(*body);
  const Session& s = sdp.session();
  EXPECT_EQ(s.version(), 0);
  EXPECT_EQ(s.origin().user(), Data("alice"));
  // Both origin numbers lie above 2147483647, so they would not fit a signed 32-bit field.
  EXPECT_EQ(s.origin().getSessionId(), 2890844526u);
  EXPECT_EQ(s.origin().getVersion(), 2890844527u);
  EXPECT_EQ(s.connection().getAddress(), Data("192.0.2.10"));
  ASSERT_EQ(s.media().size(), 3u);
  const Session::Medium& audio = s.media().front();
  EXPECT_EQ(audio.name(), Data("audio"));
  EXPECT_EQ(audio.port(), 49170u);
  EXPECT_EQ(audio.protocol(), Data("RTP/SAVP"));
  ASSERT_EQ(audio.codecs().size(), 4u);
  // "opus/48000/2" is split at the slashes into name, rate and encoding parameters, and the fmtp
  // text is joined to it through the payload type 111.
  EXPECT_EQ(audio.codecs().front().getName(), Data("opus"));
  EXPECT_EQ(audio.codecs().front().getRate(), 48000u);
  EXPECT_EQ(audio.codecs().front().encodingParameters(), Data("2"));
  EXPECT_EQ(audio.codecs().front().parameters(), Data("useinbandfec=1"));
  // Four formats on the m= line give four codecs; the second line for 101, its fmtp, must extend
  // that codec and not add a fifth.
  EXPECT_EQ(audio.codecs().back().payloadType(), 101);
  EXPECT_TRUE(audio.exists("sendrecv"));
  // An rtpmap line is absorbed into its codec. Were it kept as an attribute too, the same fact
  // would be held in two places that could drift apart.
  EXPECT_FALSE(audio.exists("rtpmap"));
  EXPECT_EQ(audio.getValues("ptime"), std::list<Data>{"20"});
  // Connections of the medium, or the session's.
  EXPECT_EQ(audio.getConnections().front().getAddress(), Data("192.0.2.10"));
  const Session::Medium& video = *++s.media().begin();
  EXPECT_EQ(video.getConnections().front().getAddress(), Data("2001:db8::10"));
  EXPECT_EQ(video.getConnections().front().getAddressType(), SdpContents::IP6);
  // A medium that is not RTP has no payload numbers, so its format must come through as the text
  // it was.
  EXPECT_EQ(s.media().back().getFormats(), std::list<Data>{"*"});
  // An unchanged received body is sent as it came, even after reading.
  EXPECT_EQ(sdp.getBodyData(), Data(kOffer));
}

// Payload types 0 and 18 have fixed meanings in the RTP audio profile, so their names must be
// found with no rtpmap line to give them. The lines here end in a bare LF, which the parser has to
// accept as well.
TEST(SdpContents, StaticPayloadTypesNeedNoRtpmapAndCodecsCompareLoosely) {
  auto body = received(SdpContents::getStaticType(),
                       "v=0\no=- 1 1 IN IP4 h\ns=-\nt=0 0\nm=audio 4000 RTP/AVP 0 18\na=fmtp:18 annexb=no\n");
  const auto& sdp = dynamic_cast<const SdpContents&>(*body);
  const auto& codecs = sdp.session().media().front().codecs();
  ASSERT_EQ(codecs.size(), 2u);
  EXPECT_EQ(codecs.front().getName(), Data("PCMU"));
  EXPECT_EQ(codecs.back().getName(), Data("G729"));
  EXPECT_EQ(codecs.back().parameters(), Data("annexb=no"));

  // Names compare without case and the format parameters, "" against "x", do not count; rate and
  // encoding parameters do.
  EXPECT_EQ(Session::Codec("OPUS", 48000, "", "2"), Session::Codec("opus", 48000, "x", "2"));
  // Absent encoding parameters equal "1", as one channel is the default for audio. The next line
  // shows that absent and "2" differ.
  EXPECT_EQ(Session::Codec("PCMU", 8000), Session::Codec("pcmu", 8000, "", "1"));
  EXPECT_FALSE(Session::Codec("opus", 48000, "", "2") == Session::Codec("opus", 48000));
  EXPECT_FALSE(Session::Codec("PCMU", 8000) == Session::Codec("PCMU", 16000));
}

// The writer's order wins over the order of the calls: crypto is added before the first codec, yet
// it comes out after the rtpmap and fmtp lines and ahead of ptime, which was added later.
TEST(SdpContents, BuildsAnOfferInWriterOrder) {
  SdpContents sdp;
  Session& s = sdp.session();
  s.origin() = Session::Origin("-", 42, 7, SdpContents::IP4, "192.0.2.1");
  s.connection() = Session::Connection(SdpContents::IP4, "192.0.2.1");
  s.addTime(0, 0);
  Session::Medium audio("audio", 4000, 1, "RTP/AVP");
  audio.addAttribute("crypto", "1 AES_CM_128_HMAC_SHA1_80 inline:abc");
  // Two integers are payload type, then rate, as "a=rtpmap:8 PCMA/8000" confirms; a single one, as
  // in the comparisons above, is the rate.
  audio.addCodec(Session::Codec("PCMA", 8, 8000));
  Session::Codec dtmf("telephone-event", 101, 8000);
  dtmf.parameters() = "0-15";
  audio.addCodec(dtmf);
  audio.addAttribute("ptime", "20");
  audio.addAttribute("sendonly");
  s.addMedium(audio);
  // The version goes from 7 to 8 after the medium was added, so the output "o=- 42 8" also shows
  // that origin() refers to the live session and not to a snapshot.
  s.origin().setVersion(s.origin().getVersion() + 1);
  EXPECT_EQ(sdp.getBodyData(), Data("v=0\r\no=- 42 8 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n"
                                    "m=audio 4000 RTP/AVP 8 101\r\na=rtpmap:8 PCMA/8000\r\n"
                                    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n"
                                    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:abc\r\na=ptime:20\r\na=sendonly\r\n"));
  Session::Medium& added = s.media().front();
  added.clearAttribute("sendonly");
  added.clearCodecs();
  // Port 0 is how SDP turns a medium off while it keeps its place in the list.
  added.setPort(0);
  EXPECT_FALSE(added.exists("sendonly"));
  EXPECT_TRUE(SdpContents::Empty.session().media().empty());
}

// Making the body does not parse it, so the error surfaces at session(). The strings differ in
// what they break: the first two lack the leading v= line, "IP5" is no address type and "t=0" has
// no stop time.
TEST(SdpContents, RejectsMalformedLines) {
  for (const char* bad : {"", "o=- 1 1 IN IP4 h\r\n", "v=0\r\nbogus\r\n", "v=x\r\n", "v=0\r\no=- 1 IN IP4 h\r\n",
                          "v=0\r\no=- 1 1 IN IP5 h\r\n", "v=0\r\nc=IN IP4\r\n", "v=0\r\nm=audio\r\n",
                          "v=0\r\nm=audio x RTP/AVP 0\r\n", "v=0\r\nt=0\r\n"}) {
    auto body = received(SdpContents::getStaticType(), bad);
    EXPECT_THROW(dynamic_cast<const SdpContents&>(*body).session(), ParseException) << bad;
  }
}

// Gathers the awkward cases: text before the first and after the last boundary, a quoted
// parameter, a content line that starts with "--", and a part without headers, whose blank line
// directly follows its boundary.
const char kRelatedBody[] =
    "preamble to ignore\r\n"
    "--BOUNDARY\r\n"
    "Content-Type: application/rlmi+xml;charset=\"UTF-8\"\r\n"
    "Content-ID: <rlmi@example.com>\r\n"
    "\r\n"
    "<list/>\r\n"
    "--BOUNDARY\r\n"
    "Content-Transfer-Encoding: binary\r\n"
    "Content-ID: <p1@example.com>\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "line one\r\n--not the boundary\r\n"
    "--BOUNDARY\r\n"
    "\r\n"
    "no headers: text/plain\r\n"
    "--BOUNDARY--\r\n"
    "epilogue\r\n";

TEST(MultipartMixedContents, SplitsRelatedBodiesWithQuotedAndUnquotedBoundaries) {
  for (const char* contentType : {"multipart/related;type=\"application/rlmi+xml\";boundary=BOUNDARY",
                                  "multipart/related; boundary=\"BOUNDARY\"; type=\"application/rlmi+xml\""}) {
    SCOPED_TRACE(contentType);
    // With no Content-Length the body runs to the end of the text, so the epilogue belongs to it
    // and must come back from getBodyData().
    const std::string text = std::string("NOTIFY sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\n"
                                         "From: <sip:s@b>;tag=1\r\nTo: <sip:a@b>;tag=2\r\nCall-ID: n\r\nCSeq: 2 NOTIFY\r\n"
                                         "Content-Type: ") + contentType + "\r\n\r\n" + kRelatedBody;
    const SipMessage notify = SipMessage::parse(Data(text));
    auto* related = dynamic_cast<MultipartMixedContents*>(notify.getContents());
    ASSERT_NE(related, nullptr);
    EXPECT_NE(dynamic_cast<MultipartRelatedContents*>(related), nullptr);
    // The cast selects the const parts(). The other overload would mark the body changed, and the
    // comparison with kRelatedBody below would then see a rewritten body.
    const auto& parts = static_cast<const MultipartMixedContents*>(related)->parts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->getType(), Mime("application", "rlmi+xml"));
    EXPECT_EQ(parts[0]->header(h_ContentId).value(), Data("<rlmi@example.com>"));
    // The CRLF ahead of a boundary belongs to the boundary, so this part ends at "<list/>" and the
    // next one keeps just its inner CRLF.
    EXPECT_EQ(dynamic_cast<OctetContents&>(*parts[0]).octets(), Data("<list/>"));
    EXPECT_EQ(parts[1]->header(h_ContentId).value(), Data("<p1@example.com>"));
    EXPECT_EQ(parts[1]->header(h_ContentTransferEncoding).value(), Data("binary"));
    EXPECT_EQ(dynamic_cast<PlainContents&>(*parts[1]).text(), Data("line one\r\n--not the boundary"));
    EXPECT_EQ(dynamic_cast<PlainContents&>(*parts[2]).text(), Data("no headers: text/plain"));
    EXPECT_EQ(related->getBodyData(), Data(kRelatedBody));  // read only: sent as received

    // Re-encoded and read again, the parts are the same.
    MultipartMixedContents copy(*related);
    copy.parts();  // changed: written from the parts
    // The type has to come from the copy, because it carries the boundary that the body text is
    // divided by.
    const auto again = Contents::createContents(copy.getType(), copy.getBodyData());
    const auto& reread = dynamic_cast<const MultipartMixedContents&>(*again).parts();
    ASSERT_EQ(reread.size(), 3u);
    EXPECT_EQ(reread[1]->header(h_ContentId).value(), Data("<p1@example.com>"));
    EXPECT_EQ(dynamic_cast<PlainContents&>(*reread[1]).text(), Data("line one\r\n--not the boundary"));
  }
}

TEST(MultipartMixedContents, BuildsBodiesWithAFreshBoundaryAndRejectsBodiesWithoutOne) {
  MultipartMixedContents mixed;
  mixed.addPart(std::make_unique<PlainContents>(Data("one")));
  auto sdp = std::make_unique<SdpContents>();
  sdp->session().addTime(0, 0);
  // After the move sdp is null, so its session has to be filled in before this line.
  mixed.addPart(std::move(sdp));
  // A reader learns the boundary from the type alone, so a body built from nothing must have put
  // one there.
  ASSERT_TRUE(mixed.getType().exists(p_boundary));
  const auto reread = Contents::createContents(mixed.getType(), mixed.getBodyData());
  const auto& parts = dynamic_cast<const MultipartMixedContents&>(*reread).parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(dynamic_cast<SdpContents*>(parts[1].get()), nullptr);

  // The boundary is not guessed from the text: "--x" is plain to see, but without the parameter
  // the body is refused. With "other" no delimiter matches, and that is an error too, not an empty
  // list of parts.
  const auto noBoundary = Contents::createContents(Mime("multipart", "mixed"), "--x\r\n\r\nbody\r\n--x--\r\n");
  EXPECT_THROW(dynamic_cast<const MultipartMixedContents&>(*noBoundary).parts(), ParseException);
  Mime wrong("multipart", "mixed");
  wrong.param(p_boundary) = "other";
  const auto wrongBoundary = Contents::createContents(wrong, "--x\r\n\r\nbody\r\n--x--\r\n");
  EXPECT_THROW(dynamic_cast<const MultipartMixedContents&>(*wrongBoundary).parts(), ParseException);
}

TEST(SipFrag, CarriesAStatusLine) {
  const auto body = received(SipFrag::getStaticType(), "SIP/2.0 486 Busy Here\r\n");
  const auto& frag = dynamic_cast<const SipFrag&>(*body);
  EXPECT_EQ(frag.message().header(h_StatusLine).responseCode(), 486);
  const SipMessage kept = frag.message();
  EXPECT_EQ(kept.header(h_StatusLine).reason(), Data("Busy Here"));

  // A fragment may be a bare start line: no blank line and no Content-Length follow it in the
  // output.
  SipFrag made;
  made.message().header(h_StatusLine) = StatusLine(200, "OK");
  EXPECT_EQ(made.getBodyData(), Data("SIP/2.0 200 OK\r\n"));
}

}  // namespace
}  // namespace resip
