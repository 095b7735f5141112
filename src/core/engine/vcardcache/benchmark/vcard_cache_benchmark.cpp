// The vCard cache with 10 000 cards: reading them all back from their files
// at start-up (cold memory, warm page cache) beside reading the same files
// with nothing but POSIX calls, and what the GUI thread pays while the
// writer thread writes them all.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/contact/test/contact_rig.h"
#include "engine/vcardcache/vcard_cache.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

constexpr int kCards = 10000;

std::wstring Id(int i) { return L"person" + std::to_wstring(i) + L"@127.0.0.1"; }
std::wstring Url(int i) { return L"https://pbx.example.org/vozerudiv/getvcard?id=person" + std::to_wstring(i); }

// A card of the size the server hands out (some 2 KB).
std::string Card(int i) { return "<rdf:RDF>" + std::string(2000, 'a' + i % 26) + "</rdf:RDF>"; }

struct Rig {
  Rig() {
    settings.dataDirectory = brisol::Utf8ToWide((dir.Path() / "data").string());
    settings.values[L"/server/user-name"] = L"alice";
  }
  // The 10 000 cards in their files.
  void Fill() {
    mdl::VcardCache cache(account, timers);
    for (int i = 0; i < kCards; ++i) cache.WriteVcard(Id(i), Url(i), Card(i));
    cache.WriteCachedFiles();
    testsupport::RunLoopUntil([&cache] { return !cache.IsWriting(); }, std::chrono::seconds(60));
  }

  testsupport::TempDir dir;
  testsupport::ManualTimerSource timers;
  httptest::FakeEngine engine{nullptr};
  contacttest::Settings settings;
  contacttest::Account account{engine, settings};
};

// Filled once for the run; its folder goes at the program's end.
Rig& Filled() {
  static Rig rig;
  static const bool filled = (rig.Fill(), true);
  (void)filled;
  return rig;
}

void BM_StartUpReadOf10000Cards(benchmark::State& state) {
  Rig& rig = Filled();
  for (auto _ : state) {
    mdl::VcardCache cache(rig.account, rig.timers);
    std::size_t bytes = 0;
    for (int i = 0; i < kCards; ++i) bytes += cache.ReadVcard(Id(i), Url(i)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_StartUpReadOf10000Cards)->Unit(benchmark::kMillisecond);

// The same files with open, read and close alone: the floor under the cache.
void BM_PlainReadOf10000Files(benchmark::State& state) {
  Rig& rig = Filled();
  const std::string folder = (rig.dir.Path() / "data" / "cache" / "alice").string();
  std::vector<std::string> paths;
  for (int i = 0; i < kCards; ++i) paths.push_back(folder + "/" + brisol::WideToUtf8(Id(i)) + "_vcard");
  std::string buffer(8192, '\0');
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      ::close(fd);
      bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_PlainReadOf10000Files)->Unit(benchmark::kMillisecond);

// While the writer writes 10 000 cards: the hand-over, and the reads and
// writes the GUI thread makes meanwhile (their 99th percentile and the
// slowest: on a busy machine the scheduler's turns show in the latter).
void BM_TheWriterLeavesTheGuiThreadFree(benchmark::State& state) {
  double handOver = 0;
  double slowest = 0;
  double written = 0;
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig;
    mdl::VcardCache cache(rig.account, rig.timers);
    for (int i = 0; i < kCards; ++i) cache.WriteVcard(Id(i), Url(i), Card(i));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    cache.WriteCachedFiles();
    handOver = std::max(handOver, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    int i = 0;
    while (cache.IsWriting()) {
      const auto before = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(cache.ReadVcard(Id(i % kCards), Url(i % kCards)));
      cache.WriteVcard(Id(i % kCards), Url(i % kCards), Card(i));
      latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
      slowest = std::max(slowest, latencies.back());
      ++i;
    }
    written = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["hand_over_us"] = handOver;
  state.counters["gui_op_p99_us"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  state.counters["slowest_gui_op_us"] = slowest;
  state.counters["writer_ms"] = written;
}
BENCHMARK(BM_TheWriterLeavesTheGuiThreadFree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
