// Requests per second through the HTTP manager, one at a time and with
// several in flight, beside the same transfers through plain libcurl multi on
// one thread: the difference is what the manager's thread hand-offs cost.
//
// Two loopback servers. The fake server (Python) is the tests' peer, but it
// answers slower than either client asks, so beside it both rows show its
// pace. civetweb, in this process on threads of its own, answers fast enough
// that the clients' own costs show; its answer has ten header lines and a
// short body, in one write.

#include <benchmark/benchmark.h>

#include <civetweb.h>
#include <curl/curl.h>
#include <glib.h>

#include <deque>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/temp_dir.h"

namespace {

enum ServerKind { kFakeServer = 0, kCivetweb = 1 };

std::string TenHeaders() {
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += "X-Header-" + std::to_string(i) + ": value " + std::to_string(i) + "\r\n";
  return lines;
}

// civetweb on a loopback port of its own, answering every request alike.
class CivetwebServer {
 public:
  CivetwebServer() {
    mg_init_library(0);
    const char* options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "40", "enable_keep_alive", "yes",
                             "keep_alive_timeout_ms", "60000", nullptr};
    mg_callbacks callbacks = {};
    context_ = mg_start(&callbacks, this, options);
    if (!context_) throw std::runtime_error("civetweb did not start");
    mg_set_request_handler(context_, "/bench", &CivetwebServer::Answer, this);
    mg_server_port port = {};
    if (mg_get_server_ports(context_, 1, &port) < 1 || port.port <= 0) throw std::runtime_error("no civetweb port");
    url_ = "http://127.0.0.1:" + std::to_string(port.port) + "/bench";
  }
  ~CivetwebServer() {
    mg_stop(context_);
    mg_exit_library();
  }
  CivetwebServer(const CivetwebServer&) = delete;
  CivetwebServer& operator=(const CivetwebServer&) = delete;

  const std::string& Url() const { return url_; }

 private:
  static int Answer(mg_connection* connection, void* data) {
    const std::string& answer = static_cast<CivetwebServer*>(data)->answer_;
    mg_write(connection, answer.data(), answer.size());
    return 200;
  }

  const std::string answer_ = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n" + TenHeaders() +
                              "\r\nok";
  mg_context* context_ = nullptr;
  std::string url_;
};

// One of the two servers, for the length of a benchmark.
class Server {
 public:
  explicit Server(ServerKind kind) {
    if (kind == kCivetweb) {
      civetweb_ = std::make_unique<CivetwebServer>();
      url_ = civetweb_->Url();
    } else {
      fake_ = std::make_unique<testsupport::FakeServer>(temp_.Path());
      testsupport::FakeAnswer answer(200, "ok");
      for (int i = 0; i < 10; ++i) answer.Header("X-Header-" + std::to_string(i), "value " + std::to_string(i));
      fake_->Script("GET", "/bench", answer);
      url_ = fake_->Url("/bench");
    }
  }
  const std::string& Url() const { return url_; }

 private:
  testsupport::TempDir temp_;
  std::unique_ptr<testsupport::FakeServer> fake_;
  std::unique_ptr<CivetwebServer> civetweb_;
  std::string url_;
};

const char* ServerName(ServerKind kind) { return kind == kCivetweb ? "civetweb" : "fake server"; }

struct ManagerBench {
  // Set up, and with file output off: log statements cost next to nothing.
  const boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  boost::shared_ptr<mdl::HttpManager> manager = boost::make_shared<mdl::HttpManager>(nullptr, "bench");
  std::wstring url;

  explicit ManagerBench(const std::string& target) : url(brisol::Utf8ToWide(target)) {}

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

// Gives up when no request completed for five seconds. One source for the
// whole run: the GUI thread's loop in the program makes no source per request,
// as the tests' RunLoopUntil does.
class Stall {
 public:
  explicit Stall(const int& completed) : completed_(completed), source_(g_timeout_source_new_seconds(5)) {
    g_source_set_callback(source_, &Stall::Look, this, nullptr);
    g_source_attach(source_, nullptr);
  }
  ~Stall() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  Stall(const Stall&) = delete;
  Stall& operator=(const Stall&) = delete;

  bool Stalled() const { return stalled_; }

 private:
  static gboolean Look(gpointer data) {
    Stall& self = *static_cast<Stall*>(data);
    self.stalled_ = self.completed_ == self.seen_;
    self.seen_ = self.completed_;
    return G_SOURCE_CONTINUE;
  }

  const int& completed_;
  int seen_ = -1;
  bool stalled_ = false;
  GSource* const source_;
};

void BM_RequestsInFlight(benchmark::State& state) {
  const ServerKind kind = static_cast<ServerKind>(state.range(0));
  const int inFlight = static_cast<int>(state.range(1));
  Server server(kind);
  ManagerBench bench(server.Url());
  int completed = 0;
  Stall stall(completed);
  for (auto _ : state) {
    int done = 0;
    std::deque<mdl::HttpRequestPtr> requests;
    for (int i = 0; i < inFlight; ++i) requests.push_back(bench.Start(done));
    while (done < inFlight && !stall.Stalled()) {
      const int before = done;
      g_main_context_iteration(nullptr, TRUE);
      completed += done - before;
    }
    if (done < inFlight) {
      state.SkipWithError("requests did not complete");
      break;
    }
    bench.connections.clear();
    bench.failures.clear();
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
  state.SetLabel(ServerName(kind));
}

// The peer: the same transfers on one thread through libcurl's multi
// interface, with the options a request sets and its header lines and body
// kept as a request keeps them.
class PlainCurl {
 public:
  PlainCurl() : multi_(curl_multi_init()) {}
  ~PlainCurl() { curl_multi_cleanup(multi_); }
  PlainCurl(const PlainCurl&) = delete;
  PlainCurl& operator=(const PlainCurl&) = delete;

  // False when a transfer failed.
  bool Run(const std::string& url, int inFlight) {
    std::vector<Transfer> transfers(static_cast<std::size_t>(inFlight));
    for (Transfer& transfer : transfers) {
      transfer.easy = curl_easy_init();
      Configure(transfer, url);
      curl_multi_add_handle(multi_, transfer.easy);
    }
    int running = inFlight;
    bool ok = true;
    while (running > 0) {
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) ok = false;
      }
      if (running > 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (Transfer& transfer : transfers) {
      long status = 0;
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
      if (status != 200 || transfer.body != "ok") ok = false;
      curl_multi_remove_handle(multi_, transfer.easy);
      curl_easy_cleanup(transfer.easy);
    }
    return ok;
  }

 private:
  struct Transfer {
    CURL* easy = nullptr;
    std::list<std::string> headers;
    std::string body;
  };

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->headers.emplace_back(data, size * count);
    return size * count;
  }
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
  }

  static void Configure(Transfer& transfer, const std::string& url) {
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "bench");
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &PlainCurl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &PlainCurl::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  }

  CURLM* const multi_;
};

void BM_PlainCurlInFlight(benchmark::State& state) {
  const ServerKind kind = static_cast<ServerKind>(state.range(0));
  const int inFlight = static_cast<int>(state.range(1));
  Server server(kind);
  curl_global_init(CURL_GLOBAL_ALL);
  PlainCurl curl;
  for (auto _ : state) {
    if (!curl.Run(server.Url(), inFlight)) {
      state.SkipWithError("requests did not complete");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
  state.SetLabel(ServerName(kind));
}

// Each server's rows side by side: the manager, then plain libcurl.
const bool registered = [] {
  for (const ServerKind kind : {kCivetweb, kFakeServer}) {
    for (const int inFlight : {1, 8, 32}) {
      benchmark::RegisterBenchmark("BM_RequestsInFlight", &BM_RequestsInFlight)
          ->Args({kind, inFlight})
          ->ArgNames({"server", "in_flight"})
          ->MeasureProcessCPUTime()
          ->UseRealTime();
      benchmark::RegisterBenchmark("BM_PlainCurlInFlight", &BM_PlainCurlInFlight)
          ->Args({kind, inFlight})
          ->ArgNames({"server", "in_flight"})
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
