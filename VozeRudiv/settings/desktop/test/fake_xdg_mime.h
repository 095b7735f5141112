#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>
#include <sys/stat.h>

namespace desktoptest {

inline std::string ReadText(const boost::filesystem::path& path) {
  std::ifstream in(path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An xdg-mime first on PATH that appends each command line to `calls` and
// keeps the defaults in `defaults`, as the real one keeps them in
// mimeapps.list. It exits with $FAKE_XDG_MIME_EXIT (0 when unset).
inline void InstallFakeXdgMime(const boost::filesystem::path& bin, const boost::filesystem::path& calls,
                               const boost::filesystem::path& defaults) {
  boost::filesystem::create_directories(bin);
  {
    std::ofstream script((bin / "xdg-mime").string());
    script << "#!/bin/sh\n"
              "echo \"$@\" >> '"
           << calls.string() << "'\n"
           << "defaults='" << defaults.string() << "'\n"
           << "case \"$1\" in\n"
              "  default) touch \"$defaults\"; grep -v \"^$3=\" \"$defaults\" > \"$defaults.new\";\n"
              "           echo \"$3=$2\" >> \"$defaults.new\"; mv \"$defaults.new\" \"$defaults\";;\n"
              "  query) [ -f \"$defaults\" ] && sed -n \"s|^$3=||p\" \"$defaults\";;\n"
              "esac\n"
              "exit ${FAKE_XDG_MIME_EXIT:-0}\n";
  }
  chmod((bin / "xdg-mime").c_str(), 0755);
  setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
}

}  // namespace desktoptest
