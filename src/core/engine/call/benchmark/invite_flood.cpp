// A burst of INVITEs at once, sent on one TCP connection, at the account's
// call manager on the program's media side (a voice engine with null
// devices, the SDP channel's legs) while a call to sipp is talking: the
// first INVITE is admitted and rings, the others are refused busy. The same
// burst then goes to kamailio, a SIP server that refuses it statelessly
// (407), for a figure of what answering the burst costs on this machine.
//
// It prints for each the time from the burst's last byte sent to the first
// and to the last final answer and the answers by status; for ours the gaps
// in the talking call's RTP during the burst, and the process's resident
// memory and heap before the burst, once it is answered, and after the
// quiet that follows (sofia keeps each refused INVITE's transaction and
// dialog a while). It exits with 1 when an INVITE went unanswered or was
// answered twice, when the talking call's audio stopped for more than
// 100 ms, or when the resident memory after the quiet is more than 4 MiB
// above what it was before the burst (what stays is the heap's pages
// around objects still alive, not the burst's buffers).
//
//   invite_flood [--invites N] [--quiet SECONDS]     (1000 and 45 by default)

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/timer_source.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/doubles/sound_settings_double.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Channel = mdl::ILocalCallChannel;

// A "Vm..."/"Rss..." line of /proc/self/status, in KiB.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return -1;
}

struct Memory {
  long residentKiB;
  long anonymousKiB;  // of the resident: not backed by a file (heaps, stacks)
  long heapInUseKiB;
  long heapHeldKiB;  // in use and free, as malloc holds it from the system
};

Memory Measure() {
  const struct mallinfo2 info = mallinfo2();
  return {StatusKiB("VmRSS:"), StatusKiB("RssAnon:"), static_cast<long>(info.uordblks / 1024),
          static_cast<long>((info.arena + info.hblkhd) / 1024)};
}

// Under the heap census (heap_census.cpp, INVITE_FLOOD_CENSUS=DIR), the
// live heap per call stack, to DIR/<name>.txt.
void Census(const char* name) {
  const char* dir = std::getenv("INVITE_FLOOD_CENSUS");
  if (!dir) return;
  if (auto dump = reinterpret_cast<void (*)(const char*)>(dlsym(RTLD_DEFAULT, "heap_census_dump"))) {
    dump((std::string(dir) + "/" + name + ".txt").c_str());
  }
}

void Print(const char* when, const Memory& m) {
  std::printf("  %-28s resident %7ld KiB (anonymous %7ld), heap in use %7ld KiB, held %7ld KiB\n", when,
              m.residentKiB, m.anonymousKiB, m.heapInUseKiB, m.heapHeldKiB);
}

std::string Invite(int n, const std::string& host, const std::string& user) {
  const std::string id = "flood-" + std::to_string(n);
  const std::string sdp =
      "v=0\r\no=- 3 3 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  return "INVITE sip:" + user + "@" + host + ";transport=tcp SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + id + "\r\n"
         "From: <sip:flood@127.0.0.1:5999>;tag=" + id + "\r\n"
         "To: <sip:" + user + "@" + host + ">\r\n"
         "Call-ID: " + id + "\r\n"
         "CSeq: 1 INVITE\r\n"
         "Contact: <sip:flood@127.0.0.1:5999;transport=tcp>\r\n"
         "Max-Forwards: 70\r\n"
         "Content-Type: application/sdp\r\n"
         "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// The value of header `name` in `message` (full form, case as written).
std::string HeaderOf(const std::string& message, const std::string& name) {
  const std::string::size_type at = message.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::string::size_type from = at + 4 + name.size();
  return message.substr(from, message.find("\r\n", from) - from);
}

std::string Ack(const std::string& response, const std::string& host, const std::string& user) {
  const std::string callId = HeaderOf(response, "Call-ID");
  return "ACK sip:" + user + "@" + host + ";transport=tcp SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + callId + "\r\n"
         "From: " + HeaderOf(response, "From") + "\r\n"
         "To: " + HeaderOf(response, "To") + "\r\n"
         "Call-ID: " + callId + "\r\n"
         "CSeq: 1 ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

// One burst on one TCP connection: every final answer by Call-ID, ACKed,
// and when the first and the last came. Responses are read as they come
// (the loop checks after every event, so nothing is read twice).
class Burst {
 public:
  Burst(int port, std::string user, int invites)
      : host_("127.0.0.1:" + std::to_string(port)), user_(std::move(user)), invites_(invites),
        fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Burst() { ::close(fd_); }

  void Send() {
    for (int n = 1; n <= invites_; ++n) pending_ += Invite(n, host_, user_);
    Pump();
  }
  // True once `count` INVITEs have their final answer (or the connection is gone).
  bool Answered(std::size_t count) {
    Pump();
    return finals_.size() >= count || closed_;
  }
  std::string RingingCallId() const { return ringing_; }

  struct Figures {
    int unanswered = 0;
    int twice = 0;
    long long lastMs = 0;
  };
  Figures Report(const char* who) const {
    std::map<int, int> byCode;
    Figures f;
    for (const auto& [id, codes] : finals_) {
      ++byCode[codes.front()];
      if (codes.size() > 1) ++f.twice;
    }
    f.unanswered = invites_ - static_cast<int>(finals_.size());
    const auto ms = [&](Clock::time_point t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(t - sentAt_).count();
    };
    std::printf("%s: %d INVITEs, %zu answered", who, invites_, finals_.size());
    for (const auto& [code, count] : byCode) std::printf(", %d x %d", count, code);
    std::printf(", %d answered twice\n", f.twice);
    if (!finals_.empty()) {
      f.lastMs = ms(lastAt_);
      std::printf("  first final answer %lld ms, last %lld ms after the burst had left\n",
                  static_cast<long long>(ms(firstAt_)), f.lastMs);
    }
    return f;
  }

 private:
  void Pump() {
    while (!pending_.empty()) {
      const ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      pending_.erase(0, static_cast<std::size_t>(n));
      if (pending_.empty() && !sent_) {
        sent_ = true;
        sentAt_ = Clock::now();
      }
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) received_.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) closed_ = true;
    for (;;) {
      while (at_ < received_.size() && (received_[at_] == '\r' || received_[at_] == '\n')) ++at_;
      const std::string::size_type end = received_.find("\r\n\r\n", at_);
      if (end == std::string::npos) break;
      const std::string head = received_.substr(at_, end + 4 - at_);
      const std::string length = HeaderOf(head, "Content-Length");
      const std::size_t next = end + 4 + (length.empty() ? 0 : std::stoul(length));
      if (next > received_.size()) break;
      at_ = next;
      if (head.compare(0, 8, "SIP/2.0 ") != 0) continue;
      const int code = std::atoi(head.c_str() + 8);
      if (code == 180) ringing_ = HeaderOf(head, "Call-ID");
      if (code < 200) continue;
      if (finals_.empty()) firstAt_ = Clock::now();
      lastAt_ = Clock::now();
      finals_[HeaderOf(head, "Call-ID")].push_back(code);
      pending_ += Ack(head, host_, user_);
    }
    if (at_ > (1 << 20)) {
      received_.erase(0, at_);
      at_ = 0;
    }
  }

  std::string host_;
  std::string user_;
  int invites_;
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  bool sent_ = false;
  std::string pending_;
  std::string received_;
  std::size_t at_ = 0;
  std::string ringing_;
  std::map<std::string, std::vector<int>> finals_;
  Clock::time_point sentAt_ = Clock::now();
  Clock::time_point firstAt_;
  Clock::time_point lastAt_;
};

// The far end of the talking call: a socket that notes when each RTP packet
// came, on a thread of its own so that a busy GUI thread does not hide gaps.
class RtpWatch {
 public:
  RtpWatch() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    timeval timeout{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    thread_ = std::thread([this] { Run(); });
  }
  ~RtpWatch() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  void Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    from_ = Clock::now();
    longestGap_ = 0;
    last_ = from_;
    packets_ = 0;
  }
  // The longest time without a packet since Mark, up to now; and how many came.
  std::pair<long long, int> Since() {
    std::lock_guard<std::mutex> lock(mutex_);
    const long long tail = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_).count();
    return {std::max(longestGap_, tail), packets_};
  }

 private:
  void Run() {
    std::uint8_t buffer[2048];
    while (!stop_) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 12 || (buffer[0] >> 6) != 2) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      const auto now = Clock::now();
      longestGap_ = std::max<long long>(longestGap_,
                                        std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count());
      last_ = now;
      ++packets_;
    }
  }

  int fd_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Clock::time_point from_ = Clock::now();
  Clock::time_point last_ = Clock::now();
  long long longestGap_ = 0;
  int packets_ = 0;
  std::thread thread_;
};

int Run(int invites, int quietSeconds) {
  bool failed = false;
  {
    sdptest::SdpChannelRig rig(nullptr, {"pcmu/8000"});
    rig.sip.keepIncoming = false;
    rig.voiceEngine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
    doubles::SoundSettingsDouble sound;
    mdl::VoiceEngineCallMediaSource media(&sound, [&] { return rig.voiceEngine; }, mdl::SdpCallLegs(rig.account));
    const auto alerts = boost::make_shared<calltest::RecordingAlertHandler>();
    mdl::LocalCallManager manager{mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), &media,
                                                             &sound, &rig.sip.factory, nullptr}};
    manager.Start();

    RtpWatch farEnd;
    sipfixture::SippPeer talking("uas_answer_at.xml", {"-key", "rtp_port", std::to_string(farEnd.Port())});
    const auto call = manager.CreateOutgoing(
        resip::NameAddr(resip::Data("<sip:talk@" + talking.Address() + ";transport=tcp>")), false);
    if (!call || !testsupport::RunLoopUntil([&] { return call->IsTalking() || call->IsTerminated(); }, 15s) ||
        !call->IsTalking()) {
      std::printf("the talking call did not connect\n%s\n", talking.Messages().c_str());
      return 1;
    }
    // Hangs up the calls that rang beside the talking one, and waits for them to go.
    const auto endRinging = [&] {
      for (const auto& c : manager.GetChannels()) {
        if (c != call) c->Hangup();
      }
      testsupport::RunLoopUntil([&] { return manager.GetChannelCount() == 1; }, 10s);
    };
    // Once, so that the figures below are not the first burst's growth.
    {
      Burst warm(rig.sip.port, "service", 20);
      warm.Send();
      testsupport::RunLoopUntil([&] { return warm.Answered(19); }, 30s);
      endRinging();
      testsupport::RunLoopUntil([&] { return warm.Answered(20); }, 10s);
    }
    testsupport::RunLoopFor(std::chrono::seconds(quietSeconds));
    const Memory before = Measure();
    Census("before");

    Burst burst(rig.sip.port, "service", invites);
    farEnd.Mark();
    burst.Send();
    // The first INVITE rings beside the talking call; the others are refused.
    const bool all = testsupport::RunLoopUntil([&] { return burst.Answered(invites - 1); }, 120s);
    const auto [gap, packets] = farEnd.Since();
    const Memory after = Measure();
    Census("answered");
    const Burst::Figures figures = burst.Report("ours");
    std::printf("  the talking call's RTP meanwhile: %d packets, longest gap %lld ms\n", packets, gap);
    endRinging();
    testsupport::RunLoopUntil([&] { return burst.Answered(invites); }, 10s);
    testsupport::RunLoopFor(std::chrono::seconds(quietSeconds));
    const Memory quiet = Measure();
    Census("quiet");
    Print("before the burst", before);
    Print("once it was answered", after);
    Print(("after " + std::to_string(quietSeconds) + " s of quiet").c_str(), quiet);
    const long grown = quiet.residentKiB - before.residentKiB;
    const long burstGrowth = after.residentKiB - before.residentKiB;
    std::printf("  resident memory after the quiet: %+ld KiB (%+.1f %%); %.1f %% of the burst's growth went back\n",
                grown, 100.0 * static_cast<double>(grown) / static_cast<double>(before.residentKiB),
                burstGrowth > 0 ? 100.0 * static_cast<double>(after.residentKiB - quiet.residentKiB) /
                                      static_cast<double>(burstGrowth)
                                : 100.0);
    if (!all || figures.unanswered > 1 || figures.twice > 0 || gap > 100 || grown > 4096) failed = true;
    call->Hangup();
    testsupport::RunLoopUntil([&] { return manager.GetChannelCount() == 0; }, 10s);
  }
  {
    sipfixture::KamailioPeer kamailio;
    Burst burst(kamailio.TcpPort(), "nobody", invites);
    burst.Send();
    testsupport::RunLoopUntil([&] { return burst.Answered(invites); }, 120s);
    burst.Report("kamailio");
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int invites = 1000;
  int quiet = 45;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--invites") invites = std::atoi(argv[i + 1]);
    if (option == "--quiet") quiet = std::atoi(argv[i + 1]);
  }
  return Run(invites, quiet);
}
