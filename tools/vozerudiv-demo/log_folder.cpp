/*
 * Builds the log folder's path from XDG_STATE_HOME if that is not empty, else under HOME, else
 * under the working folder.
 */
#include "log_folder.h"

#include <cstdlib>

namespace demo {

boost::filesystem::path LogFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return boost::filesystem::path(state) / "VozeRudiv" / "logs";
  }
  const char* home = std::getenv("HOME");
  return boost::filesystem::path(home ? home : ".") / ".local" / "state" / "VozeRudiv" / "logs";
}

}  // namespace demo
