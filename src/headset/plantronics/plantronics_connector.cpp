/*
 * Supplies the shared RPC connector with the Plantronics client identity, log texts and a factory
 * that turns an engine link into a PlantronicsManager.
 */
#include "headset/plantronics/plantronics_connector.h"

#include "headset/headset_identity.h"
#include "headset/plantronics/plantronics_manager.h"

namespace plantronics {

namespace {

const headset::ConnectionManager::Texts kTexts = {
    L"Plantronics integration accepting connection to service #", L"Starting Plantronics integration.",
    L"Plantronics integration connected!", L"Plantronics integration connection error: ",
    L"Disconnected. Stopping Plantronics integration."};

}  // namespace

PlantronicsConnector::PlantronicsConnector(api::RpcServer& server, spokes::SpokesRuntimeFactory makeRuntime,
                                           const headset::ConnectorOptions& options)
    : headset::RpcConnector(
          server, {headset::kPlantronicsClientId, headset::kPlantronicsClientName}, kTexts,
          [makeRuntime](headset::EngineLink link) -> std::unique_ptr<headset::DeviceManager> {
            // makeRuntime is called anew for each manager, not once at construction, so a runtime
            // is asked for only when there is a link to serve.
            return std::make_unique<PlantronicsManager>(std::move(link), makeRuntime());
          },
          options) {}

}  // namespace plantronics
