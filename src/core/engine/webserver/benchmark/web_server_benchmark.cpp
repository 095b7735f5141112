// The local web server beside civetweb alone: events pushed to one
// WebSocket client and to as many as the server takes, and the round trip
// of a call query.
//
// The peer is civetweb as its own WebSocket example uses it: a handler on
// every path that keeps the connections in a list, and a sender that writes
// each event to every connection in turn, on the sending thread; and a
// request handler that answers the query's document at once. Our server
// adds what the program needs: the request guard (a look-up of the peer's
// user in the kernel's socket table, Host and Origin), one queue and writer
// per client, so that the sender never waits for a socket, and the query's
// trip to the GUI thread and back.
//
// Both run in this process; the clients are raw sockets on threads of their
// own that count the frames they read.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <civetweb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "platform/loopback_peer.h"

#include "engine/webquery/call_handler.h"
#include "engine/webquery/call_list_snapshot.h"
#include "engine/webquery/query_request_handler.h"
#include "engine/webquery/query_router.h"
#include "engine/webserver/http_server.h"
#include "engine/webserver/notification_channel.h"
#include "support/doubles/account_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/spawned_process.h"

namespace {

constexpr int kEventsPerRound = 100;
// As many clients as our server takes.
constexpr auto kMostClients = static_cast<std::int64_t>(mdl::webserver::HttpServer::kMaxWebSocketClients);

std::string Event(int n) {
  return "{\n    \"eventType\": \"callStatus\",\n    \"callId\": \"" + std::to_string(n) +
         "\",\n    \"remotePartyDisplayName\": \"Ann Example\",\n    \"status\": \"connected\"\n}\n";
}

const char kQuery[] = R"({"eventType": "callAPI", "requestType": "Get", "event": {}})";

// A thread that stands for the GUI thread: its own GLib context, on which
// objects are made and posted work runs.
class GuiThread {
 public:
  GuiThread() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] {
      pthread_setname_np(pthread_self(), "gui");
      context_ = g_main_context_new();
      g_main_context_push_thread_default(context_);
      loop_ = g_main_loop_new(context_, FALSE);
      ready.set_value();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    ready.get_future().wait();
  }
  ~GuiThread() {
    Run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  void Run(const std::function<void()>& work) {
    struct Job {
      std::function<void()> work;
      std::promise<void> done;
    } job{work, {}};
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          j->work();
          j->done.set_value();
          return G_SOURCE_REMOVE;
        },
        &job);
    job.done.get_future().wait();
  }

 private:
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
};

int Connect(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A WebSocket client that reads frames and counts the text frames.
class Reader {
 public:
  explicit Reader(std::uint16_t port) : fd_(Connect(port)) {
    const std::string upgrade = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    send(fd_, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
    thread_ = std::thread([this] { Run(); });
  }
  ~Reader() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  void WaitFor(long count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return frames_ >= count || ended_; });
  }
  long Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  bool Read(unsigned char* into, std::size_t n) {
    while (n > 0) {
      const ssize_t got = recv(fd_, into, n, 0);
      if (got <= 0) return false;
      into += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  void Run() {
    // The handshake's answer ends with an empty line.
    std::string head;
    unsigned char c = 0;
    while (head.find("\r\n\r\n") == std::string::npos && Read(&c, 1)) head.push_back(static_cast<char>(c));
    std::vector<unsigned char> payload;
    for (;;) {
      unsigned char header[2];
      if (!Read(header, 2)) break;
      std::uint64_t length = header[1] & 0x7f;
      if (length == 126) {
        unsigned char extended[2];
        if (!Read(extended, 2)) break;
        length = (extended[0] << 8) | extended[1];
      } else if (length == 127) {
        unsigned char extended[8];
        if (!Read(extended, 8)) break;
        length = 0;
        for (unsigned char byte : extended) length = (length << 8) | byte;
      }
      payload.resize(length);
      if (length && !Read(payload.data(), length)) break;
      if ((header[0] & 0x0f) == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++frames_;
        changed_.notify_all();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  int fd_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long frames_ = 0;
  bool ended_ = false;
};

// One POST of the query; the server closes after its answer.
std::size_t QueryOnce(std::uint16_t port) {
  const int fd = Connect(port);
  const std::string body = kQuery;
  const std::string request = "POST /api/query HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[8192];
  std::size_t total = 0;
  ssize_t n = 0;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) total += static_cast<std::size_t>(n);
  close(fd);
  return total;
}

// The server under test, either kind.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual std::uint16_t Port() const = 0;
  virtual std::size_t Clients() = 0;
  virtual void Broadcast(const std::string& message) = 0;
};

// civetweb alone, as its WebSocket example runs it.
class Civetweb : public Peer {
 public:
  explicit Civetweb(std::string answer) : answer_(std::move(answer)) {
    const char* options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "136", nullptr};
    mg_callbacks callbacks{};
    context_ = mg_start(&callbacks, this, options);
    mg_set_websocket_handler(
        context_, "**", nullptr,
        [](mg_connection* c, void* self) {
          auto* me = static_cast<Civetweb*>(self);
          std::lock_guard<std::mutex> lock(me->mutex_);
          me->connections_.push_back(c);
        },
        [](mg_connection*, int, char*, size_t, void*) { return 1; },
        [](const mg_connection* c, void* self) {
          auto* me = static_cast<Civetweb*>(self);
          std::lock_guard<std::mutex> lock(me->mutex_);
          me->connections_.erase(std::remove(me->connections_.begin(), me->connections_.end(), const_cast<mg_connection*>(c)),
                                 me->connections_.end());
        },
        this);
    mg_set_request_handler(
        context_, "/api/query",
        [](mg_connection* c, void* self) {
          auto* me = static_cast<Civetweb*>(self);
          char body[4096];
          while (mg_read(c, body, sizeof body) > 0) {
          }
          const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(me->answer_.size()) + "\r\n\r\n" + me->answer_;
          mg_write(c, reply.data(), reply.size());
          return 200;
        },
        this);
    mg_server_port port{};
    mg_get_server_ports(context_, 1, &port);
    port_ = static_cast<std::uint16_t>(port.port);
  }
  ~Civetweb() override { mg_stop(context_); }
  std::uint16_t Port() const override { return port_; }
  std::size_t Clients() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
  }
  void Broadcast(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (mg_connection* c : connections_) mg_websocket_write(c, MG_WEBSOCKET_OPCODE_TEXT, message.data(), message.size());
  }

 private:
  std::string answer_;
  mg_context* context_ = nullptr;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<mg_connection*> connections_;
};

struct Account : doubles::AccountDouble {
  explicit Account(mdl::ISettingsManager& settings) : doubles::AccountDouble(settings) {}
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  doubles::LocalCallManagerDouble calls;
};

// The program's server with its query endpoint and three calls to describe.
class Ours : public Peer {
 public:
  Ours() {
    gui_.Run([this] {
      for (int n = 1; n <= 3; ++n) {
        auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
        call->id = std::to_wstring(n);
        call->SetRemote(L"Caller " + std::to_wstring(n), L"sip:caller" + std::to_wstring(n) + L"@example.org");
        call->SetState(mdl::ILocalCallChannel::StateConnected, L"connected");
        account_.calls.known.push_back(call);
      }
      mdl::webserver::HttpServerSettings settings;
      settings.port = 40000 + static_cast<int>(getpid() % 20000);
      settings.address = L"127.0.0.1";
      settings.notificationFilter = {"all"};
      server_ = boost::make_shared<mdl::webserver::HttpServer>(settings);
      server_->SetDiscoveryFactory(nullptr);
      server_->Start();
      router_.Add(L"callAPI", &handler_);
      // As the engine serves it: the call list from the copy the GUI thread keeps.
      snapshot_.Follow(&account_.calls, &account_);
      endpoint_ = std::make_unique<mdl::QueryRequestHandler>(
          router_, [this](const boost::property_tree::wptree& query) { return snapshot_.TryAnswer(query); });
      server_->AddHandler(L"/api/query", endpoint_.get());
    });
  }
  ~Ours() override {
    gui_.Run([this] {
      server_.reset();
      endpoint_.reset();
    });
  }
  // The query path swapped for a handler that answers its text at once on
  // the worker, as civetweb alone does: what is left is the server itself.
  void AnswerAtOnce() {
    atOnce_.text = Answer();
    gui_.Run([this] { server_->AddHandler(L"/api/query", &atOnce_); });
  }
  std::uint16_t Port() const override { return server_->GetPort(); }
  std::size_t Clients() override { return server_->GetWebSocketCount(); }
  void Broadcast(const std::string& message) override {
    mdl::notifchannel::NotificationChannelManager::Instance()->Broadcast("callStatus", message);
  }
  // The text our endpoint answers, for the peer to answer alike.
  std::string Answer() {
    std::string text;
    gui_.Run([&] {
      boost::property_tree::wptree query;
      query.put(L"eventType", L"callAPI");
      query.put(L"requestType", L"Get");
      query.put_child(L"event", boost::property_tree::wptree());
      text = brisol::WideToUtf8(router_.Dispatch(query).text);
    });
    return text;
  }

 private:
  GuiThread gui_;
  httptest::FakeSettings settings_;
  Account account_{settings_};
  mdl::CallHandler handler_{[this]() -> mdl::IUserAccount* { return &account_; }};
  mdl::QueryRouter router_;
  mdl::CallListSnapshot snapshot_;
  boost::shared_ptr<mdl::webserver::HttpServer> server_;
  std::unique_ptr<mdl::QueryRequestHandler> endpoint_;
  struct AtOnce : mdl::webserver::IRequestHandler {
    bool HandlePost(mg_connection* connection) override {
      mdl::webserver::ReadRequestBody(connection);
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(text.size()) + "\r\n\r\n" + text;
      mg_write(connection, reply.data(), reply.size());
      return true;
    }
    std::string text;
  } atOnce_;
};

std::unique_ptr<Peer> MakePeer(bool ours) {
  if (ours) return std::make_unique<Ours>();
  Ours reference;
  return std::make_unique<Civetweb>(reference.Answer());
}

void EventsToClients(benchmark::State& state, bool ours) {
  const auto clients = static_cast<std::size_t>(state.range(0));
  const std::unique_ptr<Peer> peer = MakePeer(ours);
  std::vector<std::unique_ptr<Reader>> readers;
  for (std::size_t i = 0; i < clients; ++i) readers.push_back(std::make_unique<Reader>(peer->Port()));
  while (peer->Clients() < clients) std::this_thread::yield();
  long sent = 0;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEventsPerRound; ++i) peer->Broadcast(Event(n++));
    sent += kEventsPerRound;
    for (const auto& reader : readers) reader->WaitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerRound);
  state.counters["deliveries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kEventsPerRound * static_cast<long>(clients)),
                         benchmark::Counter::kIsRate);
}

void CallQuery(benchmark::State& state, bool ours) {
  const std::unique_ptr<Peer> peer = MakePeer(ours);
  for (auto _ : state) benchmark::DoNotOptimize(QueryOnce(peer->Port()));
}

// The parts of our round trip that civetweb alone does not have: the
// guard's look-up of the peer's user, and the trip to the GUI thread.
void BM_QueryPart_PeerLookup(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int client = Connect(ntohs(address.sin_port));
  sockaddr_in local{};
  length = sizeof local;
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        platform::LoopbackPeerUser("127.0.0.1", ntohs(address.sin_port), "127.0.0.1", ntohs(local.sin_port)));
  }
  close(client);
  close(listener);
}

void BM_QueryPart_GuiThreadTrip(benchmark::State& state) {
  GuiThread gui;
  std::unique_ptr<ThreadSwitcher> switcher;
  gui.Run([&] { switcher = std::make_unique<ThreadSwitcher>(); });
  for (auto _ : state) ExecuteAndWait(*switcher, [] {});
  gui.Run([&] { switcher.reset(); });
}

void BM_QueryPart_OurServerAnsweringAtOnce(benchmark::State& state) {
  Ours ours;
  ours.AnswerAtOnce();
  for (auto _ : state) benchmark::DoNotOptimize(QueryOnce(ours.Port()));
}

// The call query of this user while another user's program (nobody, which
// needs root to start) holds 300 connections of one kind, or opens each
// again as soon as the server shuts it (hold_connections.py); kind "none"
// is the same query without it; the process holds 2000 descriptors, as the
// program does. Besides the mean: the median and the slowest query.
const char* const kFloodKinds[] = {"none", "idle", "header", "body", "websocket"};

void BM_CallQueryBesideAnotherUser_Ours(benchmark::State& state) {
  const char* kind = kFloodKinds[state.range(0)];
  const bool reopen = state.range(1) != 0;
  const bool alone = std::string(kind) == "none";
  state.SetLabel(alone ? std::string("no other user") : std::string(kind) + (reopen ? ", reopened" : ", opened once"));
  Ours ours;
  // As many descriptors as the program holds, which it had to look at for
  // every connection before.
  std::vector<int> descriptors;
  for (int n = 0; n < 2000; ++n) descriptors.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  std::unique_ptr<testsupport::SpawnedProcess> holder;
  if (!alone) {
    if (geteuid() != 0) {
      state.SkipWithError("needs root to run the other user's program");
      return;
    }
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                        "/usr/bin/python3", HOLD_CONNECTIONS_SCRIPT, std::to_string(ours.Port()),
                                        "300", kind};
    if (reopen) command.push_back("reopen");
    holder = std::make_unique<testsupport::SpawnedProcess>(command);
    if (holder->ReadLine(std::chrono::seconds(60)).value_or("") != "ready") {
      state.SkipWithError("the other user's program did not start");
      return;
    }
  }
  std::vector<double> took;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(QueryOnce(ours.Port()));
    took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  }
  holder.reset();
  for (const int fd : descriptors) close(fd);
  std::sort(took.begin(), took.end());
  if (!took.empty()) {
    state.counters["median_ms"] = took[took.size() / 2];
    state.counters["slowest_ms"] = took.back();
  }
}

void BM_EventsToClients_Ours(benchmark::State& state) { EventsToClients(state, true); }
void BM_EventsToClients_Civetweb(benchmark::State& state) { EventsToClients(state, false); }
void BM_CallQuery_Ours(benchmark::State& state) { CallQuery(state, true); }
void BM_CallQuery_Civetweb(benchmark::State& state) { CallQuery(state, false); }

BENCHMARK(BM_EventsToClients_Ours)->Arg(1)->Arg(kMostClients)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventsToClients_Civetweb)->Arg(1)->Arg(kMostClients)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallQuery_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallQuery_Civetweb)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryPart_OurServerAnsweringAtOnce)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryPart_PeerLookup)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryPart_GuiThreadTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallQueryBesideAnotherUser_Ours)
    ->Args({0, 0})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
