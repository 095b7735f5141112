/*
 * Supplies the shared RPC connector with the Jabra client identity, log texts and a factory that
 * turns an engine link into a JabraManager.
 */
#include "headset/jabra/jabra_connector.h"

#include "headset/headset_identity.h"
#include "headset/jabra/jabra_manager.h"

namespace jabra {

namespace {

const headset::ConnectionManager::Texts kTexts = {
    L"Jabra integration accepting connection to service #", L"Starting Jabra integration.",
    L"Jabra integration connected!", L"Jabra integration connection error: ",
    L"Disconnected. Stopping Jabra integration."};

}  // namespace

JabraConnector::JabraConnector(api::RpcServer& server, std::shared_ptr<IJabraLibrary> library,
                               const headset::ConnectorOptions& options)
    : headset::RpcConnector(
          server, {headset::kJabraClientId, headset::kJabraClientName}, kTexts,
          [library](headset::EngineLink link) -> std::unique_ptr<headset::DeviceManager> {
            // The link is moved into the manager, while the captured library pointer is copied, so
            // managers made here share one library object.
            return std::make_unique<JabraManager>(std::move(link), library);
          },
          options) {}

}  // namespace jabra
