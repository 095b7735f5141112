#pragma once
// A shell command run to its end, for tests that drive scripts and tools.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ShellRun {
  int status = -1;  // the exit code; -1 when it did not exit by itself
  std::string output;
};

// Runs `command` with sh, stdout and stderr together.
inline ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testsupport
