#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// A program of the test's own made the desktop's default handler of some
// URI schemes ("mailto", "http"), through the XDG folders of the test's
// environment ($XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/mimeapps.list,
// which the GUI test launcher gives every test program): what the desktop
// hands such a URI to (GIO, xdg-open) starts it, and it writes the URI it
// got as one line of its file. Make it before the code under test first
// asks the desktop for a handler. Throws std::runtime_error without those
// two variables.
class DesktopUriHandler {
 public:
  // `name` makes the desktop file's name and the application's.
  DesktopUriHandler(const std::string& name, const std::vector<std::string>& schemes);
  ~DesktopUriHandler();

  // The URIs it was started with so far, oldest first.
  std::vector<std::string> Opened() const;
  // The desktop file's id ("<name>.desktop").
  std::string DesktopId() const { return id_; }
  std::string ApplicationName() const { return name_; }

 private:
  TempDir dir_;
  std::string name_;
  std::string id_;
  std::string desktopFile_;
  std::string mimeApps_;
  std::string mimeAppsBefore_;
  bool hadMimeApps_ = false;
};

}  // namespace testsupport
