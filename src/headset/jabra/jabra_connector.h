#pragma once

#include <memory>

#include "headset/rpc_connector.h"
#include "platform/headset/jabra_library.h"

namespace jabra {

// The built-in Jabra support: an RPC client of this process's engine whose
// device manager drives the Jabra headsets through the library.
class JabraConnector : public headset::RpcConnector {
 public:
  JabraConnector(api::RpcServer& server, std::shared_ptr<IJabraLibrary> library,
                 const headset::ConnectorOptions& options = headset::ConnectorOptions());
};

}  // namespace jabra
