// The program's entry. The command line is read before the toolkit starts,
// so "--dontstart" and a command line that is not understood end the
// program without a display.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/text_conversions.h"
#include "platform/library_load_filter.h"
#include "program/app/command_line.h"
#include "program/app/vozerudiv_app.h"
#include "program/crash_report/crash_report.h"
#include "program/crash_report/crash_symbols.h"
#include "settings/app_settings.h"
#include "ui/base/resource_loader.h"

namespace {

// Before anything else, so that a crash at start leaves its report too;
// named after the program file until the branding is read.
void InstallCrashReport(const char* program) {
  try {
    const std::string path = program != nullptr ? program : "vozerudiv";
    crashreport::Install(crashreport::DefaultFolder(), path.substr(path.rfind('/') + 1), "");
    // The program itself, in its reporter's role, tells the user.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0) crashreport::SetReporter(std::string(self, static_cast<std::size_t>(length)));
  } catch (const std::exception& e) {
    std::cerr << "No crash reports: " << e.what() << "\n";
  }
}

// The theme's error sign, else the program's own.
wxBitmap ErrorSign() {
  const wxBitmap themed = wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX);
  if (themed.IsOk()) return themed;
  try {
    const wxLogNull quiet;
    gui::ResourceLoader resources(gui::ResourceLoader::DefaultFolder());
    return resources.GetBitmap(L"liveaid_exclamation.png", wxBITMAP_TYPE_PNG);
  } catch (const std::exception&) {
    return wxBitmap();
  }
}

// The reporter of a crash (see crashreport::SetReporter): the message the
// crashed program left, in a window of its own, and nothing else.
class CrashMessage : public wxApp {
 public:
  CrashMessage(wxString text, wxString caption) : text_(std::move(text)), caption_(std::move(caption)) {}
  bool OnInit() override {
    // A dialog of its own: GTK's message dialog shows no icon, and under a
    // window manager its OK did not take Return.
    wxInitAllImageHandlers();
    wxDialog message(nullptr, wxID_ANY, caption_, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                     "crash-message");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&message, wxID_ANY, ErrorSign(), wxDefaultPosition, wxDefaultSize, 0, "icon"), 0,
             wxALL, 12);
    auto* text = new wxStaticText(&message, wxID_ANY, text_, wxDefaultPosition, wxDefaultSize, 0, "message");
    text->Wrap(message.FromDIP(420));
    row->Add(text, 1, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 1, wxEXPAND);
    sizer->Add(message.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    message.SetSizerAndFit(sizer);
    if (auto* ok = dynamic_cast<wxButton*>(message.FindWindow(wxID_OK))) {
      ok->SetDefault();
      ok->SetFocus();
    }
    message.SetEscapeId(wxID_OK);
    message.ShowModal();
    return false;
  }
  int OnRun() override { return 0; }

 private:
  wxString text_;
  wxString caption_;
};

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
  if (argc == 3 && std::string(argv[1]) == "--crash-report") {
    // No crash report of its own: a reporter that crashes tells nobody.
    setenv("GDK_BACKEND", "x11", 0);
    std::wstring caption = L"vozerudiv";
    try {
      caption = AppSettings(gui::ResourceLoader::DefaultFolder() / "appsettings.dat").GetApplicationName();
    } catch (const std::exception&) {
    }
    // The dead process could only write addresses: their names now, before
    // the user is told where the report is. Only a report of the program's
    // own folder.
    const boost::filesystem::path report = crashreport::ReportOfMessage(argv[2]);
    if (!report.empty() && report.parent_path() == crashreport::DefaultFolder()) {
      try {
        crashreport::NameStack(report);
      } catch (const std::exception& e) {
        std::cerr << "The crash report's stack is not named: " << e.what() << "\n";
      }
    }
    wxApp::SetInstance(new CrashMessage(wxString::FromUTF8(argv[2]), caption));
    wxEntry(argc, argv);
    // Nothing is left to save once the user took the message, and the
    // libraries' exit-time destructors are not safe in this small process:
    // after wx's clean-up has deleted its thread key, freeing the toolkit's
    // cached system font at exit aborts in GLib's slice allocator
    // (pthread_setspecific fails), since no web engine is linked in to
    // change the order the keys are made in.
    std::fflush(nullptr);
    std::_Exit(0);
  }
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
