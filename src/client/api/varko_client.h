#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "rpc_idl/CallService.h"
#include "rpc_idl/RpcEngine.h"

namespace apache {
namespace thrift {
namespace protocol {
class TProtocol;
}
namespace transport {
class TSocket;
class TTransport;
}
}  // namespace thrift
}  // namespace apache

namespace varko {

namespace remoting {
class CallLifecycleEventsIf;
class CallStateEventsIf;
class EngineEventsIf;
}  // namespace remoting

namespace priv {
class EventRouter;
}

class VarkoClient;
class VarkoEngine;

// The engine's CallService on one connection, as the generated stub has it,
// plus the handlers of the events the engine sends back.
class CallService : public remoting::CallServiceClient {
 public:
  CallService(std::shared_ptr<apache::thrift::protocol::TProtocol> protocol, VarkoClient& client)
      : remoting::CallServiceClient(protocol), client_(client) {}

  // Each opens the event channel on first use and takes the handler over
  // (deleting the one it replaces); throws "Not connected to server" without
  // a connection, and then the handler stays the caller's.
  void setCallStateEventsHandler(remoting::CallStateEventsIf* handler);
  void setCallLifecycleEventsHandler(remoting::CallLifecycleEventsIf* handler);
  void setEngineEventsHandler(remoting::EngineEventsIf* handler);

 private:
  VarkoClient& client_;
};

// One connection to one engine service found by discovery.
class VarkoClient {
 public:
  // Connects at once: over TCP at 127.0.0.1 on the port, or over shared
  // memory when the port is 1. Throws the transport's error.
  VarkoClient(std::weak_ptr<VarkoEngine> engine, std::uint32_t serviceId, std::uint16_t port, std::uint64_t value,
              const std::string& name);
  ~VarkoClient();
  VarkoClient(const VarkoClient&) = delete;
  VarkoClient& operator=(const VarkoClient&) = delete;

  // RpcEngine.start with interface version 1.
  void start(remoting::ClientType clientType, const std::string& apiKey, const std::string& vendorId,
             const std::string& vendorName, const std::string& clientId, const std::string& clientName);
  // The call stub; null after close.
  CallService* getCallService();
  remoting::priv::RpcEngineClient* getRpcEngine();
  // Opens the event channel once: shared memory when the connection is over
  // shared memory or the engine object asks for it, TCP otherwise.
  void openEventChannel();
  void close();
  // Ends the connection's socket at once, without waiting for the call
  // running on it: that call fails and returns. For a thread that must not
  // wait for an answer (the engine may be waiting for that thread). The
  // client is closed as usual afterwards.
  void interrupt();
  std::uint32_t getServiceId() const { return serviceId_; }
  bool isOpen() const;
  // Serialises the stubs' calls for callers on several threads.
  std::recursive_mutex& callMutex() { return callMutex_; }

 private:
  friend class CallService;
  void checkOpen() const;
  priv::EventRouter& router();

  const std::uint32_t serviceId_;
  std::int32_t ipcChannel_ = 0;
  const bool useIpc_;
  bool sharedMemoryEvents_ = false;
  std::weak_ptr<VarkoEngine> engine_;
  std::shared_ptr<priv::EventRouter> eventRouter_;
  std::unique_ptr<remoting::priv::RpcEngineClient> rpcEngine_;
  std::unique_ptr<CallService> callService_;
  std::shared_ptr<apache::thrift::transport::TTransport> transport_;
  // The TCP socket under the transport; null over shared memory.
  std::shared_ptr<apache::thrift::transport::TSocket> socket_;
  std::shared_ptr<apache::thrift::protocol::TProtocol> protocol_;
  // Read without the call lock by isOpen and the stub getters.
  std::atomic<bool> closed_{false};
  std::recursive_mutex callMutex_;
};

}  // namespace varko
