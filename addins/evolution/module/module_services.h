#pragma once

#include <memory>
#include <string>

#include "core/app.h"
#include "core/glib_timer_source.h"
#include "core/program_link.h"

namespace pellwick {

// What every window of the module shares: the branding and texts, the link
// to the program, the timers. Made when Evolution loads the module; none
// when the module could not start (no session bus), and then no window
// gets a bar.
struct ModuleServices {
  std::unique_ptr<App> app;
  std::unique_ptr<AppRemoteClient> program;
  GlibTimeoutSource timers;
  std::string moduleFolder;

  // Starts the program: the one installed beside the module, else the
  // desktop's launcher of it. A running program takes the second start
  // over and stays the only one.
  void LaunchProgram() const;
};

ModuleServices* Services();

}  // namespace pellwick
