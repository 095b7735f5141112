// The program's entry. The command line is read before the toolkit starts,
// so "--dontstart" and a command line that is not understood end the
// program without a display.
#include <wx/app.h>

#include <iostream>

#include "app/command_line.h"
#include "app/vozerudiv_app.h"
#include "brisolutils/text_conversions.h"

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = gui::ArgumentsOf(argc, argv);
  gui::CommandLineResult parsed = gui::ParseCommandLine(arguments);
  if (parsed.exitCode) {
    (*parsed.exitCode == 0 ? std::cout : std::cerr) << brisol::WideToUtf8(parsed.message);
    return *parsed.exitCode;
  }
  if (parsed.options.dontStart) {
    return 0;
  }
  wxApp::SetInstance(new gui::VozeRudivApp(std::move(parsed.options), arguments));
  const int result = wxEntry(argc, argv);
  const int ended = gui::VozeRudivApp::ExitCodeOfEndedStart();
  return ended >= 0 ? ended : result;
}
