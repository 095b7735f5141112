#pragma once

#include <boost/filesystem/path.hpp>

namespace platform {

// The per-user folders (on Linux those of the freedesktop.org XDG base directories), each with
// the application's own subfolder ("VozeRudiv"). Nothing is created here.
//   configuration: $XDG_CONFIG_HOME or ~/.config      (config.dat, key file)
//   data:          $XDG_DATA_HOME or ~/.local/share   (caches, downloads)
//   state:         $XDG_STATE_HOME or ~/.local/state  (log files)
// A variable that is unset, empty or not an absolute path is ignored, as the
// XDG rules ask. HOME comes from the environment, or from the password
// database when unset; with neither, std::runtime_error is thrown.
boost::filesystem::path ConfigFolder();
boost::filesystem::path DataFolder();
boost::filesystem::path StateFolder();

// The application's folder name under each of them.
inline constexpr char kApplicationFolder[] = "VozeRudiv";

}  // namespace platform
