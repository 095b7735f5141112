#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// A desktop session always sets HOME; the password database is for the
// rare start without it (some service managers, sudo -i variants).
boost::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return home;
  }
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    // A folder relative to wherever the program was started would scatter
    // the user's settings and keys; better to fail.
    throw std::runtime_error("Can't find the home folder: HOME is unset and the user has no password entry");
  }
  return found->pw_dir;
}

boost::filesystem::path BaseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') {
    boost::filesystem::path folder(value);
    if (folder.is_absolute()) {
      return folder;
    }
  }
  return HomeFolder() / underHome;
}

}  // namespace

boost::filesystem::path ConfigFolder() {
  return BaseFolder("XDG_CONFIG_HOME", ".config") / kApplicationFolder;
}

boost::filesystem::path DataFolder() {
  return BaseFolder("XDG_DATA_HOME", ".local/share") / kApplicationFolder;
}

boost::filesystem::path StateFolder() {
  return BaseFolder("XDG_STATE_HOME", ".local/state") / kApplicationFolder;
}

}  // namespace platform
