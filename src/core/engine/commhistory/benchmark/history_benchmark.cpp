// What the communication history costs on the GUI thread with 10 000
// entries held: reading and merging an answer of 500 entries (half of them
// known), changing the filter, and the memory one entry takes. Beside them,
// the floors: libxml2's SAX parse of the same answer, and the same merge
// and filter done with a plain map and list that do nothing else.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/commhistory/comm_history_manager.h"
#include "engine/commhistory/comm_history_request.h"
#include "support/doubles/rest_account_double.h"

namespace {

using mdl::CommHistoryManager;
using mdl::ICommHistoryManager;
using mdl::commhist::HistoryDocument;

constexpr int kHeld = 10000;
constexpr int kUpdate = 500;

const char* const kTypes[] = {"INCOMING_CALL", "OUTGOING_CALL", "MISSED_CALL", "VOICEMAIL", "FAX", "RECORDING"};

// An entry as the server lists one: a party, a start, a duration, a media
// address for voicemail and faxes.
std::string Entry(int id) {
  const char* type = kTypes[id % 6];
  std::string entry = "<historyItem><itemId>" + std::to_string(id) + "</itemId><itemType>" + type +
                      "</itemType><startTime>2024-05-02T10:" + std::to_string(10 + id % 50) +
                      ":00Z</startTime><duration>" + std::to_string(id % 300) +
                      "</duration><isSeen>false</isSeen><isPlayed>false</isPlayed><remoteParty><displayName>Party " +
                      std::to_string(id % 97) + "</displayName><number>+4610" + std::to_string(100000 + id) +
                      "</number><contactId>party" + std::to_string(id % 97) +
                      "@example.org</contactId><destination>alice</destination></remoteParty>";
  if (id % 6 == 3 || id % 6 == 4) {
    entry += "<callItemId>" + std::to_string(id - 1) + "</callItemId><url>https://pbx.example.org/media/" +
             std::to_string(id) + ".wav</url>";
  }
  return entry + "</historyItem>";
}

std::string Listing(int first, int count) {
  std::string items;
  for (int id = first; id < first + count; ++id) items += Entry(id);
  return "<communicationLog><flushCache>false</flushCache><historyItems>" + items +
         "</historyItems></communicationLog>";
}

const std::string& HeldListing() {
  static const std::string listing = Listing(1, kHeld);
  return listing;
}

// 500 entries: the newest 250 held ones again, and 250 new.
const std::string& Update() {
  static const std::string listing = Listing(kHeld - kUpdate / 2 + 1, kUpdate);
  return listing;
}

struct History {
  History() {
    HistoryDocument held;
    mdl::CommHistoryRequest::ParseDocument(HeldListing(), held);
    manager.MergeDocument(held, 0);
  }
  doubles::RestAccountDouble rest;
  CommHistoryManager manager{rest.account};
};

void BM_ReadAndMergeAnUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto history = std::make_unique<History>();
    state.ResumeTiming();
    {
      // As the completion does: read, merge, and drop the answer (the
      // entries it brought stay held).
      HistoryDocument update;
      mdl::CommHistoryRequest::ParseDocument(Update(), update);
      history->manager.MergeDocument(update, kHeld - kUpdate);
    }
    benchmark::DoNotOptimize(history->manager.GetTotalCount());
    state.PauseTiming();
    history.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = kUpdate;
}
BENCHMARK(BM_ReadAndMergeAnUpdate)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ReadAnUpdate(benchmark::State& state) {
  for (auto _ : state) {
    HistoryDocument update;
    mdl::CommHistoryRequest::ParseDocument(Update(), update);
    benchmark::DoNotOptimize(update.historyItems.size());
  }
}
BENCHMARK(BM_ReadAnUpdate)->Unit(benchmark::kMillisecond);

void BM_MergeAnUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto history = std::make_unique<History>();
    auto update = std::make_unique<HistoryDocument>();
    mdl::CommHistoryRequest::ParseDocument(Update(), *update);
    state.ResumeTiming();
    history->manager.MergeDocument(*update, kHeld - kUpdate);
    benchmark::DoNotOptimize(history->manager.GetTotalCount());
    state.PauseTiming();
    update.reset();
    history.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeAnUpdate)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ChangeTheFilter(benchmark::State& state) {
  History history;
  bool log = false;
  for (auto _ : state) {
    log = !log;
    history.manager.SetFilter(log ? ICommHistoryManager::FilterLog : ICommHistoryManager::FilterAllTypes, false);
    benchmark::DoNotOptimize(history.manager.GetFilteredCount());
  }
}
BENCHMARK(BM_ChangeTheFilter)->Unit(benchmark::kMillisecond);

void BM_ChangeToAFewEntries(benchmark::State& state) {
  History history;
  bool missed = false;
  for (auto _ : state) {
    missed = !missed;
    history.manager.SetFilter(missed ? ICommHistoryManager::FilterMissedCalls : ICommHistoryManager::FilterAllTypes,
                              false);
    benchmark::DoNotOptimize(history.manager.GetFilteredCount());
  }
}
BENCHMARK(BM_ChangeToAFewEntries)->Unit(benchmark::kMillisecond);

// The memory the manager holds per entry: the heap in use with 10 000
// entries held, less the heap before, over 10 000.
void BM_MemoryPerEntry(benchmark::State& state) {
  double perEntry = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    auto history = std::make_unique<History>();
    state.PauseTiming();
    const std::size_t after = mallinfo2().uordblks;
    perEntry = static_cast<double>(after - before) / kHeld;
    history.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_entry"] = perEntry;
}
BENCHMARK(BM_MemoryPerEntry)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the floors ---------------------------------------------------------------

void BM_Libxml2ParseOfTheUpdate(benchmark::State& state) {
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                          int, const xmlChar**) { ++*static_cast<int*>(context); };
  sax.characters = [](void* context, const xmlChar*, int length) { *static_cast<int*>(context) += length; };
  for (auto _ : state) {
    int seen = 0;
    benchmark::DoNotOptimize(xmlSAXUserParseMemory(&sax, &seen, Update().data(), static_cast<int>(Update().size())));
    benchmark::DoNotOptimize(seen);
  }
}
BENCHMARK(BM_Libxml2ParseOfTheUpdate)->Unit(benchmark::kMillisecond);

// An entry map and list that only insert and find.
struct Plain {
  std::list<mdl::commhist::HistoryItemPtr> order;
  std::unordered_map<std::int64_t, mdl::commhist::HistoryItemPtr> byId;
  void Add(const mdl::commhist::HistoryItemPtr& item) {
    if (byId.emplace(item->itemId, item).second) order.push_back(item);
  }
};

void BM_PlainMergeOfTheUpdate(benchmark::State& state) {
  HistoryDocument held;
  mdl::CommHistoryRequest::ParseDocument(HeldListing(), held);
  for (auto _ : state) {
    state.PauseTiming();
    Plain plain;
    for (const auto& item : held.historyItems) plain.Add(item);
    HistoryDocument update;
    mdl::CommHistoryRequest::ParseDocument(Update(), update);
    state.ResumeTiming();
    for (const auto& item : update.historyItems) plain.Add(item);
    benchmark::DoNotOptimize(plain.order.size());
    state.PauseTiming();
    plain = Plain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainMergeOfTheUpdate)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PlainFilterPass(benchmark::State& state) {
  HistoryDocument held;
  mdl::CommHistoryRequest::ParseDocument(HeldListing(), held);
  for (auto _ : state) {
    std::vector<mdl::commhist::HistoryItemPtr> view;
    for (const auto& item : held.historyItems) {
      if (item->itemType != mdl::commhist::VOICEMAIL) view.push_back(item);
    }
    benchmark::DoNotOptimize(view.size());
  }
}
BENCHMARK(BM_PlainFilterPass)->Unit(benchmark::kMillisecond);

}  // namespace
