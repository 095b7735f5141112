#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "headset/rpc_connector.h"
#include "platform/headset/jabra_library.h"
#include "platform/headset/spokes_runtime.h"

namespace api {
class EngineHandler;
class RpcServer;
}  // namespace api

namespace mdl {

class HeadsetConnector;

// What the headset integration makes its connectors' libraries with.
struct HeadsetLibraries {
  jabra::JabraLibraryFactory jabra;
  plantronics::spokes::SpokesRuntimeFactory plantronics;
};

// Starts and stops the built-in headset connectors (Plantronics, then Jabra)
// and switches a vendor's built-in client off at the engine when another
// application brings its own integration for that vendor. GUI thread.
class HeadsetIntegration : private boost::noncopyable {
 public:
  HeadsetIntegration(api::RpcServer& rpcServer, HeadsetLibraries libraries,
                     headset::ConnectorOptions options = headset::ConnectorOptions());
  virtual ~HeadsetIntegration();

  void Start();
  void Stop();
  void DisableJabra();
  void DisablePlantronics();

  const std::vector<std::unique_ptr<HeadsetConnector>>& Connectors() const { return connectors_; }

  // The handler of the server's client-started notification (on the thread
  // that served the client's start).
  static void OnRpcClientConnected(api::RpcServer& server, api::EngineHandler& client);
  static void DisableIntegration(api::RpcServer& server, const char* vendorId, const char* clientId);
  static bool HasOutsideIntegration(api::RpcServer& server, const char* word);
  static bool ClientMentions(api::EngineHandler& client, const char* word);

 private:
  void CreateConnectors();

  api::RpcServer& rpcServer_;
  HeadsetLibraries libraries_;
  headset::ConnectorOptions options_;
  bool started_ = false;
  std::vector<std::unique_ptr<HeadsetConnector>> connectors_;
  Signal<void(api::EngineHandler&)>::Connection subscription_;
  bool jabraDisabled_ = false;
  bool plantronicsDisabled_ = false;
};

}  // namespace mdl
