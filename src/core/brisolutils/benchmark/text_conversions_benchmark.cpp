// Conversions run on every SIP and HTTP body the engine reads or writes.

#include <benchmark/benchmark.h>

#include "brisolutils/text_conversions.h"

namespace {

// A kilobyte-sized mix of ASCII, accented Latin, CJK and emoji.
std::wstring MixedText() {
  std::wstring text;
  while (text.size() < 1024) {
    text += L"Presence of M\u00fcller-\u00c5str\u00f6m: \u5728\u5e2d \U0001F600 <available/> & ";
  }
  return text;
}

void WideToUtf8(benchmark::State& state) {
  const std::wstring text = MixedText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(brisol::WideToUtf8(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(wchar_t)));
}
BENCHMARK(WideToUtf8);

void Utf8ToWide(benchmark::State& state) {
  const std::string utf8 = brisol::WideToUtf8(MixedText());
  for (auto _ : state) {
    benchmark::DoNotOptimize(brisol::Utf8ToWide(utf8));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(Utf8ToWide);

void UrlEscapeUtf8(benchmark::State& state) {
  const std::wstring text = MixedText().substr(0, 128);
  for (auto _ : state) {
    benchmark::DoNotOptimize(brisol::UrlEscape(text, true));
  }
}
BENCHMARK(UrlEscapeUtf8);

}  // namespace
