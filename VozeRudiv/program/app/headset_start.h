#pragma once

#include <memory>

namespace mdl {
class HeadsetIntegration;
}

namespace gui {
struct AppOptions;
}

// The built-in headset support over the process's RPC server, with the
// vendors the command line switched off ("disablejabra",
// "disableplantronics"), started; none when it could not be made (logged).
// Made before the RPC server starts: the connectors find it when it is
// announced.
std::shared_ptr<mdl::HeadsetIntegration> StartHeadsetIntegration(const gui::AppOptions& options);
