// The program's entry. The command line is read before the toolkit starts,
// so "--dontstart" and a command line that is not understood end the
// program without a display.
#include <wx/app.h>

#include <cstdlib>
#include <iostream>

#include "app/command_line.h"
#include "app/resource_loader.h"
#include "app/vozerudiv_app.h"
#include "brisolutils/text_conversions.h"
#include "crashreport/crash_report.h"
#include "platform/library_load_filter.h"
#include "settings/app_settings.h"

namespace {

// Before anything else, so that a crash at start leaves its report too;
// named after the program file until the branding is read.
void InstallCrashReport(const char* program) {
  try {
    const std::string path = program != nullptr ? program : "vozerudiv";
    crashreport::Install(crashreport::DefaultFolder(), path.substr(path.rfind('/') + 1), "");
  } catch (const std::exception& e) {
    std::cerr << "No crash reports: " << e.what() << "\n";
  }
}

// The libraries the branding keeps out of the process; with any listed, the
// program starts itself again here, before a thread or a window exists.
localmachine::LoadFilterStart StartLoadFilter(char** argv) {
  try {
    const AppSettings branding(gui::ResourceLoader::DefaultFolder() / "appsettings.dat");
    return localmachine::StartLibraryLoadFilter(
        localmachine::ParseExcludedLibraries(branding.GetString(L"hooks/exclude-hooks", L"")), argv);
  } catch (const std::exception& e) {
    localmachine::LoadFilterStart start;
    start.failure = e.what();
    return start;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallCrashReport(argc > 0 ? argv[0] : nullptr);
  localmachine::LoadFilterStart loadFilter = StartLoadFilter(argv);
  const std::vector<std::wstring> arguments = gui::ArgumentsOf(argc, argv);
  gui::CommandLineResult parsed = gui::ParseCommandLine(arguments);
  if (parsed.exitCode) {
    (*parsed.exitCode == 0 ? std::cout : std::cerr) << brisol::WideToUtf8(parsed.message);
    return *parsed.exitCode;
  }
  if (parsed.options.dontStart) {
    return 0;
  }
  // Keyboard state is read through X11 (wxGetKeyState of keys other than
  // modifiers asserts under GTK's Wayland backend): Xwayland under Wayland.
  setenv("GDK_BACKEND", "x11", 0);
  auto* app = new gui::VozeRudivApp(std::move(parsed.options), arguments);
  app->SetLoadFilterStart(std::move(loadFilter));
  wxApp::SetInstance(app);
  const int result = wxEntry(argc, argv);
  const int ended = gui::VozeRudivApp::ExitCodeOfEndedStart();
  return ended >= 0 ? ended : result;
}
