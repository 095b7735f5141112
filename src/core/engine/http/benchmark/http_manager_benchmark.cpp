// Requests per second through the HTTP manager against the fake server, one
// at a time and with several in flight. The Python server bounds the figure;
// it shows what the manager's thread hand-offs cost next to a real exchange.

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include <boost/make_shared.hpp>

#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

struct Bench {
  // Set up, and with file output off: log statements cost next to nothing.
  const boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  boost::shared_ptr<mdl::HttpManager> manager = boost::make_shared<mdl::HttpManager>(nullptr, "bench");
  std::wstring url;

  Bench() {
    server.Script("GET", "/bench", testsupport::FakeAnswer(200, "ok"));
    url = brisol::Utf8ToWide(server.Url("/bench"));
  }

  // Starts a GET that counts itself done.
  mdl::HttpRequestPtr Start(int& done) {
    const mdl::HttpRequestPtr request = manager->CreateRequest(url);
    connections.push_back(request->ConnectOnSuccess([&done](long) { ++done; }));
    failures.push_back(request->ConnectOnFailure([&done](int, long) { ++done; }));
    request->Get();
    return request;
  }

  std::deque<mdl::IHttpRequest::SuccessSignal::Connection> connections;
  std::deque<mdl::IHttpRequest::FailureSignal::Connection> failures;
};

void BM_RequestsInFlight(benchmark::State& state) {
  Bench bench;
  const int inFlight = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int done = 0;
    std::deque<mdl::HttpRequestPtr> requests;
    for (int i = 0; i < inFlight; ++i) requests.push_back(bench.Start(done));
    if (!testsupport::RunLoopUntil([&done, inFlight] { return done == inFlight; })) {
      state.SkipWithError("requests did not complete");
      break;
    }
    bench.connections.clear();
    bench.failures.clear();
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
}
BENCHMARK(BM_RequestsInFlight)->Arg(1)->Arg(8)->Arg(32)->UseRealTime();

}  // namespace
