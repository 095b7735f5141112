/*
 * Sends and receives MESSAGE requests outside a call and checks what the handler hears and what
 * goes over the wire. One object handles both directions, and the tests run the loop until its
 * fields or the peer show the result. The peers are sipp scenarios where a normal exchange is
 * enough, a bare TCP listener where the raw bytes after a message matter, and a raw client where
 * several messages must share one connection.
 */
#include "resip/dum/pager_message.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "raw_sip_peer.h"
#include "resip/plain_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

// Serves as client and server handler at once, so a single object in the fixture shows both what
// became of a page and what came in.
class Pager : public resip::ClientPagerMessageHandler, public resip::ServerPagerMessageHandler {
 public:
  void onSuccess(resip::ClientPagerMessageHandle, const resip::SipMessage&) override { ++sent; }
  void onFailure(resip::ClientPagerMessageHandle, const resip::SipMessage& status,
                 std::unique_ptr<resip::Contents> contents) override {
    failed = status.header(resip::h_StatusLine).responseCode();
    returned = std::move(contents);
  }
  void onMessageArrived(resip::ServerPagerMessageHandle h, const resip::SipMessage& message) override {
    // Each message overwrites the last, so with several on one connection the text is that of the
    // latest one accepted.
    text = message.getRawBody().str();
    h->send(h->accept(200));
  }
  int sent = 0;
  int failed = 0;
  std::unique_ptr<resip::Contents> returned;
  std::string text;
};

struct PagerMessageTest : ::testing::Test {
  PagerMessageTest() {
    rig.master->addSupportedMethod(resip::MESSAGE);
    rig.master->addSupportedMimeType(resip::MESSAGE, resip::Mime("text", "plain"));
    rig.dum.setClientPagerMessageHandler(&pager);
    rig.dum.setServerPagerMessageHandler(&pager);
    // The MESSAGE method, its body type and both handlers are set before the stack first runs.
    rig.dum.process();
  }
  dumtest::DumRig rig;
  Pager pager;
};

TEST_F(PagerMessageTest, APageIsSentAndAnswered) {
  sipfixture::SippPeer sipp("uas_message.xml");
  auto h = rig.dum.makePagerMessage(resip::NameAddr(resip::Data("<sip:bob@" + sipp.Address() + ";transport=tcp>")),
                                    rig.profile);
  h->page(std::make_unique<resip::PlainContents>("hello over SIP"));
  // A failure also ends the wait, so a refused page shows up in the next check at once and not
  // after ten seconds.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return pager.sent == 1 || pager.failed; }, 10s)) << sipp.Messages();
  EXPECT_EQ(pager.sent, 1);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(PagerMessageTest, APageFromAProfileWithAnOutboundProxyGoesThroughTheProxy) {
  sipfixture::SippPeer proxy("uas_message.xml");
  rig.profile->setOutboundProxy(resip::Uri(resip::Data("sip:" + proxy.Address() + ";transport=tcp")));
  // Names under .invalid never resolve, so the page can reach the peer only by way of the proxy.
  auto h = rig.dum.makePagerMessage(resip::NameAddr(resip::Data("<sip:bob@far.example.invalid;transport=tcp>")),
                                    rig.profile);
  h->page(std::make_unique<resip::PlainContents>("hello over SIP"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return pager.sent == 1 || pager.failed; }, 10s)) << proxy.Messages();
  EXPECT_EQ(pager.sent, 1);
  // The request line must still name the final target. The proxy decides where the bytes go, not
  // whom the message is for.
  EXPECT_NE(proxy.Messages().find("MESSAGE sip:bob@far.example.invalid;transport=tcp SIP/2.0"), std::string::npos)
      << proxy.Messages();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !proxy.Running(); }, 5s));
  EXPECT_TRUE(proxy.Passed()) << proxy.Messages() << proxy.Errors();
}

TEST_F(PagerMessageTest, AnIncomingMessageReachesTheHandlerAndIsAnswered) {
  sipfixture::SippPeer sipp("uac_message.xml", {"127.0.0.1:" + std::to_string(rig.port)});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // The line end belongs to the body as sent and is kept.
  EXPECT_EQ(pager.text, "hi there\r\n");
}

// A bare TCP listener on loopback that keeps what its one connection sends.
class RawListener {
 public:
  RawListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the system picks a free one, and getsockname
    // then reads back which it was.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RawListener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  int Port() const { return port_; }
  // Takes the connection and what has arrived so far, without waiting.
  const std::string& Received() {
    // The listener does not block: until someone connects, accept4 gives -1, peer_ stays negative
    // and the next call tries again. Once taken, the connection is kept for good.
    if (peer_ < 0) peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
    char buffer[4096];
    ssize_t n = 0;
    while (peer_ >= 0 && (n = ::recv(peer_, buffer, sizeof buffer, 0)) > 0) received_.append(buffer, n);
    // All bytes since the start, not just the new ones, so callers can parse from the first
    // message each time.
    return received_;
  }

 private:
  int listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int peer_ = -1;
  int port_ = 0;
  std::string received_;
};

// What follows the first message in `bytes`, or nothing while it is incomplete.
std::string AfterFirstMessage(const std::string& bytes) {
  const auto end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return {};
  const auto length = bytes.find("Content-Length: ");
  // "Content-Length: " is 16 characters long, and stoul stops at the line end after the digits. A
  // header that is missing, or found only past the end of the headers, counts as a body of 0.
  const std::size_t body = length < end ? std::stoul(bytes.substr(length + 16)) : 0;
  // The 4 is the blank line's "\r\n\r\n". With headers ending at 300 and the 14 bytes of "hello
  // over SIP", what follows starts at 318.
  const std::size_t next = end + 4 + body;
  return bytes.size() > next ? bytes.substr(next) : std::string();
}

TEST_F(PagerMessageTest, AKeepAliveTimeChangedAfterStartIsUsedOnTheNextConnection) {
  RawListener peer;
  // sofia started with the profile's 180 s; a CRLF after the page within
  // a few seconds is the new time at work.
  rig.master->setKeepAliveTimeForStream(1);
  rig.dum.process();
  auto h = rig.dum.makePagerMessage(
      resip::NameAddr(resip::Data("<sip:bob@127.0.0.1:" + std::to_string(peer.Port()) + ";transport=tcp>")),
      rig.profile);
  h->page(std::make_unique<resip::PlainContents>("hello over SIP"));
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return AfterFirstMessage(peer.Received()).find("\r\n") != std::string::npos; }, 5s))
      << peer.Received();
  // The CRLF must come directly after the page, with no other bytes between them.
  EXPECT_EQ(AfterFirstMessage(peer.Received()).substr(0, 2), "\r\n") << peer.Received();
}

// A MESSAGE to alice with a plain-text body of `size` bytes.
std::string Page(int n, std::size_t size) {
  const std::string id = std::to_string(n);
  return "MESSAGE sip:alice@127.0.0.1 SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-big" + id + "\r\n"
         "Max-Forwards: 70\r\nFrom: <sip:bob@127.0.0.1>;tag=b" + id + "\r\nTo: <sip:alice@127.0.0.1>\r\n"
         "Call-ID: big-" + id + "@127.0.0.1\r\nCSeq: 1 MESSAGE\r\nContent-Type: text/plain\r\n"
         "Content-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
}

struct SizeCase {
  const char* name;
  std::size_t bodyBytes;
  int status;
  // The connection's next message is still read (and answered 200).
  bool nextAnswered;
};

// Lets gtest print the case by name.
std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }

class MessageSizeTest : public PagerMessageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MessageSizeTest, ABodyOverTheLimitIsRefusedAndTheStackGoesOn) {
  const SizeCase& c = GetParam();
  sipfixture::RawClient peer(rig.port);
  ASSERT_TRUE(peer.Connected());
  // Both messages go out in one piece. The second can be read properly only if the stack finds the
  // exact end of the first, so its 200 shows that a refused body was also consumed.
  peer.Send(Page(1, c.bodyBytes) + Page(2, 5));
  const std::size_t expected = c.nextAnswered ? 2 : 1;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(expected); }, 10s));
  std::vector<int> statuses = {c.status};
  if (c.nextAnswered) statuses.push_back(200);
  EXPECT_EQ(peer.Statuses(), statuses);
  // Where the second message is answered, its five bytes have replaced the first text. Otherwise
  // the text is the first body if that was accepted, or empty if it was refused, as a refused body
  // must not reach the handler.
  EXPECT_EQ(pager.text, c.nextAnswered ? "xxxxx" : std::string(c.status == 200 ? c.bodyBytes : 0, 'x'));

  // A new connection is served as ever.
  sipfixture::RawClient next(rig.port);
  next.Send(Page(3, 3));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return next.Exchange(1); }, 10s));
  EXPECT_EQ(next.Statuses(), std::vector<int>{200});
}

// The limit itself is still accepted: 1u << 20 is 1048576 bytes and gets 200, while 1048577 gets
// 413. At 8388608 bytes the connection's second message goes unanswered as well.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageSizeTest,
    ::testing::Values(SizeCase{"AtTheLimit", 1u << 20, 200, true},
                      SizeCase{"OverTheLimit", (1u << 20) + 1, 413, true},
                      // Refused as its headers arrive: sofia reads no more of that connection.
                      SizeCase{"OverWhatTheStackReadsWhole", 8u << 20, 413, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
