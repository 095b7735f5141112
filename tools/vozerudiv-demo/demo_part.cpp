/*
 * Finds a helper executable beside the running one and replaces this process with it. RunPart gets
 * the path from PartPath and returns only on failure, with an exit status for the caller.
 */
#include "demo_part.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace demo {

std::string PartPath(const Part& part) {
  std::error_code error;
  // The link names the executable's real file, so the working directory and PATH play no part in
  // the search.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return {};
  return (self.parent_path() / part.file).string();
}

int RunPart(const Part& part, char** argv) {
  const std::string path = PartPath(part);
  if (path.empty()) {
    std::cerr << "vozerudiv-demo: cannot " << part.work << ": the folder of vozerudiv-demo, where " << part.file
              << " is, cannot be told\n";
    return 127;
  }
  // The arguments go on as given, the first included: the part's own
  // messages name the command the user typed.
  ::execv(path.c_str(), argv);
  // Saved at once, because the output below may change errno.
  const int why = errno;
  if (why == ENOENT || why == ENOTDIR) {
    std::cerr << "vozerudiv-demo: cannot " << part.work << ": " << path
              << " is missing (it belongs in the folder of vozerudiv-demo)\n";
    return 127;
  }
  std::cerr << "vozerudiv-demo: cannot " << part.work << ": " << path << " cannot be started ("
            << std::strerror(why) << ")\n";
  return 126;
}

}  // namespace demo
