/*
 * Builds the headset integration on the RPC server's instance, applies the vendor switches and
 * starts it; a std::exception on the way becomes a logged warning and a null result.
 */
#include "program/app/headset_start.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "headset/headset_integration.h"
#include "headset/program_libraries.h"
#include "program/app/command_line.h"
#include "rpc/server/rpcserver.h"

std::shared_ptr<mdl::HeadsetIntegration> StartHeadsetIntegration(const gui::AppOptions& options) {
  BLOG_INFO(brisol::log_channel::general) << L"Start Headset integration";
  try {
    auto integration =
        std::make_shared<mdl::HeadsetIntegration>(api::RpcServer::instance(), headset::ProgramHeadsetLibraries());
    // The switches come before Start, so it already runs with the final choice of vendors.
    if (options.disableJabra) integration->DisableJabra();
    if (options.disablePlantronics) integration->DisablePlantronics();
    integration->Start();
    return integration;
  } catch (const std::exception&) {
    BLOG_WARNING(brisol::log_channel::headset) << L"Exception when trying to start Headset integration";
  }
  return nullptr;
}
