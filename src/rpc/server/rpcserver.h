#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "rpc/server/key_attempts.h"

namespace apache {
namespace thrift {
namespace server {
class TThreadedServer;
}
}  // namespace thrift
}  // namespace apache

namespace varko {
namespace priv {
class LoopbackListener;
}
}  // namespace varko

namespace mdl {
class IUserAccount;
}

namespace tcp_pnp {
class ServiceRegistry;
}

namespace api {

class EngineHandler;
class ProcessorFactory;

// The engine's Thrift server on 127.0.0.1: RpcEngine and CallService on every
// connection, one thread per connection, announced to the desktop session as
// "varko-eng-rpc" once it listens. Start, stop and the port belong to the GUI
// thread.
class RpcServer : private boost::noncopyable {
 public:
  using HandlerSignal = Signal<void(EngineHandler&)>;

  static RpcServer& instance();
  RpcServer();
  ~RpcServer();

  // On the first port from 9000 to 9999 that takes a bind, else on one the
  // kernel chooses (announced as any other); the port is bound before this
  // returns, and nothing waits for another program.
  void startWithTcp(boost::shared_ptr<mdl::IUserAccount> account);
  // On the given port; throws "Could not register the service since the
  // requested port is not available" when it is taken.
  void startWithTcp(boost::shared_ptr<mdl::IUserAccount> account, std::uint16_t port);
  void stop();
  bool isRunning() const;
  std::uint16_t getPort() const;
  // The id the service is announced under; 0 while it is not.
  std::int32_t getServiceId() const;

  void forEachEngineHandler(const std::function<void(EngineHandler&)>& function);
  HandlerSignal::Connection connectEngineHandlerAdded(const HandlerSignal::Slot& slot);
  HandlerSignal::Connection connectClientStarted(const HandlerSignal::Slot& slot) {
    return connectEngineHandlerAdded(slot);
  }
  void addEngineHandler(EngineHandler* handler);
  void removeEngineHandler(EngineHandler* handler);
  void onStarted();

  // The keys outside applications may be admitted with (a setting of the program).
  void setAcceptedApiKeys(const std::vector<std::string>& keys);
  // The key of this process's own clients: made at random for every run and
  // known to nothing outside the process.
  const std::string& builtInApiKey() const { return builtInKey_; }
  // Whether a client's start from `peer` (the connection's user) may go on:
  // the built-in key always counts, a key of the setting only while the peer
  // is not held back by earlier wrong keys (KeyAttempts).
  KeyAttempts::Outcome checkApiKey(uid_t peer, const std::string& key);
  // Tests run the pauses on a clock of their own.
  void setKeyAttemptClock(KeyAttempts::Clock clock) { keyAttempts_.SetClock(std::move(clock)); }
  // How many events a client may leave untaken before it is dropped.
  void setEventQueueBound(std::size_t bound) { eventQueueBound_ = bound; }
  std::size_t eventQueueBound() const { return eventQueueBound_; }
  // The D-Bus address the service is announced on; empty: the session bus.
  void setBusAddress(const std::string& address) { busAddress_ = address; }

 private:
  void prepareRegistry();
  void doStart(boost::shared_ptr<mdl::IUserAccount> account,
               std::shared_ptr<varko::priv::LoopbackListener> transport);
  void run();

  std::uint16_t port_ = 0;
  std::thread thread_;
  HandlerSignal engineHandlerAdded_;
  std::shared_ptr<tcp_pnp::ServiceRegistry> registry_;
  std::shared_ptr<ProcessorFactory> factory_;
  std::shared_ptr<apache::thrift::server::TThreadedServer> server_;
  std::shared_ptr<varko::priv::LoopbackListener> serverTransport_;
  std::mutex mutex_;
  std::set<EngineHandler*> handlers_;

  mutable std::mutex keysMutex_;
  std::vector<std::string> acceptedKeys_;
  const std::string builtInKey_;
  KeyAttempts keyAttempts_;
  std::atomic<std::size_t> eventQueueBound_;
  std::string busAddress_;
  // Cleared when the server stops, so that an announcement posted late is not made.
  std::shared_ptr<std::atomic<bool>> serving_;
};

// Where the Thrift library's own messages go while a server exists.
void LogThriftError(const char* message);

}  // namespace api
