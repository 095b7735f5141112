/*
 * Registers a small shell script as the desktop's default handler for some URI schemes and reads
 * back what it was started with. The constructor writes the script, a desktop file and a new
 * mimeapps.list; the script appends each URI to a file that Opened reads. The destructor removes
 * the desktop file and puts the earlier mimeapps.list back.
 */
#include "support/desktop_uri_handler.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Folder(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value counts as unset; otherwise the paths built from it would be relative to the
  // working directory.
  if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(variable) + " is not set");
  return value;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

DesktopUriHandler::DesktopUriHandler(const std::string& name, const std::vector<std::string>& schemes)
    : name_(name), id_(name + ".desktop") {
  const std::string script = (dir_.Path() / "open.sh").string();
  {
    // The inner block closes the stream, so the script is completely written before it is made
    // executable.
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_.Path() / "opened").string() << "'\n";
  }
  chmod(script.c_str(), 0700);

  const std::filesystem::path applications = std::filesystem::path(Folder("XDG_DATA_HOME")) / "applications";
  std::filesystem::create_directories(applications);
  desktopFile_ = (applications / id_).string();
  std::string types;
  // Each entry ends in a semicolon: "mailto" and "http" give
  // "x-scheme-handler/mailto;x-scheme-handler/http;".
  for (const std::string& scheme : schemes) types += "x-scheme-handler/" + scheme + ";";
  {
    std::ofstream out(desktopFile_);
    out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << script
        << " %u\nMimeType=" << types << "\nNoDisplay=true\n";
  }

  const std::filesystem::path config(Folder("XDG_CONFIG_HOME"));
  std::filesystem::create_directories(config);
  mimeApps_ = (config / "mimeapps.list").string();
  // Must be asked before the stream below opens, since opening it creates or empties the file.
  hadMimeApps_ = std::filesystem::exists(mimeApps_);
  if (hadMimeApps_) mimeAppsBefore_ = ReadAll(mimeApps_);
  std::ofstream out(mimeApps_);
  out << "[Default Applications]\n";
  for (const std::string& scheme : schemes) out << "x-scheme-handler/" << scheme << "=" << id_ << "\n";
  out << "[Added Associations]\n";
  for (const std::string& scheme : schemes) out << "x-scheme-handler/" << scheme << "=" << id_ << ";\n";
}

DesktopUriHandler::~DesktopUriHandler() {
  std::error_code ignored;
  std::filesystem::remove(desktopFile_, ignored);
  if (hadMimeApps_) {
    std::ofstream(mimeApps_) << mimeAppsBefore_;
  } else {
    std::filesystem::remove(mimeApps_, ignored);
  }
}

std::vector<std::string> DesktopUriHandler::Opened() const {
  std::vector<std::string> lines;
  // Until the script has first run there is no such file, and the result is empty.
  std::ifstream in((dir_.Path() / "opened").string());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
