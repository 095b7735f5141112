// Bytes from a peer that the stack cannot read as SIP, requests that are
// valid SIP however unusual, and requests the stack refuses, sent raw over
// TCP.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "inert_invite_handler.h"
#include "options_answerer.h"
#include "raw_sip_peer.h"
#include "resip/dum/invite_session.h"
#include "resip/sip_message.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

// A request to alice with no body; `id` tells it apart.
std::string RawRequest(const std::string& method, const std::string& id) {
  // The id goes into the branch, the From tag and the Call-ID, so two requests sent on one
  // connection are separate transactions even though both have CSeq 1. The answers come back over
  // the connection itself, not to the port named in Via.
  return method + " sip:alice@127.0.0.1 SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + id + "\r\n"
         "Max-Forwards: 70\r\nFrom: <sip:bob@127.0.0.1>;tag=" + id + "\r\nTo: <sip:alice@127.0.0.1>\r\n"
         "Call-ID: " + id + "@127.0.0.1\r\nCSeq: 1 " + method + "\r\nContent-Length: 0\r\n\r\n";
}

// The headers of a request or response after its start line.
const char kRawHeaders[] =
    "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-bad\r\nMax-Forwards: 70\r\n"
    "From: <sip:bob@127.0.0.1>;tag=bad\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: bad@127.0.0.1\r\n"
    "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";

// Gives the tests a rig with a fixed set of methods and a handler that answers OPTIONS. Most tests
// use an OPTIONS as a probe: a 200 to it shows that the stack still reads the connection.
struct WireInputTest : ::testing::Test {
  WireInputTest() {
    // Cleared first so that the set is exactly the one below, because tests compare the Allow
    // header as a whole string, order included. REGISTER is added here yet must not appear in that
    // header.
    rig.master->clearSupportedMethods();
    // REGISTER first, as in the program's profile.
    for (resip::MethodTypes m :
         {resip::REGISTER, resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::OPTIONS}) {
      rig.master->addSupportedMethod(m);
    }
    rig.dum.addOutOfDialogHandler(resip::OPTIONS, &answerer);
    rig.dum.process();
  }
  dumtest::DumRig rig;
  dumtest::OptionsAnswerer answerer;
};

// One piece of input, sent ahead of a valid OPTIONS on the same connection, with what has to come
// of it.
struct StreamCase {
  const char* name;
  std::string bytes;
  // The stack cannot find where the next message begins.
  bool unreadable;
  // What the peer is answered, the OPTIONS that follows included.
  std::vector<int> statuses;
};

// Lets gtest print the case by its name instead of dumping the bytes of the object.
std::ostream& operator<<(std::ostream& out, const StreamCase& c) { return out << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from WireInputTest.
class StreamInputTest : public WireInputTest, public ::testing::WithParamInterface<StreamCase> {};

// Sends the case's bytes and a valid OPTIONS, and expects either a closed connection or one that
// goes on serving. Either way a fresh connection to the same port must be served afterwards, so
// the damage stays with the one peer.
TEST_P(StreamInputTest, AConnectionThatCannotBeReadOnIsClosedAndTheNextOneServed) {
  const StreamCase& c = GetParam();
  sipfixture::RawClient peer(rig.port);
  ASSERT_TRUE(peer.Connected());
  // Both go out in one call, so the stack has to find the start of the OPTIONS by itself. If it
  // cannot, the OPTIONS must stay unanswered.
  peer.Send(c.bytes + RawRequest("OPTIONS", "after"));
  if (c.unreadable) {
    // The close is noticed only by pumping the peer, so each turn of the loop does that first.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] {
      peer.Pump();
      return peer.Closed();
    }, 5s)) << peer.Received();
  } else {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(c.statuses.size()); }, 5s)) << peer.Received();
    // Waits a little longer once the expected answers are in, so that a late close or a surplus
    // answer would still be seen.
    testsupport::RunLoopFor(200ms);
    peer.Pump();
    EXPECT_FALSE(peer.Closed());
  }
  // Compares the full list, so an answer too many fails as well as one missing. For an unreadable
  // case this also shows that the OPTIONS after it was not served.
  EXPECT_EQ(peer.Statuses(), c.statuses) << peer.Received();

  sipfixture::RawClient next(rig.port);
  next.Send(RawRequest("OPTIONS", "next"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return next.Exchange(1); }, 10s));
  EXPECT_EQ(next.Statuses(), std::vector<int>{200}) << next.Received();
}

// A 200 to an OPTIONS nobody sent, with `length` (a Content-Length line or
// none) as its last header.
std::string RawResponse(const std::string& length) {
  // The length argument is a whole line with its own line end, or nothing. The last CRLF is the
  // blank line that ends the headers, so an empty argument yields a complete response that does
  // not say how long its body is.
  return "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-none\r\n"
         "From: <sip:alice@127.0.0.1>;tag=a\r\nTo: <sip:bob@127.0.0.1>;tag=b\r\nCall-ID: none@127.0.0.1\r\n"
         "CSeq: 1 OPTIONS\r\n" + length + "\r\n";
}

std::string WithBadContentLength() {
  std::string request = RawRequest("OPTIONS", "bad");
  // "Content-Length: 0" is 17 characters long, so just the header and its value are replaced and
  // the line ends after it remain.
  return request.replace(request.find("Content-Length: 0"), 17, "Content-Length: x");
}

// `request` with `from` in place of its From header's value.
std::string WithFrom(std::string request, const std::string& from) {
  const std::string was = "From: <sip:bob@127.0.0.1>";
  return request.replace(request.find(was), was.size(), "From: " + from);
}

// `request` sent to `uri` instead.
std::string ToUri(std::string request, const std::string& uri) {
  // The version is part of the searched text so that just the request line matches; the To header
  // holds the same URI and must stay as it is.
  const std::string was = "sip:alice@127.0.0.1 SIP/2.0";
  return request.replace(request.find(was), was.size(), uri + " SIP/2.0");
}

// A NUL, which a string literal would end at.
const std::string kNul(1, '\0');

// The statuses follow from the flag. A readable case ends with the 200 of the OPTIONS sent after
// it, preceded by the answer to its own request if it has one: a response nobody asked for gives
// {200}, an OPTIONS gives {200, 200} and the unknown method FOO gives {501, 200}. An unreadable
// case has no answer, or the single 400 sent before the close.
INSTANTIATE_TEST_SUITE_P(
    Peers, StreamInputTest,
    ::testing::Values(
        StreamCase{"NotSip", "\x01\x02 hello there\r\n\r\n", true, {}},
        StreamCase{"RequestLineWithoutVersion", std::string("OPTIONS sip:alice@127.0.0.1\r\n") + kRawHeaders, true, {}},
        StreamCase{"SpaceEndingTheRequestUri", std::string("OPTIONS sip:alice@127.0.0.1 \r\n") + kRawHeaders, true, {}},
        StreamCase{"SpaceInTheRequestUri", std::string("OPTIONS sip:alice@127.0.0.1 x SIP/2.0\r\n") + kRawHeaders, true, {}},
        StreamCase{"MethodThatIsNoToken", std::string("FOO@BAR sip:alice@127.0.0.1 SIP/2.0\r\n") + kRawHeaders, true, {}},
        StreamCase{"StatusCodeBeyondAnyNumber", std::string("SIP/2.0 20000000000 OK\r\n") + kRawHeaders, true, {}},
        StreamCase{"ResponseWithAnUnreadableContentLength", RawResponse("Content-Length: x\r\n"), true, {}},
        StreamCase{"ResponseWithoutContentLength", RawResponse(""), true, {}},
        StreamCase{"ResponseOverWhatTheStackReadsWhole", RawResponse("Content-Length: 9000000\r\n"), true, {}},
        // sofia answers 400 and closes the connection itself.
        StreamCase{"BadContentLength", WithBadContentLength(), true, {400}},
        // Framed, though wrong or unusual: dropped or answered, and the
        // connection goes on.
        StreamCase{"ResponseToNoRequest", RawResponse("Content-Length: 0\r\n"), false, {200}},
        StreamCase{"StatusCodeOver699", std::string("SIP/2.0 700 Odd\r\n") + kRawHeaders, false, {200}},
        StreamCase{"StatusCodeUnder100", std::string("SIP/2.0 99 Odd\r\n") + kRawHeaders, false, {200}},
        StreamCase{"TwoSpacesAfterTheRequestUri", std::string("OPTIONS sip:alice@127.0.0.1  SIP/2.0\r\n") + kRawHeaders,
                   false, {200, 200}},
        // RFC 3261 7.5: line ends before a start line are ignored (a peer's
        // keep-alives between its messages among them).
        StreamCase{"CrlfBetweenTwoRequests", RawRequest("OPTIONS", "first") + "\r\n", false, {200, 200}},
        StreamCase{"LfBetweenTwoRequests", RawRequest("OPTIONS", "first") + "\n", false, {200, 200}},
        StreamCase{"KeepAliveBetweenTwoRequests", RawRequest("OPTIONS", "first") + "\r\n\r\n", false, {200, 200}},
        StreamCase{"ThreeCrlfsBetweenTwoRequests", RawRequest("OPTIONS", "first") + "\r\n\r\n\r\n", false,
                   {200, 200}},
        StreamCase{"CrlfBeforeTheFirstRequest", "\r\n", false, {200}},
        StreamCase{"ThreeCrlfsBeforeTheFirstRequest", "\r\n\r\n\r\n", false, {200}},
        StreamCase{"LfBeforeTheFirstRequest", "\n", false, {200}},
        // A quoted pair may hold a NUL; it is read as a blank and the
        // request served. A bare NUL makes the message unreadable.
        StreamCase{"EscapedNulInTheDisplayNameOfAnUnknownMethod",
                   WithFrom(RawRequest("FOO", "nul"), "\"bob\\" + kNul + "\" <sip:bob@127.0.0.1>"), false,
                   {501, 200}},
        StreamCase{"EscapedNulsInTheDisplayNameOfOptions",
                   WithFrom(RawRequest("OPTIONS", "nul"), "\"\\" + kNul + "b\\" + kNul + "\" <sip:bob@127.0.0.1>"), false,
                   {200, 200}},
        StreamCase{"BareNulInAHeader", WithFrom(RawRequest("FOO", "nul"), "<sip:bob@127.0.0.1>;x=n" + kNul + "ul"), true,
                   {}},
        StreamCase{"NulInAQuotedStringWithoutEscape",
                   WithFrom(RawRequest("OPTIONS", "nul"), "\"bob" + kNul + "\" <sip:bob@127.0.0.1>"), true, {}},
        // Only over TLS: sofia answers 400 and closes the connection.
        StreamCase{"RequestForATlsContactOverTcp", ToUri(RawRequest("OPTIONS", "tls"), "sip:alice@127.0.0.1;transport=tls"),
                   true, {400}},
        StreamCase{"RequestForASipsUriOverTcp", ToUri(RawRequest("OPTIONS", "tls"), "sips:alice@127.0.0.1"), true, {400}},
        StreamCase{"RequestForATcpContactOverTcp", ToUri(RawRequest("OPTIONS", "tcp"), "sip:alice@127.0.0.1;transport=tcp"),
                   false, {200, 200}},
        StreamCase{"CrlfBeforeAResponse", "\r\n" + RawResponse("Content-Length: 0\r\n"), false, {200}},
        StreamCase{"SpaceAfterTheVersion", std::string("OPTIONS sip:alice@127.0.0.1 SIP/2.0 \r\n") + kRawHeaders, false,
                   {200, 200}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Builds its own rig because the fixture's uses the default address family. The check on
// unreadable input has to hold for connections over IPv6 as well.
TEST(StreamInputOverIpv6Test, AConnectionThatCannotBeReadOnIsClosed) {
  dumtest::DumRig rig(dumtest::DumRig::V6);
  dumtest::OptionsAnswerer answerer;
  rig.dum.addOutOfDialogHandler(resip::OPTIONS, &answerer);
  rig.dum.process();
  sipfixture::RawClient peer(rig.port, true);
  ASSERT_TRUE(peer.Connected());
  // The status code is a 2 and two letters O, so it is not a number, although the Content-Length
  // after it is valid.
  peer.Send("SIP/2.0 2OO OK\r\nContent-Length: 0\r\n\r\n" + RawRequest("OPTIONS", "after"));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    peer.Pump();
    return peer.Closed();
  }, 5s)) << peer.Received();
  // Neither the broken response nor the OPTIONS behind it may draw an answer.
  EXPECT_TRUE(peer.Statuses().empty()) << peer.Received();
}

// The parameter is a method name that is legal in SIP but unknown to the stack.
class TokenMethodTest : public WireInputTest, public ::testing::WithParamInterface<const char*> {};

// An unknown method is no reason to drop the connection: the request is well framed, so it gets a
// 501 and the OPTIONS behind it a 200, in that order.
TEST_P(TokenMethodTest, IsAnswered501WithAllowAndTheConnectionGoesOn) {
  sipfixture::RawClient peer(rig.port);
  peer.Send(RawRequest(GetParam(), "odd") + RawRequest("OPTIONS", "after"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(2); }, 5s)) << peer.Received();
  EXPECT_EQ(peer.Statuses(), (std::vector<int>{501, 200})) << peer.Received();
  const std::vector<std::string> messages = peer.Messages();
  // front() on an empty vector is undefined, so this has to stop the test first. The first message
  // is the 501, as the order of the statuses was checked above.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(sipfixture::RawClient::Header(messages.front(), "Allow"), "INVITE, ACK, BYE, CANCEL, OPTIONS");
}

// Between them the names use each of the ten punctuation characters that a SIP token allows, and
// the last one starts with a digit. gtest numbers the cases, since such characters are not
// permitted in test names.
INSTANTIATE_TEST_SUITE_P(Methods, TokenMethodTest,
                         ::testing::Values("X-FOO", "FOO.BAR", "FOO!", "FOO%", "FOO*", "FOO_", "FOO+", "FOO`", "FOO'",
                                           "FOO~", "1+1"));

// Turns every call away (486) and counts those it was told of.
class CallRefuser : public sipfixture::InertInviteHandler {
 public:
  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType, const resip::SipMessage&) override {
    ++calls;
    // The stack's own refusals in these tests are 405 and 406, so a 486 can be told apart as the
    // application's answer.
    h->reject(486);
  }
  int calls = 0;
};

// An INVITE with an audio offer and the given Accept line (none when empty).
std::string RawInvite(const std::string& accept) {
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
  // An empty argument leaves the Accept line out, while "Accept:" sends the header with no value.
  // The cases below treat these differently: the first reaches the application, the second is
  // refused with 406. The Content-Length is computed from the offer, so the framing stays right if
  // the SDP is edited.
  return "INVITE sip:alice@127.0.0.1 SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-inv\r\nMax-Forwards: 70\r\n"
         "From: <sip:bob@127.0.0.1>;tag=inv\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: inv@127.0.0.1\r\n"
         "CSeq: 1 INVITE\r\nContact: <sip:bob@127.0.0.1:5999;transport=tcp>\r\n" +
         (accept.empty() ? std::string() : accept + "\r\n") +
         "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// A request sent alone on its connection, and the one final status it has to get.
struct RefusalCase {
  const char* name;
  std::string request;
  int status;
  // The application hears of it (and turns the call away).
  bool reachesApplication;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class RefusalTest : public WireInputTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // The base constructor has already built the rig and run its first processing. The invite
  // handler is added here because only these tests send calls.
  RefusalTest() { rig.dum.setInviteSessionHandler(&calls); }
  CallRefuser calls;
};

// Checks both who answers and what: the status seen by the peer, and whether the handler was
// called. A refusal by the stack must leave the handler's count at 0.
TEST_P(RefusalTest, IsAnsweredBeforeTheApplicationWhenTheStackCannotServeIt) {
  const RefusalCase& c = GetParam();
  sipfixture::RawClient peer(rig.port);
  peer.Send(c.request);
  // A provisional answer such as 100 may come first, so the wait goes on until a status of 200 or
  // more. A close ends it too, which leaves the comparison below to fail with the received bytes
  // shown.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    peer.Pump();
    const std::vector<int> statuses = peer.Statuses();
    return peer.Closed() || std::any_of(statuses.begin(), statuses.end(), [](int s) { return s >= 200; });
  }, 5s)) << peer.Received();
  // Provisional answers are left out, as their presence does not matter here. Exactly one final
  // answer is expected.
  std::vector<int> finals;
  for (int s : peer.Statuses()) {
    if (s >= 200) finals.push_back(s);
  }
  EXPECT_EQ(finals, std::vector<int>{c.status}) << peer.Received();
  EXPECT_EQ(calls.calls, c.reachesApplication ? 1 : 0);
  // A 405 must say what is allowed; whatever names methods names these.
  for (const std::string& m : peer.Messages()) {
    const std::string allow = sipfixture::RawClient::Header(m, "Allow");
    // "SIP/2.0 405 " is 12 characters long. A 405 is checked even without an Allow header, and
    // then fails; a 486 or 406 is checked only if it carries one.
    if (!allow.empty() || m.compare(0, 12, "SIP/2.0 405 ") == 0) {
      EXPECT_EQ(allow, "INVITE, ACK, BYE, CANCEL, OPTIONS") << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalTest,
    ::testing::Values(
        // A user agent takes no REGISTER, whatever its profile says.
        RefusalCase{"Register", RawRequest("REGISTER", "reg"), 405, false},
        RefusalCase{"MethodOutsideTheProfile", RawRequest("SUBSCRIBE", "sub"), 405, false},
        RefusalCase{"InviteAcceptingTextOnly", RawInvite("Accept: text/plain"), 406, false},
        RefusalCase{"InviteAcceptingSdpAtQualityZero", RawInvite("Accept: application/sdp;q=0, text/plain"), 406, false},
        RefusalCase{"InviteAcceptingMultipartOnly", RawInvite("Accept: multipart/mixed"), 406, false},
        RefusalCase{"InviteAcceptingNoBody", RawInvite("Accept:"), 406, false},
        RefusalCase{"InviteWithoutAccept", RawInvite(""), 486, true},
        RefusalCase{"InviteAcceptingSdp", RawInvite("Accept: text/plain, APPLICATION/SDP;level=1"), 486, true},
        RefusalCase{"InviteAcceptingAnyApplicationType", RawInvite("Accept: application/*;q=0.5"), 486, true},
        RefusalCase{"InviteAcceptingAnything", RawInvite("Accept: */*"), 486, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A plain OPTIONS has to list the same methods as the 405 and 501 answers do, so a peer gets one
// consistent set however it learns of it.
TEST_F(WireInputTest, OptionsAreAnsweredWithTheMethodsTheStackTakes) {
  sipfixture::RawClient peer(rig.port);
  peer.Send(RawRequest("OPTIONS", "allow"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(1); }, 5s)) << peer.Received();
  // Stops the test on any other result, so that front() below has a message to read.
  ASSERT_EQ(peer.Statuses(), std::vector<int>{200}) << peer.Received();
  EXPECT_EQ(sipfixture::RawClient::Header(peer.Messages().front(), "Allow"), "INVITE, ACK, BYE, CANCEL, OPTIONS");
}

}  // namespace
