#include "client/priv/event_router.h"


#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include <pthread.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TSimpleServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "client/api/log_sink.h"
#include "client/priv/event_forwarders.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/transport/ipc_server_transport.h"
#include "rpc/transport/loopback_listener.h"
#include "rpc/transport/own_user_admission.h"

namespace varko {
namespace priv {

namespace {


// Tells the starting thread once the server accepts connections.
class Listening : public apache::thrift::server::TServerEventHandler {
 public:
  void preServe() override {
    std::call_once(once_, [this] { ready_.set_value(); });
  }
  std::future<void> future() { return ready_.get_future(); }

 private:
  std::once_flag once_;
  std::promise<void> ready_;
};

// The loopback port answers every user of the machine, and the server serves
// one connection at a time: another user's program that came first could feed
// it events or hold it while the engine's connection waits. Such a connection
// is shut at accept, before anything of it is read. A shared-memory channel is
// the user's alone.
class OwnUserOnly : public apache::thrift::TProcessorFactory {
 public:
  explicit OwnUserOnly(std::shared_ptr<apache::thrift::TProcessor> processor) : processor_(std::move(processor)) {}

  std::shared_ptr<apache::thrift::TProcessor> getProcessor(const apache::thrift::TConnectionInfo& connection) override {
    auto* transport = connection.transport.get();
    if (dynamic_cast<apache::thrift::transport::TSocket*>(transport) && !IsOwnUsersTcpPeer(transport)) {
      Log(0, "Refusing an event connection of another user", __FILE__, __LINE__, __func__);
      return RefuseConnection(transport);
    }
    return processor_;
  }

 private:
  std::shared_ptr<apache::thrift::TProcessor> processor_;
};

}  // namespace

class EventRouter::Forwarders {
 public:
  std::shared_ptr<CallStateEventsForwarder> callState = std::make_shared<CallStateEventsForwarder>();
  std::shared_ptr<CallLifecycleEventsForwarder> lifecycle = std::make_shared<CallLifecycleEventsForwarder>();
  std::shared_ptr<EngineEventsForwarder> engine = std::make_shared<EngineEventsForwarder>();
};

EventRouter::EventRouter() : forwarders_(std::make_shared<Forwarders>()) {
  setCallStateEvents(nullptr);
  setCallLifecycleEvents(nullptr);
  setEngineEvents(nullptr);
}

EventRouter::~EventRouter() { stop(); }

std::uint16_t EventRouter::getPort() { return port_; }

std::string EventRouter::getChannelName(std::uint32_t serviceId) {
  if (token_.empty()) token_ = varko::RandomHex(16);
  return std::string(kEventChannelPrefix) + "_" + std::to_string(serviceId) + "_" + token_;
}

void EventRouter::startWithTcp() {
  // The port is the one bound (never probed, so never waited for), and the
  // listener accepts while the server serves the engine's connection: a
  // neighbour's connections are closed at once instead of filling the
  // port's queue (see rpc/transport/loopback_listener.h).
  LoopbackListener::Options options;
  // The engine connects once; a second connection of ours waits its turn.
  options.pendingBound = 4;
  options.log = [](const std::string& text) { Log(1, text, __FILE__, __LINE__, "EventRouter"); };
  auto listener = LoopbackListener::InRange(kFirstPort, kLastPort, std::move(options));
  port_ = listener->port();
  Log(4, "Starting EventRouter on port " + std::to_string(port_), __FILE__, __LINE__, __func__);
  doStart(std::move(listener));
}

void EventRouter::startWithIpc(std::uint32_t serviceId, std::uint32_t channel) {
  Log(4, "Starting EventRouter with IPC", __FILE__, __LINE__, __func__);
  doStart(std::make_shared<IpcServerTransport>(getChannelName(serviceId), static_cast<std::int32_t>(channel)));
}

void EventRouter::doStart(std::shared_ptr<apache::thrift::transport::TServerTransport> transport) {
  processor_ = std::make_shared<apache::thrift::TMultiplexedProcessor>();
  processor_->registerProcessor("CallStateEvents",
                                std::make_shared<remoting::CallStateEventsProcessor>(forwarders_->callState));
  processor_->registerProcessor("CallLifecycleEvents",
                                std::make_shared<remoting::CallLifecycleEventsProcessor>(forwarders_->lifecycle));
  processor_->registerProcessor("EngineEvents", std::make_shared<remoting::EngineEventsProcessor>(forwarders_->engine));
  server_ = std::make_shared<apache::thrift::server::TSimpleServer>(
      std::make_shared<OwnUserOnly>(processor_), transport,
      std::make_shared<apache::thrift::transport::TFramedTransportFactory>(),
      std::make_shared<apache::thrift::protocol::TBinaryProtocolFactory>());
  auto listening = std::make_shared<Listening>();
  server_->setServerEventHandler(listening);
  std::future<void> ready = listening->future();
  auto server = server_;
  auto failed = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([server, listening, failed] {
    pthread_setname_np(pthread_self(), "EventRouter");
    Log(4, "Starting EventRouter thread", __FILE__, __LINE__, __func__);
    try {
      server->serve();
    } catch (const std::exception& e) {
      failed->store(true);
      Log(0, std::string("Error in EventRouter thread: ") + e.what(), __FILE__, __LINE__, __func__);
    } catch (...) {
      failed->store(true);
      Log(0, "Unknown error in EventRouter thread", __FILE__, __LINE__, __func__);
    }
    listening->preServe();
  });
  // The engine is told where to connect only once the server listens; a
  // server that failed to listen has ended its thread by then.
  if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready || failed->load()) {
    server_->stop();
    thread_.join();
    throw std::runtime_error("The event channel does not listen");
  }
}

void EventRouter::setCallStateEvents(remoting::CallStateEventsIf* handler) {
  forwarders_->callState->set(handler ? std::shared_ptr<remoting::CallStateEventsIf>(handler)
                                      : std::make_shared<remoting::CallStateEventsNull>());
}

void EventRouter::setCallLifecycleEvents(remoting::CallLifecycleEventsIf* handler) {
  forwarders_->lifecycle->set(handler ? std::shared_ptr<remoting::CallLifecycleEventsIf>(handler)
                                      : std::make_shared<remoting::CallLifecycleEventsNull>());
}

void EventRouter::setEngineEvents(remoting::EngineEventsIf* handler) {
  forwarders_->engine->set(handler ? std::shared_ptr<remoting::EngineEventsIf>(handler)
                                   : std::make_shared<remoting::EngineEventsNull>());
}

void EventRouter::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace priv
}  // namespace varko
