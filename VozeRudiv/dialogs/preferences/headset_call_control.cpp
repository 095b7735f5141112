#include "dialogs/preferences/headset_call_control.h"

#include "rpc/server/enginehandler.h"
#include "rpc/server/rpcserver.h"

namespace gui {

namespace {

bool EitherHolds(const std::string& name, const std::string& device) {
  return !name.empty() && (name.find(device) != std::string::npos || device.find(name) != std::string::npos);
}

}  // namespace

bool HeadsetControlsDevice(const std::vector<RpcClientNames>& clients, const std::string& deviceName) {
  if (deviceName.empty()) return false;
  for (const RpcClientNames& client : clients) {
    if (client.clientType != kHeadsetConnectorClientType) continue;
    if (EitherHolds(client.productName, deviceName) || EitherHolds(client.clientName, deviceName)) return true;
  }
  return false;
}

std::vector<RpcClientNames> ConnectedRpcClients() {
  std::vector<RpcClientNames> clients;
  api::RpcServer::instance().forEachEngineHandler([&clients](api::EngineHandler& handler) {
    clients.push_back({handler.getClientType(), handler.getProductName(), handler.getClientName()});
  });
  return clients;
}

}  // namespace gui
