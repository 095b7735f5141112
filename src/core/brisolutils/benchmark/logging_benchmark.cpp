// What a logging statement costs at a call site: almost nothing while file
// output is off, one formatted line while it is on.

#include <benchmark/benchmark.h>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "support/temp_dir.h"

namespace {

void StatementWhileFileOutputIsOff(benchmark::State& state) {
  const auto logging = brisol::Logging::Instance();
  const std::wstring text(80, L'x');
  for (auto _ : state) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"value " << 42 << L' ' << text;
  }
}
BENCHMARK(StatementWhileFileOutputIsOff);

void StatementToLogFile(benchmark::State& state) {
  testsupport::TempDir dir;
  const auto logging = brisol::Logging::Instance();
  logging->EnableFileOutput(dir.Path().wstring(), L"bench", "");
  const std::wstring text(80, L'x');
  for (auto _ : state) {
    BLOG_DEBUG_UC(brisol::log_channel::engine, L"BENCH") << L"value " << 42 << L' ' << text;
  }
  logging->DisableFileOutput();
  logging->RemoveLogFiles(dir.Path().wstring(), L"bench");
}
BENCHMARK(StatementToLogFile);

}  // namespace
