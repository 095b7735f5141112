// The demonstration's command: it prints the help itself and hands every
// other command line to the part that does its work (see demo_part.h), so
// that the help maps nothing but the C and C++ runtimes, the look at the
// machine and the headsets no engine, and only the modes that use the
// engine map it.

#include <iostream>
#include <string_view>

#include "demo_part.h"
#include "usage.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
      // Asked for: on standard output, and no failure.
      std::cout << demo::kHelp;
      return 0;
    }
    if (command == "--headsets") return demo::RunPart(demo::kHeadsetsPart, argv);
    // Whatever else is given, the engine's part reads it (and says what it
    // cannot read), as it reads the options of a sign-in in any order.
    return demo::RunPart(demo::kEnginePart, argv);
  }
  return demo::RunPart(demo::kLookPart, argv);
}
