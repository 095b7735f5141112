#pragma once

#include <memory>

#include "headset/rpc_connector.h"
#include "platform/headset/spokes_runtime.h"

namespace plantronics {

// The built-in Plantronics support: an RPC client of this process's engine
// whose manager opens a session of the runtime for each connection.
class PlantronicsConnector : public headset::RpcConnector {
 public:
  // `makeRuntime` is called for each connection's manager.
  PlantronicsConnector(api::RpcServer& server, spokes::SpokesRuntimeFactory makeRuntime,
                       const headset::ConnectorOptions& options = headset::ConnectorOptions());
};

}  // namespace plantronics
