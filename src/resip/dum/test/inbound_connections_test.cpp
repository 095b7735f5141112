// Connections peers open to the stack: how long one may stay without
// framing a message, and what a flood of them leaves the program.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <ostream>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/dum_internal.h"
#include "options_answerer.h"
#include "raw_sip_peer.h"
#include "resip/stack/sofia_agent.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using resip::sofia::InboundConnections;

// The stack's timers from a clock moved by hand.
void On(resip::SipStack& stack, testsupport::ManualTimerSource& timers) {
  stack.setTimerSource(
      [&timers](unsigned delayMs, std::function<void()> action) -> std::shared_ptr<void> {
        return std::shared_ptr<mdl::IOneShotTimer>(timers.StartOneShot(delayMs, action));
      },
      [&timers] { return timers.Now(); });
}

// The steps the tests move the clock in.
constexpr unsigned kStepMs = 1000;

std::string RawOptions(const std::string& id, const std::string& contentLength = "0") {
  return "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + id + "\r\n"
         "Max-Forwards: 70\r\nFrom: <sip:bob@127.0.0.1>;tag=" + id + "\r\nTo: <sip:alice@127.0.0.1>\r\n"
         "Call-ID: " + id + "@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nContent-Length: " + contentLength + "\r\n\r\n";
}

// Takes every NOTIFY and counts what the layer tells of the subscription.
class Subscriber : public resip::ClientSubscriptionHandler {
 public:
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    h->acceptUpdate(200);
  }
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    h->acceptUpdate(200);
  }
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    h->acceptUpdate(200);
  }
  int onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage&) override { return -1; }
  void onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage*) override { ++ended; }
  void onNewSubscription(resip::ClientSubscriptionHandle, const resip::SipMessage&) override { ++started; }
  void onFlowTerminated(resip::ClientSubscriptionHandle) override { ++flowsEnded; }
  int started = 0;
  int ended = 0;
  int flowsEnded = 0;
};

struct InboundTest : ::testing::Test {
  InboundTest() {
    On(rig.stack, timers);
    rig.dum.addOutOfDialogHandler(resip::OPTIONS, &answerer);
    rig.master->addSupportedMethod(resip::NOTIFY);
    rig.dum.addClientSubscriptionHandler("presence", &subscriber);
    rig.dum.process();
  }
  InboundConnections& inbound() { return rig.stack.agent().inbound(); }
  unsigned BoundMs() { return inbound().limits().silenceMs; }
  // Waits until `n` connections are open and the watch waits for the first
  // bound (sofia accepts them on its own thread).
  bool Accepted(unsigned n) {
    return testsupport::RunLoopUntil([&] { return inbound().count() == n && inbound().armedFor().has_value(); }, 5s);
  }
  // The clock moved by `ms` in the watch's steps, with the loop run between
  // them so that sofia sees what a step closed.
  void Advance(unsigned ms) {
    for (unsigned done = 0; done < ms; done += kStepMs) timers.Advance(kStepMs);
  }

  testsupport::ManualTimerSource timers;
  // Before the rig: the manager may still call it as it goes.
  Subscriber subscriber;
  dumtest::DumRig rig;
  dumtest::OptionsAnswerer answerer;
};

struct SilenceCase {
  const char* name;
  // Sent once the connection is up.
  std::string bytes;
  // Sent again at every step of the clock (a peer that keeps the
  // connection busy without ever ending a message).
  std::string drip;
  // Answers the peer gets before the bound.
  std::vector<int> statuses;
};

std::ostream& operator<<(std::ostream& out, const SilenceCase& c) { return out << c.name; }

class SilenceTest : public InboundTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceTest, AConnectionWithoutAMessageForTheBoundIsClosed) {
  const SilenceCase& c = GetParam();
  sipfixture::RawClient peer(rig.port);
  ASSERT_TRUE(peer.Connected());
  ASSERT_TRUE(Accepted(1));
  peer.Send(c.bytes);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(c.statuses.size()); }, 5s)) << peer.Received();
  testsupport::RunLoopFor(100ms);

  // Up to the bound the peer may take its time.
  for (unsigned done = 0; done + kStepMs < BoundMs(); done += kStepMs) {
    peer.Send(c.drip);
    peer.Pump();
    timers.Advance(kStepMs);
  }
  testsupport::RunLoopFor(100ms);
  peer.Pump();
  ASSERT_FALSE(peer.Closed()) << peer.Received();
  EXPECT_EQ(peer.Statuses(), c.statuses) << peer.Received();

  timers.Advance(kStepMs);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    peer.Pump();
    return peer.Closed();
  }, 5s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return inbound().count() == 0; }, 5s));

  // The port still takes connections and answers them.
  sipfixture::RawClient next(rig.port);
  next.Send(RawOptions("next"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return next.Exchange(1); }, 5s));
  EXPECT_EQ(next.Statuses(), std::vector<int>{200}) << next.Received();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SilenceTest,
    ::testing::Values(
        SilenceCase{"Silent", "", "", {}},
        SilenceCase{"HeaderSectionNeverEnded", "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5999\r\n",
                    "", {}},
        SilenceCase{"HeaderLinesWithoutEnd", "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\n", "X-More: still coming\r\n", {}},
        SilenceCase{"BodyThatNeverComes", RawOptions("short", "10") + "abc", "", {}},
        SilenceCase{"BodyByDrops", RawOptions("drops", "1000") + "abc", "d", {}},
        SilenceCase{"KeepAlivesOnly", "\r\n\r\n", "\r\n\r\n", {}},
        SilenceCase{"NothingAfterAMessage", RawOptions("one"), "", {200}},
        SilenceCase{"KeepAlivesAfterAMessage", RawOptions("one"), "\r\n\r\n", {200}}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

TEST_F(InboundTest, EachMessageStartsTheBoundAgain) {
  sipfixture::RawClient peer(rig.port);
  ASSERT_TRUE(Accepted(1));
  for (int i = 1; i <= 3; ++i) {
    Advance(BoundMs() - kStepMs);
    peer.Send(RawOptions("again" + std::to_string(i)));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(i); }, 5s)) << peer.Received();
    ASSERT_FALSE(peer.Closed()) << i;
  }
  EXPECT_EQ(peer.Statuses(), (std::vector<int>{200, 200, 200}));
}

// However a connection ends, the watch waits for one timer while any is
// open, for the bound that runs out first, and for none once none is: an
// idle program is not woken for them.
struct EndCase {
  const char* name;
  // Whether the peers close their connections themselves (or stay silent
  // until their bound).
  bool peersLeave;
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

class IdleWatchTest : public InboundTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(IdleWatchTest, TheWatchWaitsForNoTimerWhileNoConnectionIsOpen) {
  constexpr unsigned kLaterMs = 10000;
  EXPECT_EQ(timers.Pending(), 0u);
  auto first = std::make_unique<sipfixture::RawClient>(rig.port);
  ASSERT_TRUE(Accepted(1));
  EXPECT_EQ(timers.Pending(), 1u);
  EXPECT_EQ(timers.NextDueIn(), BoundMs());

  timers.Advance(kLaterMs);
  auto second = std::make_unique<sipfixture::RawClient>(rig.port);
  ASSERT_TRUE(Accepted(2));
  EXPECT_EQ(timers.Pending(), 1u);
  EXPECT_EQ(timers.NextDueIn(), BoundMs() - kLaterMs);

  if (GetParam().peersLeave) {
    first.reset();
    second.reset();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return inbound().count() == 0; }, 5s));
    timers.Advance(BoundMs() - kLaterMs);
  } else {
    timers.Advance(BoundMs() - kLaterMs);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return inbound().count() == 1; }, 5s));
    EXPECT_EQ(timers.NextDueIn(), kLaterMs);
    timers.Advance(kLaterMs);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return inbound().count() == 0; }, 5s));
  }
  EXPECT_EQ(timers.Pending(), 0u) << *timers.NextDueIn();
  EXPECT_FALSE(inbound().armedFor().has_value());
}

INSTANTIATE_TEST_SUITE_P(Ends, IdleWatchTest,
                         ::testing::Values(EndCase{"PeersLeave", true}, EndCase{"SilentUntilTheBound", false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A notifier of the test's own: it takes the stack's connection for the
// SUBSCRIBE and answers it, then sends its NOTIFYs over a connection of its
// own to the stack's port, as kamailio does.
struct Notifier {
  Notifier() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 4) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~Notifier() { close(listener); }
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Takes the SUBSCRIBE once it is in and answers it; false until then.
  bool Answer() {
    if (!stack) {
      const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return false;
      stack = sipfixture::RawClient::Adopt(fd);
    }
    stack->Pump();
    const std::vector<std::string> messages = stack->Messages();
    if (messages.empty()) return false;
    subscribe = messages.front();
    using sipfixture::RawClient;
    std::string vias;
    for (const std::string& via : RawClient::Headers(subscribe, "Via")) vias += "Via: " + via + "\r\n";
    stack->Send("SIP/2.0 200 OK\r\n" + vias + "From: " + RawClient::Header(subscribe, "From") +
                "\r\nTo: " + RawClient::Header(subscribe, "To") + ";tag=notifier\r\nCall-ID: " +
                RawClient::Header(subscribe, "Call-ID") + "\r\nCSeq: " + RawClient::Header(subscribe, "CSeq") +
                "\r\nExpires: 3600\r\nContact: <sip:bob@127.0.0.1:" + std::to_string(port) +
                ";transport=tcp>\r\nContent-Length: 0\r\n\r\n");
    stack->Pump();
    return true;
  }

  // A NOTIFY of the dialog of the SUBSCRIBE answered, or of another one.
  std::string Notify(bool ofTheDialog) const {
    using sipfixture::RawClient;
    const std::string contact = RawClient::Header(subscribe, "Contact");
    const std::string target = contact.substr(contact.find('<') + 1, contact.find('>') - contact.find('<') - 1);
    const std::string callId = ofTheDialog ? RawClient::Header(subscribe, "Call-ID") : "forged@127.0.0.1";
    ++sent;
    return "NOTIFY " + target + " SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:" + std::to_string(port) +
           ";branch=z9hG4bK-notify-" + std::to_string(sent) + "\r\nMax-Forwards: 70\r\nFrom: " +
           RawClient::Header(subscribe, "To") + ";tag=notifier\r\nTo: " + RawClient::Header(subscribe, "From") +
           "\r\nCall-ID: " + callId + "\r\nCSeq: " + std::to_string(sent) +
           " NOTIFY\r\nContact: <sip:bob@127.0.0.1:" + std::to_string(port) +
           ";transport=tcp>\r\nEvent: presence\r\nSubscription-State: active;expires=3600\r\n"
           "Content-Length: 0\r\n\r\n";
  }

  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int port = 0;
  std::unique_ptr<sipfixture::RawClient> stack;
  std::string subscribe;
  mutable int sent = 0;
};

struct NotifierCase {
  const char* name;
  // Whether the NOTIFY belongs to the subscription (or is one of no dialog
  // the stack knows, which anyone can send).
  bool ofTheDialog;
  int status;
  // How long the notifier then says nothing.
  unsigned quietMs;
  // Whether the connection is still open after that.
  bool open;
};

std::ostream& operator<<(std::ostream& out, const NotifierCase& c) { return out << c.name; }

class NotifierConnectionTest : public InboundTest, public ::testing::WithParamInterface<NotifierCase> {};

TEST_P(NotifierConnectionTest, ANotifiersOwnConnectionLastsAsLongAsItsSubscriptionNeedsIt) {
  const NotifierCase& c = GetParam();
  Notifier notifier;
  ASSERT_NE(notifier.port, 0);
  rig.dum.send(rig.dum.makeSubscription(
      resip::NameAddr(resip::Data("<sip:bob@127.0.0.1:" + std::to_string(notifier.port) + ";transport=tcp>")),
      rig.profile, "presence"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notifier.Answer(); }, 5s));

  sipfixture::RawClient peer(rig.port);
  // The first NOTIFY of the dialog makes the subscription; the one of the
  // case follows it over the same connection.
  peer.Send(notifier.Notify(true));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(1); }, 5s)) << peer.Received();
  // The answer can be on its way before the subscriber has heard of the
  // subscription.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return subscriber.started == 1; }, 5s)) << subscriber.started;
  peer.Send(notifier.Notify(c.ofTheDialog));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(2); }, 5s)) << peer.Received();
  EXPECT_EQ(peer.Statuses(), (std::vector<int>{200, c.status})) << peer.Received();

  Advance(c.quietMs);
  // A close here is sent at once: the peer sees it at its next read.
  if (c.open) {
    peer.Pump();
  } else {
    testsupport::RunLoopUntil([&] {
      peer.Pump();
      return peer.Closed();
    }, 5s);
  }
  EXPECT_EQ(peer.Closed(), !c.open) << peer.Received();
  // The layer's look at the connections, at once: the
  // subscription goes on whoever closed its notifier's connection.
  rig.dum.manager().checkFlows();
  EXPECT_EQ(subscriber.flowsEnded, 0);
  EXPECT_EQ(subscriber.ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Notifiers, NotifierConnectionTest,
    ::testing::Values(
        NotifierCase{"TenQuietMinutes", true, 200, 10 * 60 * 1000, true},
        NotifierCase{"PastTheBoundOfAHeldConnection", true, 200,
                     InboundConnections::kDefaults.heldSilenceMs + kStepMs, false},
        // A NOTIFY of the subscription holds the connection, not one of no
        // dialog after it: the first one still does.
        NotifierCase{"AForgedNotifyAfterward", false, 481, 10 * 60 * 1000, true}),
    [](const ::testing::TestParamInfo<NotifierCase>& info) { return std::string(info.param.name); });

// A connection that only ever carried NOTIFYs of no known dialog holds
// nothing: it is closed at the bound of any other.
TEST_F(InboundTest, NotifiesOfNoKnownDialogHoldNoConnection) {
  Notifier notifier;
  notifier.subscribe = "SUBSCRIBE sip:bob@127.0.0.1 SIP/2.0\r\nFrom: <sip:alice@127.0.0.1>;tag=a\r\n"
                       "To: <sip:bob@127.0.0.1>\r\nCall-ID: none@127.0.0.1\r\nCSeq: 1 SUBSCRIBE\r\n"
                       "Contact: <sip:alice@127.0.0.1:" + std::to_string(rig.port) + ";transport=tcp>\r\n\r\n";
  sipfixture::RawClient peer(rig.port);
  ASSERT_TRUE(Accepted(1));
  peer.Send(notifier.Notify(false));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(1); }, 5s)) << peer.Received();
  EXPECT_EQ(peer.Statuses(), std::vector<int>{481}) << peer.Received();
  Advance(BoundMs());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    peer.Pump();
    return peer.Closed();
  }, 5s));
}

// The program's timers for the watch: one run, none once the handle is gone.
TEST(InboundTimerTest, AGlibTimerRunsOnceAndNotAfterItsHandleIsDropped) {
  int ran = 0, dropped = 0;
  std::shared_ptr<void> kept = InboundConnections::StartGlibTimer(1, [&] { ++ran; });
  InboundConnections::StartGlibTimer(1, [&] { ++dropped; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ran > 0; }, 5s));
  testsupport::RunLoopFor(20ms);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 0);
}

// Opens connections to the stack from addresses of the loopback network and
// sends nothing; tells on descriptor 3 how many of them are open, each time
// that changes ("open <n> of <all>").
constexpr char kFlooder[] = R"(
import errno, os, resource, select, socket, sys, time
port, first, hosts, each, crowd = (int(a) for a in sys.argv[1:6])
out = os.fdopen(3, 'w', buffering=1)
socks = []
def connect(source):
    s = socket.socket()
    s.setblocking(False)
    s.bind((source, 0))
    try:
        s.connect(('127.0.0.1', port))
    except BlockingIOError:
        pass
    socks.append(s)
# In steps the stack's accept queue (64) can take: a connection beyond it
# would look open here and never reach the stack.
sources = ['127.0.0.%d' % (first + h) for h in range(hosts) for i in range(each)] + ['127.0.1.1'] * crowd
for n, source in enumerate(sources):
    connect(source)
    if n % 16 == 15:
        time.sleep(0.01)
byfd = {s.fileno(): s for s in socks}
index = {s.fileno(): i for i, s in enumerate(socks)}
closed = set()
last = None
deadline = time.time() + 600
while time.time() < deadline:
    p = select.poll()
    for i, s in enumerate(socks):
        if i not in closed:
            p.register(s, select.POLLIN | select.POLLERR | select.POLLHUP)
    for fd, ev in p.poll(100):
        s = byfd[fd]
        try:
            if ev & select.POLLIN and s.recv(1, socket.MSG_PEEK):
                continue
        except OSError as e:
            if e.errno in (errno.EAGAIN, errno.ENOTCONN):
                continue
        closed.add(index[fd])
    state = 'open %d of %d' % (len(socks) - len(closed), len(socks))
    if state != last:
        out.write(state + '\n')
        out.flush()
        last = state
)";

// One flooding program: `hosts` addresses from 127.0.0.<first> on, `each`
// connections from each, and `crowd` more from 127.0.1.1.
struct Flooder {
  Flooder(int port, int first, int hosts, int each, int crowd)
      : process({"python3", "-c", kFlooder, std::to_string(port), std::to_string(first), std::to_string(hosts),
                 std::to_string(each), std::to_string(crowd)}) {}
  // Takes what it told; false when it told nothing yet.
  bool Read() {
    // (ReadLine waits whole milliseconds: 1 ms would be none.)
    while (auto line = process.ReadLine(5ms)) open = std::atoi(line->c_str() + 5);
    return open >= 0;
  }
  testsupport::SpawnedProcess process;
  // How many of its connections are open, as it last told.
  int open = -1;
};

// Floods from two programs, each within the descriptors the lowered limit
// leaves it.
struct Flood {
  explicit Flood(int port) : a(port, 2, 50, 10, 50), b(port, 52, 50, 10, 50) {}
  // Waits (running the loop) until the connections open satisfy `done`.
  bool WaitFor(const std::function<bool(int)>& done, std::chrono::milliseconds timeout) {
    return testsupport::RunLoopUntil([&] {
      const bool told = a.Read() & b.Read();
      return told && done(open());
    }, timeout);
  }
  int open() const { return a.open + b.open; }
  Flooder a, b;
};

int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  return n;
}

// The flood comes as a program under the usual limit of 1 024 descriptors
// would see it: every connection is accepted at once, and the program has
// to keep descriptors for its own work and still answer. (Without the right
// to raise a hard limit again, the process keeps the lowered one.)
struct LowLimit {
  LowLimit() {
    getrlimit(RLIMIT_NOFILE, &saved);
    const rlimit low{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &low);
  }
  ~LowLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
  rlimit saved{};
};

TEST(InboundFloodTest, IdleConnectionsLeaveDescriptorsAndTheStackStillAnswers) {
  LowLimit limit;
  testsupport::ManualTimerSource timers;
  dumtest::DumRig rig;
  dumtest::OptionsAnswerer answerer;
  On(rig.stack, timers);
  rig.dum.addOutOfDialogHandler(resip::OPTIONS, &answerer);
  rig.dum.process();
  InboundConnections& inbound = rig.stack.agent().inbound();
  const InboundConnections::Limits limits = inbound.limits();

  // 1 000 connections from 100 addresses and 100 more from one.
  Flood flood(rig.port);
  ASSERT_TRUE(flood.WaitFor([&](int open) { return open <= static_cast<int>(limits.total) && inbound.refused() > 0 &&
                                                    inbound.count() == limits.total; },
                            60s))
      << flood.open() << " open, " << inbound.count() << " held, " << inbound.refused() << " refused";
  EXPECT_LE(OpenDescriptors(), 1024 - static_cast<int>(limits.reserve));

  // The program can still open what it needs, and a peer is answered.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  sipfixture::RawClient peer(rig.port);
  peer.Send(RawOptions("through"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return peer.Exchange(1); }, 10s)) << peer.Received();
  EXPECT_EQ(peer.Statuses(), std::vector<int>{200}) << peer.Received();
  EXPECT_FALSE(peer.Closed());

  // The silent ones go at the bound.
  for (unsigned done = 0; done <= limits.silenceMs; done += kStepMs) {
    timers.Advance(kStepMs);
  }
  EXPECT_TRUE(flood.WaitFor([](int open) { return open == 0; }, 30s)) << flood.open() << " still open";
}

}  // namespace
