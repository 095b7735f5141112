#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace demo::test {

struct DemoRun {
  // The exit status; -1 when it did not exit (a signal ended it).
  int status = -1;
  std::string output;
};

// A shell command run to its end, with no input: what it wrote, standard
// error included, and its exit status.
inline DemoRun RunCommand(const std::string& command) {
  DemoRun run;
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen((command + " 2>&1 </dev/null").c_str(), "r"), ::pclose);
  if (!out) return run;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out.get())) run.output.append(buffer, n);
  const int status = ::pclose(out.release());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace demo::test
