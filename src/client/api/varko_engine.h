#pragma once
// The RPC client library: how a program on this machine finds the engine's
// RPC service, connects and announces itself (see docs/rpc.md).
//
//   auto engine = varko::VarkoEngine::create();
//   engine->setEventListener(new MyListener);   // shouldConnect, onConnected, ...
//   engine->start(varko::remoting::ClientTypeHeadset, apiKey, vendorId, vendorName, clientId, clientName);

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "client/priv/service_discovery.h"
#include "rpc_idl/varko_remoting_types.h"

namespace varko {

class VarkoClient;

// What the engine object tells its user. Calls come on the library's
// discovery thread, one at a time.
class IVarkoEngineEvents {
 public:
  virtual ~IVarkoEngineEvents() = default;
  // A service was found; true connects to it.
  virtual bool shouldConnect(std::uint32_t serviceId, const std::string& serviceName) = 0;
  // Connected, and the identity was accepted.
  virtual void onConnected(std::uint32_t serviceId, std::shared_ptr<VarkoClient> client) = 0;
  // Connecting, announcing or onConnected failed.
  virtual void onConnectionError(std::uint32_t serviceId, const std::string& message) = 0;
  // The connection is about to be closed: the service stopped or the connection broke.
  virtual void onDisconnecting(std::uint32_t serviceId) = 0;
};

class VarkoEngine : public tcp_pnp::IServiceDiscoveryEvents, public std::enable_shared_from_this<VarkoEngine> {
 public:
  // `busAddress` empty: the user's session bus.
  static std::shared_ptr<VarkoEngine> create(const std::string& busAddress = std::string());
  ~VarkoEngine() override;

  // Takes the listener over, deleting the one it replaces.
  void setEventListener(IVarkoEngineEvents* listener);
  // Event channels over shared memory even when the connection is over TCP.
  void setSharedMemoryEvents(bool enabled);
  bool sharedMemoryEvents() const { return sharedMemoryEvents_; }
  // Stores the identity and starts discovery; throws when the bus cannot be reached.
  void start(remoting::ClientType clientType, const std::string& apiKey, const std::string& vendorId,
             const std::string& vendorName, const std::string& clientId, const std::string& clientName);
  // Ends discovery and closes every connection, without telling the listener;
  // a connection being made is cut first, so that a stop on the thread the
  // engine answers on does not wait for it.
  void stop();
  // Asks the running engines to announce themselves again: a listener that
  // refused or failed one gets another `shouldConnect` for it. False when not started.
  bool askAgain() { return discovery_.askAgain(); }

  void onServiceStarted(std::uint32_t serviceId, std::uint16_t port, std::uint64_t value,
                        const std::string& name) override;
  void onServiceStopped(std::uint32_t serviceId) override;
  // A connection found broken; handled on the discovery thread, after the call that found it.
  void onConnectionLost(std::uint32_t serviceId);

 private:
  explicit VarkoEngine(const std::string& busAddress);

  // While it lives, the client is the one being connected, which stop cuts;
  // throws when stop has begun.
  class Connecting {
   public:
    Connecting(VarkoEngine& engine, std::shared_ptr<VarkoClient> client);
    ~Connecting();
    Connecting(const Connecting&) = delete;
    Connecting& operator=(const Connecting&) = delete;

   private:
    VarkoEngine& engine_;
  };

  tcp_pnp::ServiceDiscovery discovery_;
  std::recursive_mutex mutex_;
  std::unique_ptr<IVarkoEngineEvents> listener_;
  std::map<std::uint32_t, std::shared_ptr<VarkoClient>> clients_;
  remoting::ClientType clientType_ = remoting::ClientTypeUnknown;
  std::string apiKey_, vendorId_, vendorName_, clientId_, clientName_;
  bool sharedMemoryEvents_ = false;
  // Apart from mutex_, which the discovery thread holds while it connects.
  std::mutex connectingMutex_;
  std::shared_ptr<VarkoClient> connecting_;
  bool stopping_ = false;
};

}  // namespace varko
