// The RPC server beside a bare Thrift server of the same interface with empty
// handlers: the round trip of a call-service request, and how long an event
// takes from the engine to the client, over TCP and shared memory.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/server/TSimpleServer.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

#include "rpc/registry/service_registry.h"
#include "rpc_idl/EngineEvents.h"
#include "rpc/server/rpcserver.h"
#include "rpc/transport/ipc_server_transport.h"
#include "rpc/transport/ipc_transport.h"
#include "rpc_test_support.h"

namespace {

using namespace apache::thrift;
using namespace varko::remoting;

// A port the kernel had free a moment ago, for the bare servers, which bind
// it themselves.
std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Whether a bare server listens yet: the benchmark's own, never a neighbour's.
bool Listens(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

class EmptyCalls : public CallServiceIf {
 public:
  void getCalls(std::vector<std::string>&) override {}
  CallState getCallState(const std::string&) override { return Idle; }
  void getRemotePartyDisplayName(std::string&, const std::string&) override {}
  void getRemotePartyDisplayNumber(std::string&, const std::string&) override {}
  void getRemotePartyId(std::string&, const std::string&) override {}
  int64_t getDuration(const std::string&) override { return 0; }
  int64_t getStartTime(const std::string&) override { return 0; }
  bool isSystemMicMuted() override { return false; }
  void placeCall(const std::string&) override {}
  void answerCall(const std::string&) override {}
  void declineCall(const std::string&) override {}
  void hangupCall(const std::string&) override {}
  void holdCall(const std::string&) override {}
  void resumeCall(const std::string&) override {}
  void transferCallTo(const std::string&, const std::string&) override {}
  bool sendDtmf(const std::string&, DtmfTone) override { return false; }
  void setSystemMicMuted(bool) override {}
  void playAlertSoundInCall(const std::string&, const std::string&) override {}
};

// The GUI thread of the program: a GLib loop of its own, where the server is made.
class GuiThread {
 public:
  GuiThread() {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      loop_ = g_main_loop_new(context, FALSE);
      context_ = context;
      ready.set_value();
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    started.wait();
  }
  ~GuiThread() {
    Run([this] { g_main_loop_quit(loop_); });
    thread_.join();
  }
  // Runs the function there and waits for it.
  void Run(std::function<void()> function) {
    std::promise<void> done;
    auto finished = done.get_future();
    auto task = [&] {
      function();
      done.set_value();
    };
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          (*static_cast<decltype(task)*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task);
    finished.wait();
  }

 private:
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
};

struct Stubs {
  Stubs(std::shared_ptr<transport::TTransport> byteTransport) {
    transport = std::make_shared<transport::TFramedTransport>(byteTransport);
    auto protocol = std::make_shared<protocol::TBinaryProtocol>(transport);
    calls = std::make_unique<CallServiceClient>(std::make_shared<protocol::TMultiplexedProtocol>(protocol, "CallService"));
    engine = std::make_unique<priv::RpcEngineClient>(std::make_shared<protocol::TMultiplexedProtocol>(protocol, "RpcEngine"));
    events = std::make_unique<EngineEventsClient>(std::make_shared<protocol::TMultiplexedProtocol>(protocol, "EngineEvents"));
    transport->open();
  }
  std::shared_ptr<transport::TTransport> transport;
  std::unique_ptr<CallServiceClient> calls;
  std::unique_ptr<priv::RpcEngineClient> engine;
  std::unique_ptr<EngineEventsClient> events;
};

// The program's RPC server on a GUI thread of its own, with one admitted bare client.
struct ServedEngine {
  ServedEngine() {
    gui.Run([this] {
      server = std::make_unique<api::RpcServer>();
      server->setBusAddress("unix:path=/nonexistent");
      server->setAcceptedApiKeys({"bench"});
      // Bound and listening once this returns.
      server->startWithTcp(account);
    });
    client = std::make_unique<Stubs>(std::make_shared<transport::TSocket>("127.0.0.1", server->getPort()));
    client->engine->start(1, "bench", "example.org", "Bench", 7, "bench", "Bench");
  }
  ~ServedEngine() {
    client.reset();
    gui.Run([this] { server.reset(); });
  }
  GuiThread gui;
  boost::shared_ptr<rpctest::EventAccount> account = boost::make_shared<rpctest::EventAccount>();
  std::unique_ptr<api::RpcServer> server;
  std::unique_ptr<Stubs> client;
};

// The request of each round trip: getCalls, answered from the call snapshot,
// or isSystemMicMuted, carried out on the GUI thread.
void Request(benchmark::State& state, CallServiceClient& calls) {
  if (state.range(0) == 1) {
    for (auto _ : state) benchmark::DoNotOptimize(calls.isSystemMicMuted());
    return;
  }
  std::vector<std::string> ids;
  for (auto _ : state) calls.getCalls(ids);
}

void BM_RoundTrip_BareThrift(benchmark::State& state) {
  const std::uint16_t port = FreePort();
  auto processor = std::make_shared<TMultiplexedProcessor>();
  processor->registerProcessor("CallService", std::make_shared<CallServiceProcessor>(std::make_shared<EmptyCalls>()));
  auto socket = std::make_shared<transport::TServerSocket>("127.0.0.1", port);
  server::TThreadedServer server(processor, socket, std::make_shared<transport::TFramedTransportFactory>(),
                                 std::make_shared<protocol::TBinaryProtocolFactory>());
  std::thread serving([&] { server.serve(); });
  while (!Listens(port)) std::this_thread::yield();
  {
    Stubs client(std::make_shared<transport::TSocket>("127.0.0.1", port));
    Request(state, *client.calls);
  }
  server.stop();
  serving.join();
}
BENCHMARK(BM_RoundTrip_BareThrift)->Arg(0)->Arg(1)->ArgNames({"gui"})->UseRealTime();

void BM_RoundTrip_RpcServer(benchmark::State& state) {
  ServedEngine served;
  Request(state, *served.client->calls);
}
BENCHMARK(BM_RoundTrip_RpcServer)->Arg(0)->Arg(1)->ArgNames({"gui"})->UseRealTime();

// The client's side of an event channel: counts onSignedIn.
class Counter : public EngineEventsNull {
 public:
  void onSignedIn() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++count;
    heard.notify_all();
  }
  void WaitFor(long n) {
    std::unique_lock<std::mutex> lock(mutex);
    heard.wait(lock, [&] { return count >= n; });
  }
  std::mutex mutex;
  std::condition_variable heard;
  long count = 0;
};

// An event server like the client library's, on TCP or shared memory.
struct EventServer {
  explicit EventServer(bool sharedMemory) : counter(std::make_shared<Counter>()) {
    auto processor = std::make_shared<TMultiplexedProcessor>();
    processor->registerProcessor("EngineEvents", std::make_shared<EngineEventsProcessor>(counter));
    std::shared_ptr<transport::TServerTransport> transport;
    if (sharedMemory) {
      name = "rpc-bench-" + std::to_string(getpid());
      transport = std::make_shared<varko::priv::IpcServerTransport>(name, 1);
    } else {
      port = FreePort();
      transport = std::make_shared<transport::TServerSocket>("127.0.0.1", port);
    }
    server = std::make_shared<server::TSimpleServer>(processor, transport,
                                                     std::make_shared<transport::TFramedTransportFactory>(),
                                                     std::make_shared<protocol::TBinaryProtocolFactory>());
    thread = std::thread([this] { server->serve(); });
    if (sharedMemory) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
      while (!Listens(port)) std::this_thread::yield();
    }
  }
  ~EventServer() {
    server->stop();
    thread.join();
  }
  std::shared_ptr<transport::TTransport> Connect() const {
    if (port) return std::make_shared<transport::TSocket>("127.0.0.1", port);
    return std::make_shared<varko::priv::IpcTransport>(name, 1);
  }
  std::shared_ptr<Counter> counter;
  std::string name;
  std::uint16_t port = 0;
  std::shared_ptr<server::TSimpleServer> server;
  std::thread thread;
};

void BM_EventLatency_BareThrift(benchmark::State& state) {
  EventServer events(state.range(0) == 1);
  Stubs sender(events.Connect());
  long sent = 0;
  for (auto _ : state) {
    sender.events->onSignedIn();
    events.counter->WaitFor(++sent);
  }
}
BENCHMARK(BM_EventLatency_BareThrift)->Arg(0)->Arg(1)->ArgNames({"shm"})->UseRealTime();

void BM_EventLatency_RpcServer(benchmark::State& state) {
  const bool sharedMemory = state.range(0) == 1;
  EventServer events(sharedMemory);
  ServedEngine served;
  if (sharedMemory) {
    served.client->engine->openIpcEventChannel(events.name, 1);
  } else {
    served.client->engine->openTcpEventChannel(static_cast<std::int16_t>(events.port));
  }
  long sent = 0;
  for (auto _ : state) {
    served.account->Fire(mdl::UserAccountEvent::SignedIn);
    events.counter->WaitFor(++sent);
  }
}
BENCHMARK(BM_EventLatency_RpcServer)->Arg(0)->Arg(1)->ArgNames({"shm"})->UseRealTime();

}  // namespace
