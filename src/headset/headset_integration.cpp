/*
 * Creates the built-in headset connectors and settles which headset client may serve a vendor when
 * another application brings its own. Start makes the connectors and then subscribes to the
 * server's client-started notification; Stop ends and destroys them, while the subscription stays
 * until it is replaced or this object goes. The arbitration is done by static functions that work
 * on the server's list of handlers and use no member of this class.
 */
#include "headset/headset_integration.h"

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "headset/headset_identity.h"
#include "headset/jabra/jabra_connector.h"
#include "headset/plantronics/plantronics_connector.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/server/enginehandler.h"
#include "rpc/server/rpcserver.h"

namespace mdl {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

HeadsetIntegration::HeadsetIntegration(api::RpcServer& rpcServer, HeadsetLibraries libraries,
                                       headset::ConnectorOptions options)
    : rpcServer_(rpcServer), libraries_(std::move(libraries)), options_(std::move(options)) {}

// Stop returns at once if Start was not called; the subscription still has to go here, because
// Stop leaves it.
HeadsetIntegration::~HeadsetIntegration() {
  Stop();
  subscription_.reset();
  connectors_.clear();
}

void HeadsetIntegration::Start() {
  // Set before the attempt, so that Stop also ends a connector that was made before a later step
  // threw.
  started_ = true;
  try {
    BLOG_DEBUG(brisol::log_channel::headset) << L"Starting HeadsetIntegration.";
    // Keeps a second Start from adding another set of connectors. After Stop the list is empty and
    // they are made anew.
    if (connectors_.empty()) CreateConnectors();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::headset) << L"Error when starting HeadsetIntegration: "
                                             << brisol::Utf8ToWide(boost::diagnostic_information(e));
  }
}

void HeadsetIntegration::CreateConnectors() {
  // A vendor is left out when it was disabled beforehand or has no library factory.
  if (!plantronicsDisabled_ && libraries_.plantronics) {
    connectors_.push_back(
        std::make_unique<plantronics::PlantronicsConnector>(rpcServer_, libraries_.plantronics, options_));
  }
  if (!jabraDisabled_ && libraries_.jabra) {
    connectors_.push_back(std::make_unique<jabra::JabraConnector>(rpcServer_, libraries_.jabra(), options_));
  }
  // The notification can come on another thread, so the lambda takes the server alone and stays
  // away from the members, which belong to the GUI thread.
  api::RpcServer* server = &rpcServer_;
  subscription_ = rpcServer_.connectClientStarted(
      [server](api::EngineHandler& client) { OnRpcClientConnected(*server, client); });
}

void HeadsetIntegration::Stop() {
  if (!started_) return;
  BLOG_ERROR(brisol::log_channel::headset) << L"Stopping HeadsetIntegration";
  // The RPC clients are ended first, then the connectors are destroyed. Clearing the list also
  // keeps a later Stop from calling stop() twice on one connector.
  for (auto& connector : connectors_) connector->stop();
  connectors_.clear();
  started_ = false;
}

void HeadsetIntegration::DisableJabra() {
  BLOG_DEBUG(brisol::log_channel::headset) << L"Jabra built-in support disabled";
  // The flag keeps later starts from making the connector; the call below switches off a client
  // that is already registered.
  jabraDisabled_ = true;
  DisableIntegration(rpcServer_, varko::kMakerVendorId, headset::kJabraClientId);
}

void HeadsetIntegration::DisablePlantronics() {
  BLOG_DEBUG(brisol::log_channel::headset) << L"Plantronics built-in support disabled";
  plantronicsDisabled_ = true;
  DisableIntegration(rpcServer_, varko::kMakerVendorId, headset::kPlantronicsClientId);
}

void HeadsetIntegration::DisableIntegration(api::RpcServer& server, const char* vendorId, const char* clientId) {
  BLOG_DEBUG(brisol::log_channel::headset) << L"Disable integration for " << brisol::Utf8ToWide(vendorId) << L" / "
                                           << brisol::Utf8ToWide(clientId);
  server.forEachEngineHandler([&](api::EngineHandler& handler) {
    if (handler.getVendorId() == vendorId && handler.getClientId() == clientId) handler.setEnabled(false);
  });
}

// Compares without regard to case: client id "my-Jabra-bridge" becomes "MY-JABRA-BRIDGE", which
// contains "JABRA".
bool HeadsetIntegration::ClientMentions(api::EngineHandler& client, const char* word) {
  const std::string upperWord = Upper(word);
  return Upper(client.getVendorId()).find(upperWord) != std::string::npos ||
         Upper(client.getClientId()).find(upperWord) != std::string::npos;
}

bool HeadsetIntegration::HasOutsideIntegration(api::RpcServer& server, const char* word) {
  bool found = false;
  server.forEachEngineHandler([&](api::EngineHandler& handler) {
    // The built-in clients have to be left out by vendor id: "varko-jabra-headset" contains
    // "jabra" itself and would otherwise count as its own rival.
    if (handler.getClientType() == headset::kHeadsetClientType && handler.getVendorId() != varko::kMakerVendorId &&
        ClientMentions(handler, word)) {
      found = true;
    }
  });
  return found;
}

void HeadsetIntegration::OnRpcClientConnected(api::RpcServer& server, api::EngineHandler& client) {
  const std::string vendorId = client.getVendorId();
  const std::string clientId = client.getClientId();
  BLOG_DEBUG(brisol::log_channel::headset) << L"Handle RPC Client connected: " << brisol::Utf8ToWide(vendorId)
                                           << L" / " << brisol::Utf8ToWide(clientId);
  if (client.getClientType() != headset::kHeadsetClientType) return;
  if (vendorId == varko::kMakerVendorId) {
    // The built-in client came second: an outside one is already registered, so the newcomer is
    // switched off.
    if (clientId == headset::kPlantronicsClientId && HasOutsideIntegration(server, "plantronics")) {
      client.setEnabled(false);
    }
    if (clientId == headset::kJabraClientId && HasOutsideIntegration(server, "jabra")) client.setEnabled(false);
    return;
  }
  // The outside client came second: the built-in one registered earlier is switched off instead.
  // Together the two branches give the same result in either order of arrival.
  if (clientId != headset::kPlantronicsClientId && ClientMentions(client, "plantronics")) {
    DisableIntegration(server, varko::kMakerVendorId, headset::kPlantronicsClientId);
  }
  if (clientId != headset::kJabraClientId && ClientMentions(client, "jabra")) {
    DisableIntegration(server, varko::kMakerVendorId, headset::kJabraClientId);
  }
}

}  // namespace mdl
