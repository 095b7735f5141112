#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "headset/connection_manager.h"
#include "headset/headset_connector.h"

namespace api {
class RpcServer;
}

class ThreadSwitcher;

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace varko {
class VarkoEngine;
}

namespace headset {

// Where a connector's RPC client looks for the engine and takes its timers.
struct ConnectorOptions {
  // The D-Bus address the engine is announced on; empty: the session bus.
  std::string busAddress;
  // Null: the program's timers.
  mdl::ITimerSource* timers = nullptr;
};

// A built-in connector over the RPC client library: made on the GUI thread,
// it starts the client with its identity at once. A connection that failed
// is tried again: the engine is asked to announce itself a few seconds later.
class RpcConnector : public mdl::HeadsetConnector {
 public:
  struct Identity {
    const char* clientId;
    const char* clientName;
  };

  RpcConnector(api::RpcServer& server, Identity identity, ConnectionManager::Texts texts,
               ConnectionManager::MakeDevices makeDevices, const ConnectorOptions& options);
  ~RpcConnector() override;

  void stop() override;
  // A device manager is up over a connection to the engine.
  bool Connected() const;
  int ConnectionErrors() const;

 private:
  void ScheduleRetry();

  std::shared_ptr<varko::VarkoEngine> engine_;
  // Owned by the engine.
  ConnectionManager* listener_ = nullptr;
  mdl::ITimerSource& timers_;
  std::unique_ptr<ThreadSwitcher> gui_;
  std::unique_ptr<mdl::IOneShotTimer> retry_;
};

}  // namespace headset
