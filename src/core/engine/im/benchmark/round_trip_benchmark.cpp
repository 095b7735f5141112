// A text's round trip on loopback through kamailio: alice sends, the far
// party says it back, alice has it. The program's row: a signed-in
// account and the sandbox's chat party answering at once. The peer's row:
// the same exchange between two linphone daemons, the far one told to say
// it back as soon as it has it. Each row reports the median and the 99th
// percentile of its round trips in milliseconds; wall time, so the program
// adds what a user would feel or it does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "kamailio_peer.h"
#include "linphone_peer.h"
#include "resip/name_addr.h"
#include "support/free_port.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRoundTrips = 200;

void Report(benchmark::State& state, std::vector<double> samples) {
  if (samples.empty()) {
    state.SkipWithError("no round trip completed");
    return;
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  state.counters["round_trips"] = static_cast<double>(samples.size());
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ProgramToChatPartyAndBack(benchmark::State& state) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  chattest::ServeUsers(server, kamailio.TcpPort(), {"alice"});
  chattest::ChatUser alice(server, "alice");
  if (!alice.SignIn()) {
    state.SkipWithError("alice did not sign in");
    return;
  }
  const int partyPort = testsupport::FreeTcpPorts(1);
  std::ofstream((dir.Path() / "secret").string()) << sipfixture::KamailioPeer::Password();
  testsupport::SpawnedProcess party(
      {"/bin/sh", "-c",
       std::string("exec python3 -u -B '") + VOZERUDIV_CHAT_PARTY + "' --delay 0 --listen " +
           std::to_string(partyPort) + " --proxy 127.0.0.1:" + std::to_string(kamailio.TcpPort()) +
           " --user echo --password-file '" + (dir.Path() / "secret").string() + "' >&3 2>&3"});
  if (party.ReadLine(10s).value_or("").find("listening") == std::string::npos) {
    state.SkipWithError("the chat party did not start");
    return;
  }
  kamailio.AddBinding("echo@127.0.0.1", "sip:echo@127.0.0.1:" + std::to_string(partyPort) + ";transport=tcp");
  const resip::NameAddr echo(resip::Data("sip:echo@127.0.0.1"));
  std::unique_ptr<mdl::IImChannel> chat(
      alice.account->GetImManager()->CreateChannel(echo, mdl::Contact(mdl::RemoteId(echo, false)), false));
  int received = 0;
  const auto connection = chat->ConnectOnMessageReceived([&](const std::wstring&) { ++received; });
  std::vector<double> samples;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      const int before = received;
      const Clock::time_point start = Clock::now();
      chat->SendMessage(L"ping " + std::to_wstring(i), false);
      if (!testsupport::RunLoopUntil(
              [&] {
                alice.Tick();
                return received > before;
              },
              10s)) {
        break;
      }
      samples.push_back(Since(start));
    }
  }
  Report(state, samples);
}

void BM_LinphoneToLinphoneAndBack(benchmark::State& state) {
  sipfixture::KamailioPeer kamailio;
  sipfixture::LinphonePeer alice("alice", kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  sipfixture::LinphonePeer echo("echo", kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  const auto registered = [&] {
    return !kamailio.Bindings("alice@127.0.0.1").empty() && !kamailio.Bindings("echo@127.0.0.1").empty();
  };
  const Clock::time_point limit = Clock::now() + 20s;
  while (!registered() && Clock::now() < limit) std::this_thread::sleep_for(20ms);
  if (!registered()) {
    state.SkipWithError("linphone did not register");
    return;
  }
  std::vector<double> samples;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      const std::string text = "ping " + std::to_string(i);
      const Clock::time_point start = Clock::now();
      alice.Send("sip:echo@127.0.0.1", text);
      bool back = false;
      for (bool said = false; !back && Clock::now() - start < 10s;) {
        if (!said) {
          for (const auto& m : echo.TakeReceived()) {
            if (m.text == text) said = true;
          }
          if (said) echo.Send("sip:alice@127.0.0.1", text);
        } else {
          for (const auto& m : alice.TakeReceived()) {
            if (m.text == text) back = true;
          }
        }
      }
      if (!back) break;
      samples.push_back(Since(start));
    }
  }
  Report(state, samples);
}

BENCHMARK(BM_ProgramToChatPartyAndBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinphoneToLinphoneAndBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
