#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

// A client connected to the program's RPC server, as the audio page sees it.
struct RpcClientNames {
  std::int32_t clientType = 0;
  std::string productName;
  std::string clientName;
};

// The client type the program's own headset connectors register with.
constexpr std::int32_t kHeadsetConnectorClientType = 1;

// Whether a connected headset connector controls the sound device of that
// name: its product name or its client name and the device name hold one
// another (case-sensitive; headsets name their sound devices after the
// product, with the card's words around it). Empty names match nothing.
bool HeadsetControlsDevice(const std::vector<RpcClientNames>& clients, const std::string& deviceName);

// The clients now connected to the program's RPC server.
std::vector<RpcClientNames> ConnectedRpcClients();

}  // namespace gui
