#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/api/varko_engine.h"
#include "headset/device_manager.h"
#include "headset/engine_link.h"

namespace api {
class RpcServer;
}

namespace headset {

// What a built-in connector's RPC client listener does for either vendor:
// it accepts the engine of its own process only, builds the vendor's device
// manager for each connection and tears it down when the connection goes.
// After a connection that failed it forgets the service, so that the next
// announcement of the engine (which `retry` asks for) is taken again.
class ConnectionManager : public varko::IVarkoEngineEvents {
 public:
  struct Texts {
    const wchar_t* accepting;   // + the service id
    const wchar_t* starting;
    const wchar_t* connected;
    const wchar_t* connectionError;  // + the message
    const wchar_t* disconnected;
  };
  using MakeDevices = std::function<std::unique_ptr<DeviceManager>(EngineLink)>;

  ConnectionManager(api::RpcServer& server, Texts texts, MakeDevices makeDevices, std::function<void()> retry);
  ~ConnectionManager() override;

  bool shouldConnect(std::uint32_t serviceId, const std::string& serviceName) override;
  void onConnected(std::uint32_t serviceId, std::shared_ptr<varko::VarkoClient> client) override;
  void onConnectionError(std::uint32_t serviceId, const std::string& message) override;
  void onDisconnecting(std::uint32_t serviceId) override;

  // Ends a call to the engine that is running now (the engine may be
  // waiting for the thread that calls this); the connection goes afterwards.
  void Interrupt();
  bool Connected();
  std::uint32_t AcceptedServiceId();
  // Connections that failed so far.
  int ConnectionErrors();

 private:
  void TearDown();
  void SetClient(std::shared_ptr<varko::VarkoClient> client);

  api::RpcServer& server_;
  const Texts texts_;
  MakeDevices makeDevices_;
  std::function<void()> retry_;
  std::mutex mutex_;
  std::uint32_t accepted_ = 0;
  int errors_ = 0;
  std::unique_ptr<ClientCallService> calls_;
  // Apart from mutex_, which is held while a connection is being set up.
  std::mutex clientMutex_;
  std::shared_ptr<varko::VarkoClient> client_;
  std::unique_ptr<DeviceManager> manager_;
};

}  // namespace headset
