#pragma once

#include <string>
#include <vector>

namespace demo {

// The lines typed on standard input as the loop turns; `ended` once it is
// closed (Ctrl+D).
struct TerminalInput {
  TerminalInput();
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  std::string pending;
  std::vector<std::string> lines;
  bool ended = false;
  unsigned watch = 0;
};

}  // namespace demo
