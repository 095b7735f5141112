#pragma once

#include "brisolutils/log.h"

namespace mdl::webserver {

// The web server's log channel ("httpserver"), shared by its sources.
brisol::LogChannel& ServerLog();

}  // namespace mdl::webserver
