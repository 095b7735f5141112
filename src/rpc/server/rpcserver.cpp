#include "rpc/server/rpcserver.h"

#include <pthread.h>

#include <cstdio>
#include <stdexcept>

#include <thrift/TOutput.h>
#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TBufferTransports.h>

#include "brisolutils/text_conversions.h"
#include "rpc/events/asynceventqueue.h"
#include "rpc/events/rpc_log.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/registry/service_registry.h"
#include "rpc/server/enginehandler.h"
#include "rpc/server/processorfactory.h"
#include "rpc/transport/loopback_listener.h"

namespace api {

namespace {


// Compares in a time that does not tell how much of the key was right.
bool SameKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// No text or list of the interface comes near these; a frame holds 16 MB at most.
constexpr std::int32_t kStringLimit = 1 << 20;
constexpr std::int32_t kContainerLimit = 1 << 16;
// Connections served at once (a thread each), and accepted ones of this user
// that may wait for a place.
constexpr std::int64_t kClientLimit = 128;
constexpr std::size_t kWaitingLimit = 32;

// The port is bound before anything else is done with it, and the listener
// accepts whatever the server does: see rpc/transport/loopback_listener.h.
varko::priv::LoopbackListener::Options ListenerOptions() {
  varko::priv::LoopbackListener::Options options;
  options.pendingBound = kWaitingLimit;
  options.log = [](const std::string& text) { BLOG_WARNING(RpcLog()) << brisol::Utf8ToWide(text); };
  return options;
}

void DefaultThriftOutput(const char* message) { std::fprintf(stderr, "Thrift: %s\n", message); }

// Tells the server when its socket listens.
class ServerEventRouter : public apache::thrift::server::TServerEventHandler {
 public:
  explicit ServerEventRouter(RpcServer& server) : server_(server) {}
  void preServe() override { server_.onStarted(); }

 private:
  RpcServer& server_;
};

}  // namespace

void LogThriftError(const char* message) { BLOG_ERROR(ThriftLog()) << brisol::Utf8ToWide(message ? message : ""); }

RpcServer& RpcServer::instance() {
  static RpcServer server;
  return server;
}

RpcServer::RpcServer() : builtInKey_(varko::RandomHex(32)), eventQueueBound_(AsyncEventQueue::kDefaultBound) {
  apache::thrift::GlobalOutput.setOutputFunction(&LogThriftError);
}

RpcServer::~RpcServer() {
  stop();
  apache::thrift::GlobalOutput.setOutputFunction(&DefaultThriftOutput);
}

void RpcServer::prepareRegistry() {
  if (!registry_) registry_ = std::make_shared<tcp_pnp::ServiceRegistry>(varko::kRpcServiceName, false, 3, busAddress_);
}

void RpcServer::startWithTcp(boost::shared_ptr<mdl::IUserAccount> account) {
  prepareRegistry();
  // A bind never waits for another program, however its port is used.
  auto listener = varko::priv::LoopbackListener::InRange(varko::kFirstPort, varko::kLastPort, ListenerOptions());
  port_ = listener->port();
  registry_->registerPort(port_, std::string(), 0);
  BLOG_TRACE(RpcLog()) << L"Starting RPC server on allocated port " << port_;
  doStart(std::move(account), std::move(listener));
}

void RpcServer::startWithTcp(boost::shared_ptr<mdl::IUserAccount> account, std::uint16_t port) {
  prepareRegistry();
  auto listener = varko::priv::LoopbackListener::OnPort(port, ListenerOptions());
  port_ = port;
  registry_->registerPort(port_, std::string(), 0);
  BLOG_TRACE(RpcLog()) << L"Starting RPC server on fixed port " << port_;
  doStart(std::move(account), std::move(listener));
}

void RpcServer::doStart(boost::shared_ptr<mdl::IUserAccount> account,
                        std::shared_ptr<varko::priv::LoopbackListener> transport) {
  factory_ = std::make_shared<ProcessorFactory>(*this, std::move(account));
  serverTransport_ = std::move(transport);
  server_ = std::make_shared<apache::thrift::server::TThreadedServer>(
      factory_, serverTransport_, std::make_shared<apache::thrift::transport::TFramedTransportFactory>(),
      // A length no frame can hold is refused before anything is allocated for it.
      std::make_shared<apache::thrift::protocol::TBinaryProtocolFactory>(kStringLimit, kContainerLimit, false, true),
      // Joinable: the server's loop joins every connection's thread before it
      // returns. Detached ones could still be finishing inside the server
      // while it is destroyed.
      std::make_shared<apache::thrift::concurrency::ThreadFactory>(false));
  // A thread for each connection, so a bound: past it the listener keeps
  // a few waiting and closes the rest at once (a client is never left in
  // a full queue).
  server_->setConcurrentClientLimit(kClientLimit);
  server_->setServerEventHandler(std::make_shared<ServerEventRouter>(*this));
  serving_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::thread([this] { run(); });
}

void RpcServer::run() {
  pthread_setname_np(pthread_self(), "RpcServer::run");
  BLOG_TRACE(RpcLog()) << L"Starting RPC server thread";
  try {
    server_->serve();
  } catch (const std::exception& e) {
    BLOG_ERROR(RpcLog()) << L"Error in RPC server thread: " << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(RpcLog()) << L"Unknow error in RPC server thread";
  }
}

void RpcServer::onStarted() {
  BLOG_INFO(RpcLog()) << L"RPC server running. Start advertizing the service";
  // The announcement belongs to the GUI thread, where the session bus is served.
  const std::shared_ptr<tcp_pnp::ServiceRegistry> registry = registry_;
  const std::shared_ptr<std::atomic<bool>> serving = serving_;
  const bool posted = factory_->switcher().Post([registry, serving] {
    if (!serving->load()) return;
    try {
      registry->advertise();
    } catch (const std::exception& e) {
      BLOG_ERROR(RpcLog()) << L"Error when advertizing RPC service: " << brisol::Utf8ToWide(e.what());
    } catch (...) {
      BLOG_ERROR(RpcLog()) << L"Unknow error when advertizing RPC service";
    }
  });
  if (!posted) BLOG_ERROR(RpcLog()) << L"Error when advertizing RPC service: the GUI thread takes no work";
}

void RpcServer::stop() {
  if (serving_) serving_->store(false);
  if (registry_) registry_->withdraw();
  // Requests waiting for the GUI thread are refused first: this thread is the
  // GUI thread, and the connections must end before the server's loop does.
  if (factory_) factory_->switcher().Close();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  if (serverTransport_) serverTransport_->close();
  port_ = 0;
  server_.reset();
  serverTransport_.reset();
  factory_.reset();
}

bool RpcServer::isRunning() const { return server_ && thread_.joinable(); }

std::uint16_t RpcServer::getPort() const { return registry_ ? registry_->getPort() : 0; }

std::int32_t RpcServer::getServiceId() const { return registry_ ? registry_->getServiceId() : 0; }

void RpcServer::forEachEngineHandler(const std::function<void(EngineHandler&)>& function) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (EngineHandler* handler : handlers_) function(*handler);
}

RpcServer::HandlerSignal::Connection RpcServer::connectEngineHandlerAdded(const HandlerSignal::Slot& slot) {
  return engineHandlerAdded_.Connect(slot);
}

void RpcServer::addEngineHandler(EngineHandler* handler) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.insert(handler);
  }
  engineHandlerAdded_(*handler);
}

void RpcServer::removeEngineHandler(EngineHandler* handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.erase(handler);
}

void RpcServer::setAcceptedApiKeys(const std::vector<std::string>& keys) {
  std::lock_guard<std::mutex> lock(keysMutex_);
  acceptedKeys_.clear();
  for (const std::string& key : keys) {
    if (!key.empty()) acceptedKeys_.push_back(key);
  }
}

KeyAttempts::Outcome RpcServer::checkApiKey(uid_t peer, const std::string& key) {
  // The built-in key is random and as long as a key gets: no guess reaches
  // it, and the program's own clients are never held back by a guesser.
  if (SameKey(key, builtInKey_)) return KeyAttempts::Outcome::Right;
  return keyAttempts_.Try(peer, [&] {
    bool accepted = false;
    std::lock_guard<std::mutex> lock(keysMutex_);
    for (const std::string& candidate : acceptedKeys_) accepted |= SameKey(key, candidate);
    return accepted;
  });
}

}  // namespace api
