// What the element token reader costs per document as documents grow: a
// flat one (many siblings), a deep one (subtrees nested to the depth limit)
// and one of elements never closed, which a peer can send. Time per byte
// must stay the same from 1 KB to 1 MB (the bytes_per_second column, and
// the fitted complexity Google Benchmark prints after each family).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"

namespace {

// Reads every element and keeps its text, as a reader that knows the whole
// vocabulary does.
class KeepingToken final : public SaxToken {
 public:
  explicit KeepingToken(std::size_t& kept) : kept_(kept) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    kept_ += child.attributes.Value(L"id").size();
    return std::make_unique<KeepingToken>(kept_);
  }
  void OnText(const std::wstring& text) override { kept_ += text.size(); }

 private:
  std::size_t& kept_;
};

std::string Flat(std::size_t size) {
  std::string document = "<r xmlns='urn:x'>";
  for (int i = 0; document.size() < size; ++i) document += "<e id='" + std::to_string(i) + "'>text</e>";
  return document + "</r>";
}

// Subtrees nested to the deepest level the reader takes, side by side.
std::string Deep(std::size_t size) {
  std::string document = "<r xmlns='urn:x'>";
  while (document.size() < size) {
    for (int level = 1; level < XMLSAX::kMaxDepth; ++level) document += "<e id='1'>";
    document += "text";
    for (int level = 1; level < XMLSAX::kMaxDepth; ++level) document += "</e>";
  }
  return document + "</r>";
}

std::string NeverClosed(std::size_t size) {
  std::string document;
  while (document.size() < size) document += "<a>";
  return document;
}

template <std::string (*Make)(std::size_t)>
void BM_ReadDocument(benchmark::State& state) {
  const std::string document = Make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t kept = 0;
    SaxTokenHandler handler(std::make_unique<KeepingToken>(kept));
    benchmark::DoNotOptimize(XMLSAX::Parse(document, handler));
    benchmark::DoNotOptimize(kept);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
  state.SetComplexityN(static_cast<std::int64_t>(document.size()));
}

BENCHMARK_TEMPLATE(BM_ReadDocument, Flat)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();
BENCHMARK_TEMPLATE(BM_ReadDocument, Deep)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();
// Refused at the depth limit, whatever follows.
BENCHMARK_TEMPLATE(BM_ReadDocument, NeverClosed)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

}  // namespace
