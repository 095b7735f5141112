// What a call costs between the wire and the program's session: a peer's
// INVITE until the session factory announces the new session, and the
// owner's Accept until the 200 reaches the peer, over TCP on loopback with
// the GLib loop (the GUI thread's) driving the stack.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/header_field_value.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/invite_session_handler.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"
#include "support/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;

// sizeof counts the terminating NUL, so Invite subtracts one to get the Content-Length. The same
// text is the peer's offer and, in BM_AcceptToWire, the program's answer.
const char kSdp[] =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n";

// The Layer must exist first, as its transport listens on the port. The kernel completes the
// handshake on a listening socket, so the blocking connect needs no turn of the GLib loop. Returns
// -1 when the connection is refused.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  // Nagle's algorithm could otherwise hold a small message back until earlier data is
  // acknowledged, and that wait would count as call time.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// One whole SIP message off `buffer`, or nothing yet.
bool TakeMessage(std::string& buffer, std::string& message) {
  // TCP keeps no message boundaries, so the blank line and Content-Length mark the end. With the
  // head ending at offset 300 and a length of 120, the message is 300 + 4 + 120 = 424 bytes; while
  // only 400 are buffered, the buffer stays untouched. A missing Content-Length counts as 0.
  const auto end = buffer.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::smatch m;
  const std::string head = buffer.substr(0, end);
  std::size_t length = 0;
  if (std::regex_search(head, m, std::regex("Content-Length: *([0-9]+)", std::regex::icase))) {
    length = std::stoul(m[1]);
  }
  if (buffer.size() < end + 4 + length) return false;
  message = buffer.substr(0, end + 4 + length);
  buffer.erase(0, end + 4 + length);
  return true;
}

// Reads the next message that starts with `start`, running the GLib loop
// while nothing is there to read.
std::string Await(int fd, std::string& buffer, const std::string& start) {
  // Messages with another start, such as provisional responses before a 200, are dropped. An empty
  // result means that the peer's connection closed or failed. The stack runs on this same thread,
  // so neither the poll nor the loop turn may block: each could be waiting for work that only the
  // other brings.
  for (;;) {
    std::string message;
    while (TakeMessage(buffer, message)) {
      if (message.rfind(start, 0) == 0) return message;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      char chunk[4096];
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got <= 0) return std::string();
      buffer.append(chunk, static_cast<std::size_t>(got));
    } else {
      g_main_context_iteration(nullptr, FALSE);
    }
  }
}

std::string Header(const std::string& message, const char* name) {
  std::smatch m;
  // The leading line break ties the name to the start of a line, so "To" does not match the tail
  // of a longer header name. The value ends before the next carriage return.
  if (std::regex_search(message, m, std::regex(std::string("\r\n") + name + ": *([^\r]*)", std::regex::icase))) {
    return m[1];
  }
  return std::string();
}

void Write(int fd, const std::string& text) { [[maybe_unused]] const ssize_t w = write(fd, text.data(), text.size()); }

// Stands for one signed-in account: whatever request comes in, the same profile is chosen, and
// only that very object (compared by pointer) counts as an account.
class SignedInEngine : public mdl::IUserProfileSelector, public mdl::IUserAccountLookup {
 public:
  explicit SignedInEngine(resip::SharedPtr<resip::UserProfile> profile) : profile_(std::move(profile)) {}
  resip::SharedPtr<resip::UserProfile> SelectUserProfile(const resip::SipMessage&) override { return profile_; }
  bool HasUserAccount(const resip::SharedPtr<resip::UserProfile>& profile) const override {
    return profile == profile_;
  }

 private:
  resip::SharedPtr<resip::UserProfile> profile_;
};

// The program's SIP layer: stack, dum, session factory and handler.
struct Layer {
  Layer() : port(testsupport::FreeTcpPort()) {
    stack.addTransport(resip::TCP, port, resip::V4, resip::StunDisabled, "127.0.0.1");
    dum.setMasterProfile(master);
    dum.setAppDialogSetFactory(std::make_unique<mdl::AppDialogSetFactory>(engine));
    dum.setInviteSessionHandler(&handler);
    dum.setDialogSetHandler(&handler);
    announced = factory.ConnectOnNewSession([this](const resip::SipMessage&, boost::shared_ptr<mdl::Session> s) {
      // The time is taken before anything else, so connecting the signals is not measured.
      // Connecting within the announcement lets the benchmark see an offer that is raised right
      // after it.
      arrived = Clock::now();
      session = s;
      offered = false;
      offer = s->SigOffer.Connect([this](const resip::SipMessage&, const resip::SdpContents&) { offered = true; });
      ended = s->SigTerminated.Connect([this](auto&&...) { terminated = true; });
    });
    dum.process();
  }

  // The peer's INVITE number `n` on its connection, with an offer or not.
  std::string Invite(long n, bool withOffer) const {
    std::string head = Head(n, "", "") + "CSeq: 1 INVITE\r\nContact: <sip:peer@127.0.0.1:5999;transport=tcp>\r\n"
                       "Max-Forwards: 70\r\n";
    const std::string uri = "INVITE sip:us@127.0.0.1:" + std::to_string(port) + ";transport=tcp SIP/2.0\r\n";
    if (!withOffer) return uri + head + "Content-Length: 0\r\n\r\n";
    return uri + head + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sizeof kSdp - 1) +
           "\r\n\r\n" + kSdp;
  }
  // `branch` empty: the INVITE's transaction (its ACK for a refusal).
  std::string Head(long n, const std::string& to, const std::string& branch) const {
    // The call number makes branch, From tag and Call-ID unique, so each iteration is a new call
    // and not a repeat of the last. Number 7 with branch "-bye" gives z9hG4bK-bench-7-bye, tag p7
    // and Call-ID bench-7.
    const std::string id = std::to_string(n);
    return "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-bench-" + id + branch +
           "\r\nFrom: <sip:peer@127.0.0.1>;tag=p" + id + "\r\nTo: " + (to.empty() ? "<sip:us@127.0.0.1>" : to) +
           "\r\nCall-ID: bench-" + id + "\r\n";
  }
  std::string Request(const char* method, long n, int cseq, const std::string& to, const std::string& branch) const {
    return std::string(method) + " sip:us@127.0.0.1:" + std::to_string(port) + ";transport=tcp SIP/2.0\r\n" +
           Head(n, to, branch) + "CSeq: " + std::to_string(cseq) + " " + method +
           "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  }

  // The order of declaration matters: each member is built from those above it, the dum from the
  // stack, the handler from factory, dum and engine. Destruction runs backwards, so the session
  // and the signal connections go before the layer beneath them.
  const int port;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  std::shared_ptr<resip::MasterProfile> master = std::make_shared<resip::MasterProfile>();
  std::shared_ptr<resip::UserProfile> profile = std::make_shared<resip::UserProfile>(master);
  SignedInEngine engine{profile};
  mdl::SessionFactory factory{engine, dum};
  mdl::InviteSessionHandler handler{factory, dum, engine};
  mdl::ISessionFactory::NewSessionSignal::Connection announced;
  boost::shared_ptr<void> offer, ended;
  boost::shared_ptr<mdl::Session> session;
  Clock::time_point arrived{};
  bool offered = false;
  bool terminated = false;
};

void BM_PeerInviteToNewSession(benchmark::State& state) {
  Layer s;
  const int peer = Connect(s.port);
  std::string buffer;
  long n = 0;
  for (auto _ : state) {
    ++n;
    // The wait below ends as soon as a session is set, so an old one must be gone before the
    // INVITE is sent.
    s.session.reset();
    const Clock::time_point sent = Clock::now();
    Write(peer, s.Invite(n, false));
    while (!s.session) g_main_context_iteration(nullptr, TRUE);
    // Ends at the time noted in the announcement, not when the loop turn returns.
    state.SetIterationTime(std::chrono::duration<double>(s.arrived - sent).count());

    s.session->Reject(486);
    s.session.reset();
    const std::string busy = Await(peer, buffer, "SIP/2.0 486");
    // An ACK for a refusal belongs to the INVITE's own transaction, hence the empty branch and
    // CSeq 1. The To comes from the 486 because it carries the tag added by the stack.
    Write(peer, s.Request("ACK", n, 1, Header(busy, "To"), ""));
  }
  close(peer);
}
BENCHMARK(BM_PeerInviteToNewSession)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_AcceptToWire(benchmark::State& state) {
  Layer s;
  const int peer = Connect(s.port);
  std::string buffer;
  const resip::SdpContents answer(resip::HeaderFieldValue(resip::Data(kSdp)), resip::SdpContents::getStaticType());
  long n = 0;
  for (auto _ : state) {
    ++n;
    // Clearing the session is enough to make the wait below ignore a stale `offered`: the
    // announcement resets that flag when it sets the new session.
    s.session.reset();
    s.terminated = false;
    Write(peer, s.Invite(n, true));
    while (!s.session || !s.offered) g_main_context_iteration(nullptr, TRUE);

    const Clock::time_point accepted = Clock::now();
    // The INVITE carried an offer, so the answer has to be in place before Accept sends the 200.
    s.session->ProvideAnswer(answer);
    s.session->Accept();
    const std::string ok = Await(peer, buffer, "SIP/2.0 200");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - accepted).count());

    const std::string to = Header(ok, "To");
    // The ACK for a 200 is a transaction of its own and needs a new branch, but keeps the INVITE's
    // CSeq 1. The BYE is a new request in the dialog and takes 2.
    Write(peer, s.Request("ACK", n, 1, to, "-ack"));
    Write(peer, s.Request("BYE", n, 2, to, "-bye"));
    // The call is wound down fully, outside the measured time. A termination arriving later would
    // set the flag during the next call and end that call's wait too early.
    Await(peer, buffer, "SIP/2.0 200");
    while (!s.terminated) g_main_context_iteration(nullptr, TRUE);
  }
  close(peer);
}
BENCHMARK(BM_AcceptToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
