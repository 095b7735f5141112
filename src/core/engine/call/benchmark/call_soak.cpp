// Sequential calls to baresip (through kamailio, TLS signalling, SRTP with
// SDES keys), each held, resumed, its microphone muted and unmuted by the
// user's mute (the audio manager over a sound server of its own), sent the
// digits 0-9 * # and hung up, on the program's real call channel and media
// leg. It prints the process's resident memory and threads after the first
// ten calls and at the end, the UDP ports the process holds before the
// first call and after the last, the digits baresip received, and the SDES
// keys found in the program's logs; it exits with 1 when a call failed,
// resident memory grew by more than 4 MiB, a thread or a port was left, a
// mute did not reach the call, a digit went missing or a key was logged.
//
//   call_soak [--calls N] [--mutes M]     (100 calls, 10 mute changes a call)
//
// With CALL_SOAK_LOGS=DIR the program's log files are written to DIR and
// kept there.
//
// With CALL_SOAK_CENSUS=DIR and the heap census preloaded, the live heap
// per call stack is written to DIR every five calls (DEVELOPERS.md, "The
// call soak").

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <malloc.h>

#include <boost/make_shared.hpp>

#include "baresip_peer.h"
#include "brisolutils/logging.h"
#include "brisolutils/timer_source.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/sdp_call_media.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/test/daemon_sound_system.h"
#include "engine/media/test/memory_settings.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "pulse_daemon.h"
#include "resip/stack/security.h"
#include "sdp_channel_rig.h"
#include "sonvex/engine_control.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;

// The exit status without pulseaudio (CTest's SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

// What resident memory may grow by from the tenth call to the last.
constexpr long kResidentGrowthKiB = 4 * 1024;

// The digits in the order sent, as baresip names the events it receives.
constexpr char kDigits[] = "0123456789*#";

// The heap the process has allocated and not freed, in KiB.
long HeapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Freed heap is given back first, so the figure follows what is in use
// rather than the largest transient (the soak's own reads of baresip's log).
long ResidentKiB() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The threads of the process now.
long Threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
  }
  return -1;
}

// The local UDP ports of the sockets this process holds: its descriptors'
// socket inodes looked up in the kernel's UDP tables.
std::multiset<int> UdpPortsHeld() {
  std::set<std::string> inodes;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::multiset<int> ports;
  for (const char* table : {"/proc/self/net/udp", "/proc/self/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (!inodes.count(inode)) continue;
      ports.insert(std::stoi(local.substr(local.rfind(':') + 1), nullptr, 16));
    }
  }
  return ports;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string EndOfEvent(char digit) { return std::string("received event: '") + digit + "' (end=1)"; }

// SDES keys in the text: "inline:" followed by anything but the mask.
std::size_t KeysIn(const std::string& text) {
  std::size_t n = 0;
  for (auto at = text.find("inline:"); at != std::string::npos; at = text.find("inline:", at + 1)) {
    if (text.compare(at + 7, 3, "***") != 0) ++n;
  }
  return n;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Soak {
  Soak()
      : pki(dir.Path() / "pki"),
        kamailio(sipfixture::KamailioPeer::Options{pki.ServerCert(), pki.ServerKey()}),
        security("HIGH:-COMPLEMENTOFDEFAULT"),
        rig(Verifying(security, pki)),
        carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(), "", CarolMedia()),
        target("<sip:carol@127.0.0.1:" + std::to_string(kamailio.TlsPort()) + ";transport=tls>") {
    rig.voiceEngine->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3));
    // As the account starts it: the user's mute reaches the calls from then on.
    manager.Start();
  }

  static resip::Security* Verifying(resip::Security& security, const testsupport::TestPki& pki) {
    security.setPeerVerification(true, pki.CaDir().string());
    return &security;
  }

  static sipfixture::BaresipPeer::Media CarolMedia() {
    sipfixture::BaresipPeer::Media media;
    media.encryption = "srtp";
    return media;
  }

  // One call from dialling to its removal; "" when it went as it should,
  // else what went wrong.
  std::string Call(int mutes) {
    const auto channel = mdl::CreateOutgoingChannel(
        context, resip::NameAddr(resip::Data(target)),
        [&] { return std::make_unique<mdl::SdpCallMedia>(rig.Outgoing(target, mdl::Prefer)); }, false);
    manager.AddChannel(channel);
    bool stopped = false, secured = false;
    const auto s = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
    const auto e = channel->ConnectOnEncryptionChanged([&](Channel::Ptr, const mdl::RTPEncryptionLevel& level) {
      secured = level == mdl::Encrypted;
    });
    const auto wait = [&](const std::function<bool()>& done) {
      return testsupport::RunLoopUntil([&] { return done() || stopped; }, 15s) && !stopped;
    };
    std::string failure;
    channel->InitOutgoing();
    if (!wait([&] { return channel->IsTalking(); })) failure = "not answered";
    if (portsInACall.empty()) portsInACall = UdpPortsHeld();
    if (failure.empty()) {
      channel->HoldClick();
      if (!wait([&] { return channel->IsOnLocalHold(); })) failure = "not held";
    }
    if (failure.empty()) {
      channel->UnholdClick();
      if (!wait([&] { return channel->IsTalking(); })) failure = "not resumed";
    }
    // The user's mute, as the window's button or the RPC's setSystemMicMuted
    // give it: through the sound server's microphone to the call.
    for (int change = 0; failure.empty() && change < mutes; ++change) {
      const bool mute = change % 2 == 0;
      audio.SetMicMute(mute);
      if (!wait([&] { return channel->IsInputMuted() == mute; })) {
        failure = std::string(mute ? "not muted" : "not unmuted") + " (the sound server's microphone " +
                  (audio.GetMicMute() ? "muted" : "not muted") + ")";
      }
    }
    if (failure.empty() && channel->IsInputMuted()) {
      audio.SetMicMute(false);
      if (!wait([&] { return !channel->IsInputMuted(); })) failure = "not unmuted";
    }
    for (int digit = 0; failure.empty() && digit < 12; ++digit) {
      const std::string end = EndOfEvent(kDigits[digit]);
      const std::size_t before = CountOf(carol.Log(), end);
      if (!channel->SendDtmf(digit)) {
        failure = std::string("digit ") + kDigits[digit] + " not sent";
      } else if (!wait([&] { return CountOf(carol.Log(), end) > before; })) {
        failure = std::string("digit ") + kDigits[digit] + " not received";
      }
    }
    if (secured) ++encrypted;
    channel->Hangup();
    if (!testsupport::RunLoopUntil([&] { return stopped; }, 15s)) failure += " not removed";
    if (!manager.GetChannels().empty()) failure += " still registered";
    return failure;
  }

  testsupport::TempDir dir;
  testsupport::PulseDaemon pulse;
  boost::shared_ptr<mediatest::MemorySettings> settings = boost::make_shared<mediatest::MemorySettings>();
  mdl::AudioManager audio{boost::weak_ptr<mdl::ISettingsManager>(settings),
                          std::make_shared<mediatest::DaemonSoundSystem>(pulse.Address(), dir),
                          &mdl::GlibTimerSource()};
  testsupport::TestPki pki;
  sipfixture::KamailioPeer kamailio;
  resip::Security security;
  sdptest::SdpChannelRig rig;
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, &audio, nullptr, nullptr}};
  const mdl::CallChannelContext context{manager, rig.account, alerts, mdl::GlibTimerSource()};
  sipfixture::BaresipPeer carol;
  const std::string target;
  // Calls whose media were SRTP, and the ports held while the first talked.
  int encrypted = 0;
  std::multiset<int> portsInACall;
};

std::string Ports(const std::multiset<int>& ports) {
  std::string text;
  for (int p : ports) text += (text.empty() ? "" : " ") + std::to_string(p);
  return text.empty() ? "none" : text;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 100, mutes = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--calls" && i + 1 < argc) {
      calls = std::atoi(argv[++i]);
    } else if (arg == "--mutes" && i + 1 < argc) {
      mutes = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: " << argv[0] << " [--calls N] [--mutes M]\n";
      return 2;
    }
  }
  if (calls < 1 || mutes < 0) {
    std::cerr << "--calls takes a number above 0, --mutes one of 0 or more\n";
    return 2;
  }
  const boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  // CALL_SOAK_LOGS=DIR (an empty folder) keeps the program's log files for
  // reading.
  testsupport::TempDir scratchLogs;
  const char* keptLogs = std::getenv("CALL_SOAK_LOGS");
  const std::filesystem::path logs =
      keptLogs ? std::filesystem::path(keptLogs) : std::filesystem::path(scratchLogs.Path().string());
  logging->EnableFileOutput(logs.wstring(), L"soak", "");

  bool ok = true;
  long residentAfterTen = -1, heapAfterTen = -1, threadsAfterTen = -1;
  std::multiset<int> portsBefore;
  std::size_t failed = 0;
  std::string carolLog;
  {
    const auto setUp = std::chrono::steady_clock::now();
    Soak soak;
    if (!soak.pulse.Started()) {
      // As the tests that need a sound server skip without one.
      std::cerr << "skipped, no sound server: " << soak.pulse.WhyNot() << "\n";
      return kSkipped;
    }
    portsBefore = UdpPortsHeld();
    std::printf("set up in %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - setUp).count());
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= calls; ++n) {
      const std::string failure = soak.Call(mutes);
      if (!failure.empty()) {
        ++failed;
        std::cout << "call " << n << ": " << failure << std::endl;
      }
      if (n == std::min(10, calls)) {
        residentAfterTen = ResidentKiB();
        heapAfterTen = HeapInUseKiB();
        threadsAfterTen = Threads();
      }
      // Under the heap census (heap_census.cpp), a dump every five calls.
      if (const char* censusDir = std::getenv("CALL_SOAK_CENSUS"); censusDir && n % 5 == 0) {
        if (auto dump = reinterpret_cast<void (*)(const char*)>(dlsym(RTLD_DEFAULT, "heap_census_dump"))) {
          dump((std::string(censusDir) + "/after-" + std::to_string(n) + ".txt").c_str());
        }
      }
      if (n % 10 == 0) {
        std::printf("after call %d: resident %ld KiB, heap in use %ld KiB, %ld threads\n", n, ResidentKiB(),
                    HeapInUseKiB(), Threads());
        std::fflush(stdout);
      }
    }
    const long residentAtEnd = ResidentKiB();
    const long heapAtEnd = HeapInUseKiB();
    // A call's threads (its media's among them) end with it.
    long threadsAtEnd = Threads();
    testsupport::RunLoopUntil([&] { return (threadsAtEnd = Threads()) <= threadsAfterTen; }, 5s);
    // A call's media sockets close once its leg has gone, a tick or so after
    // the call's removal.
    std::multiset<int> portsAfter;
    testsupport::RunLoopUntil([&] { return (portsAfter = UdpPortsHeld()) == portsBefore; }, 5s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    carolLog = soak.carol.Log();

    const long grownKiB = residentAtEnd - residentAfterTen;
    const double growth = 100.0 * static_cast<double>(grownKiB) / residentAfterTen;
    std::printf("calls: %d, failed: %zu, %.1f s (%.2f s a call)\n", calls, failed, seconds, seconds / calls);
    std::printf("resident memory after call %d: %ld KiB, at the end: %ld KiB (%+.2f %%)\n", std::min(10, calls),
                residentAfterTen, residentAtEnd, growth);
    std::printf("heap in use after call %d: %ld KiB, at the end: %ld KiB\n", std::min(10, calls), heapAfterTen,
                heapAtEnd);
    std::printf("threads after call %d: %ld, at the end: %ld\n", std::min(10, calls), threadsAfterTen, threadsAtEnd);
    std::printf("mute changes: %d a call\n", mutes);
    std::printf("calls with SRTP: %d\n", soak.encrypted);
    std::printf("UDP ports held before the first call: %s\n", Ports(portsBefore).c_str());
    std::printf("UDP ports held while the first call talked: %s\n", Ports(soak.portsInACall).c_str());
    std::printf("UDP ports held after the last call:   %s\n", Ports(portsAfter).c_str());
    // Flat within a few MiB, whatever the number of calls: what a call keeps
    // adds up over a day of them.
    ok = failed == 0 && soak.encrypted == calls && grownKiB <= kResidentGrowthKiB && threadsAtEnd <= threadsAfterTen &&
         portsAfter == portsBefore;
  }
  std::printf("digits received by baresip (of %d each):", calls);
  for (const char* d = kDigits; *d; ++d) {
    const std::size_t received = CountOf(carolLog, EndOfEvent(*d));
    std::printf(" %c=%zu", *d, received);
    if (received != static_cast<std::size_t>(calls)) ok = false;
  }
  std::printf("\n");

  logging->FlushLogFiles();
  logging->DisableFileOutput();
  std::size_t keys = 0, logBytes = 0, masked = 0, bodies = 0;
  for (const auto& file : std::filesystem::directory_iterator(logs)) {
    const std::string text = ReadAll(file.path());
    keys += KeysIn(text);
    masked += CountOf(text, "inline:***");
    bodies += CountOf(text, "m=audio");
    logBytes += text.size();
  }
  std::printf("program log: %zu bytes (%zu a call), SDP media lines: %zu, SDES keys: %zu (masked: %zu)\n", logBytes,
              logBytes / static_cast<std::size_t>(calls), bodies, keys, masked);
  if (keys != 0 || logBytes == 0) ok = false;
  std::printf("%s\n", ok ? "PASSED" : "FAILED");
  return ok ? 0 : 1;
}
