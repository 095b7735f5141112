// How much the layer adds between the wire and the application: a peer's
// INVITE until our handler runs on the GLib thread, and our send until the
// bytes reach the peer, both over TCP on loopback. The peer's row is sofia's
// user agent alone, its root on the same GLib loop and its callback
// answering as our handler does (BM_BareNuaInviteToCallback beside
// BM_PeerInviteToHandler).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/su_glib.h>

#include <chrono>
#include <regex>
#include <string>

#include "inert_invite_handler.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/stack/sip_stack.h"
#include "support/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  // Without this, Nagle's algorithm could hold a small write back until earlier data is
  // acknowledged, and the wait would show in the timings.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero, so the system picks a free port; getsockname() then reads it back for
  // the caller.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  listen(fd, 4);
  return fd;
}

// Reads one SIP message (headers and the body Content-Length announces).
std::string ReadMessage(int fd, std::string& buffer) {
  // Loops until the buffer holds a whole message. Bytes after it stay in the buffer for the next
  // call, so one buffer must go with one connection. A closed connection or a read error gives an
  // empty string.
  for (;;) {
    const auto end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::smatch m;
      const std::string head = buffer.substr(0, end);
      std::size_t length = 0;
      if (std::regex_search(head, m, std::regex("Content-Length: *([0-9]+)", std::regex::icase))) {
        length = std::stoul(m[1]);
      }
      // The 4 is the CRLFCRLF that ends the headers: with end at 200 and a length of 50, the
      // message is 254 bytes. No Content-Length counts as 0.
      if (buffer.size() >= end + 4 + length) {
        std::string message = buffer.substr(0, end + 4 + length);
        buffer.erase(0, end + 4 + length);
        return message;
      }
    }
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return std::string();
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

// Returns the first matching header's value, or an empty string. The leading line break ties the
// name to the start of a line, so To cannot match inside another header's text.
std::string Header(const std::string& message, const char* name) {
  std::smatch m;
  if (std::regex_search(message, m, std::regex(std::string("\r\n") + name + ": *([^\r]*)", std::regex::icase))) {
    return m[1];
  }
  return std::string();
}

class Rejector : public sipfixture::InertInviteHandler {
 public:
  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType, const resip::SipMessage&) override {
    // Read before reject(), so the cost of answering stays out of the measured time.
    arrived = Clock::now();
    h->reject(486);
  }
  void onTerminated(resip::InviteSessionHandle, TerminatedReason, const resip::SipMessage*) override { ++ended; }

  Clock::time_point arrived{};
  // Counts finished sessions; BM_SendToWire waits for it to rise before starting the next call.
  int ended = 0;
};

struct Stack {
  Stack() : port(testsupport::FreeTcpPort()) {
    stack.addTransport(resip::TCP, port, resip::V4, resip::StunDisabled, "127.0.0.1");
    dum.setMasterProfile(master);
    dum.setInviteSessionHandler(&handler);
    dum.process();
  }
  // Runs the GLib loop (the GUI thread's) until `done`.
  template <class F>
  void RunUntil(F done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
  }

  // Declared in the order they depend on each other: the port is picked before the constructor
  // opens it, dum needs stack, and profile needs master.
  const int port;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  std::shared_ptr<resip::MasterProfile> master = std::make_shared<resip::MasterProfile>();
  std::shared_ptr<resip::UserProfile> profile = std::make_shared<resip::UserProfile>(master);
  Rejector handler;
};

// A peer that sends INVITEs over one connection, each answered 486 and
// acknowledged; `run` drives the loop until the receiver has seen it.
template <class Run>
void SendInvites(benchmark::State& state, int port, Clock::time_point& arrived, Run run) {
  const int peer = Connect(port);
  std::string buffer;
  long n = 0;
  for (auto _ : state) {
    // A fresh number gives each INVITE its own branch, tag and Call-ID, for example
    // z9hG4bK-bench-1, p1 and bench-1, so it is a new call and not a retransmission of the last.
    const std::string id = std::to_string(++n);
    const std::string head =
        "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-bench-" + id + "\r\n"
        "From: <sip:peer@127.0.0.1>;tag=p" + id + "\r\n"
        "To: <sip:us@127.0.0.1>\r\n"
        "Call-ID: bench-" + id + "\r\n";
    const std::string invite = "INVITE sip:us@127.0.0.1:" + std::to_string(port) + ";transport=tcp SIP/2.0\r\n" +
                               head + "CSeq: 1 INVITE\r\nContact: <sip:peer@127.0.0.1:5999;transport=tcp>\r\n"
                               "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    // The zero time means not arrived yet; without the reset, run would return at once on the
    // previous round's stamp.
    arrived = Clock::time_point{};
    const Clock::time_point sent = Clock::now();
    [[maybe_unused]] ssize_t w = write(peer, invite.data(), invite.size());
    run([&] { return arrived != Clock::time_point{}; });
    // Reported by hand, so that only the time from write to callback counts; the 486 and the ACK
    // below fall outside it.
    state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());

    std::string answer;
    // Passes over provisional answers such as 100 Trying; an empty string, meaning the connection
    // ended, also stops the loop.
    do {
      answer = ReadMessage(peer, buffer);
    } while (answer.rfind("SIP/2.0 486", 0) != 0 && !answer.empty());
    // The ACK to a 486 repeats the INVITE's Via branch and CSeq number but takes To from the
    // answer, with the tag added there. Hence head is cut just before its To line.
    const std::string ack = "ACK sip:us@127.0.0.1:" + std::to_string(port) + ";transport=tcp SIP/2.0\r\n" +
                            head.substr(0, head.find("To:")) + "To: " + Header(answer, "To") +
                            "\r\nCall-ID: bench-" + id + "\r\nCSeq: 1 ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    w = write(peer, ack.data(), ack.size());
  }
  close(peer);
}

// sofia's user agent with nothing of ours: its root a GLib source on the
// default context, as the stack has it, and a callback that answers 486.
void BM_BareNuaInviteToCallback(benchmark::State& state) {
  struct Bare {
    Clock::time_point arrived{};
    bool down = false;
    static void Callback(nua_event_t event, int status, const char*, nua_t* nua, nua_magic_t* magic,
                         nua_handle_t* nh, nua_hmagic_t*, const sip_t*, tagi_t[]) {
      auto* self = reinterpret_cast<Bare*>(magic);
      if (event == nua_i_invite) {
        self->arrived = Clock::now();
        nua_respond(nh, SIP_486_BUSY_HERE, NUTAG_WITH_THIS(nua), TAG_END());
      } else if (event == nua_r_shutdown && status >= 200) {
        // Shutdown reports its progress with 1xx statuses first; only a final one means the agent
        // may be destroyed.
        self->down = true;
      }
    }
  } bare;
  su_init();
  su_root_t* root = su_glib_root_create(nullptr);
  // Attached to the default context because that is the one the loop turns below run.
  g_source_attach(su_glib_root_gsource(root), g_main_context_default());
  const int port = testsupport::FreeTcpPort();
  const std::string url = "sip:127.0.0.1:" + std::to_string(port) + ";transport=tcp";
  nua_t* nua = nua_create(root, &Bare::Callback, reinterpret_cast<nua_magic_t*>(&bare), NUTAG_URL(url.c_str()),
                          TAG_END());
  if (!nua) {
    state.SkipWithError("sofia did not start");
  } else {
    SendInvites(state, port, bare.arrived, [](auto done) {
      while (!done()) g_main_context_iteration(nullptr, TRUE);
    });
    nua_shutdown(nua);
    // The agent must finish shutting down before nua_destroy(), so the loop keeps turning until
    // down is set, for about 5 seconds at most. The turns do not block, or the deadline might go
    // unchecked.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (!bare.down && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    nua_destroy(nua);
  }
  su_root_destroy(root);
}
BENCHMARK(BM_BareNuaInviteToCallback)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PeerInviteToHandler(benchmark::State& state) {
  Stack s;
  SendInvites(state, s.port, s.handler.arrived, [&s](auto done) { s.RunUntil(done); });
}
BENCHMARK(BM_PeerInviteToHandler)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SendToWire(benchmark::State& state) {
  Stack s;
  int peerPort = 0;
  const int listener = Listen(peerPort);
  int peer = -1;
  std::string buffer;
  const resip::NameAddr target(resip::Data("<sip:peer@127.0.0.1:" + std::to_string(peerPort) + ";transport=tcp>"));
  for (auto _ : state) {
    auto invite = s.dum.makeInviteSession(target, s.profile, nullptr);
    const Clock::time_point sent = Clock::now();
    s.dum.send(invite);
    // Polls of 1 ms alternate with non-blocking loop turns, so the GLib loop keeps running while
    // the connection is awaited, and accept() then finds one waiting.
    if (peer < 0) {
      // The first call opens the connection; it stays for the others.
      pollfd p{listener, POLLIN, 0};
      while (poll(&p, 1, 0) == 0) g_main_context_iteration(nullptr, FALSE);
      peer = accept(listener, nullptr, nullptr);
    }
    const std::string request = ReadMessage(peer, buffer);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());

    // Noted before the 486 goes out, so that the rise in ended belongs to this call.
    const int before = s.handler.ended;
    // Via, From, Call-ID and CSeq are copied from the request so that sofia can match the answer
    // to its INVITE; To gains the callee's tag.
    const std::string busy = "SIP/2.0 486 Busy Here\r\nVia: " + Header(request, "Via") + "\r\nFrom: " +
                             Header(request, "From") + "\r\nTo: " + Header(request, "To") + ";tag=b\r\nCall-ID: " +
                             Header(request, "Call-ID") + "\r\nCSeq: " + Header(request, "CSeq") +
                             "\r\nContent-Length: 0\r\n\r\n";
    [[maybe_unused]] ssize_t w = write(peer, busy.data(), busy.size());
    s.RunUntil([&] { return s.handler.ended > before; });
    // Taken out of the stream here, or the next round would read this ACK as its INVITE.
    ReadMessage(peer, buffer);  // sofia's ACK
  }
  if (peer >= 0) close(peer);
  close(listener);
}
BENCHMARK(BM_SendToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
