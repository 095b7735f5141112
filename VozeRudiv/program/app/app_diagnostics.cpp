// The program's log: its start, Help > Diagnostics and a log that cannot be written.
#include <algorithm>
#include <chrono>
#include <iostream>

#include <boost/filesystem/operations.hpp>
#include <wx/log.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "engine/root/engine.h"
#include "platform/user_folders.h"
#include "program/app/log_to_boost.h"
#include "program/app/vozerudiv_app.h"
#include "program/crash_report/crash_report.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "ui/base/command_ids.h"
#include "window/standard_view/standard_view2.h"

namespace gui {
namespace fs = boost::filesystem;

// Runs the program's log files and crash reports and the Help commands that switch, mail and open
// them. StartLogging sets logFolder_ and logging_, which the other methods rely on, so it has to
// run first. One stored setting decides whether files are written: StartLogging reads it, and
// OnCollectDiagnostics flips it and has ApplyDiagnosticLogging carry it out at once. A write
// failure is reported once, until switching the files on clears loggingFailureReported_.
void VozeRudivApp::OnLoggingFailure(const std::string& what) {
  if (loggingFailureReported_.exchange(true)) {
    return;
  }
  // The log itself is what failed: tell the terminal now and the window on
  // the GUI thread.
  std::cerr << "Log files cannot be written: " << what << std::endl;
  CallAfter([this, text = brisol::Utf8ToWide(what)] {
    if (frame_ != nullptr) {
      frame_->ShowStatus(L"Log files cannot be written: " + text);
    }
  });
}

void VozeRudivApp::StartLogging() {
  // Reports now carry the branding's name and the version; those of it
  // beyond two weeks, or beyond the ten newest, go.
  try {
    // Crash reports are optional: an exception from setting them up or pruning them is logged, and
    // the start goes on.
    const std::string name = brisol::WideToUtf8(branding_->GetAsciiApplicationName());
    crashreport::Install(crashreport::DefaultFolder(), name, settings_->GetClientVersion());
    crashreport::Prune(crashreport::DefaultFolder(), name, std::chrono::system_clock::now());
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << L"No crash reports: " << brisol::Utf8ToWide(e.what());
  }
  // Set even while no files are written, since switching them on later and the Help commands use
  // the same folder.
  logFolder_ = (platform::StateFolder() / "logs").wstring();
  logging_ = brisol::Logging::Instance();
  // Log files only while the user collects diagnostics (Help > Diagnostics).
  if (settings_->GetBool(L"/diagnostics/enable-debug-logs", false)) {
    loggingFailureReported_ = false;
    logging_->EnableFileOutput(logFolder_, branding_->GetAsciiApplicationName(),
                               brisol::WideToUtf8(applicationName_ + L" " +
                                                  brisol::Utf8ToWide(settings_->GetClientVersion())));
  }
  // wxLog takes ownership of the new target and returns the old one, which the caller has to
  // delete.
  delete wxLog::SetActiveTarget(new LogToBoost);
}

// Brings files, SIP stack logging and window in line with the switch. It does not store the
// setting; OnCollectDiagnostics does that before calling.
void VozeRudivApp::ApplyDiagnosticLogging(bool enabled) {
  gui::SetupDebugLoggingStatus status;
  if (enabled) {
    // A failure of the files is told again from now on.
    loggingFailureReported_ = false;
    logging_->EnableFileOutput(logFolder_, branding_->GetAsciiApplicationName(),
                               brisol::WideToUtf8(applicationName_ + L" " +
                                                  brisol::Utf8ToWide(settings_->GetClientVersion())));
    BLOG_INFO(brisol::log_channel::general) << L"Diagnostic logging on";
    status = {gui::SetupDebugLoggingStatus::Enabled, logFolder_};
  } else {
    // Logged while the file output is still on; the matching line above comes after the output is
    // enabled.
    BLOG_INFO(brisol::log_channel::general) << L"Diagnostic logging off";
    // The output stops before the files are removed, so that none is still being written to.
    logging_->DisableFileOutput();
    // What was collected goes with it (see the README's "Log files").
    const bool removed = logging_->RemoveLogFiles(logFolder_, branding_->GetAsciiApplicationName());
    status = {removed ? gui::SetupDebugLoggingStatus::DisabledAndRemoved : gui::SetupDebugLoggingStatus::DisabledFilesLeft,
              logFolder_};
  }
  if (engine_) engine_->SetSipStackLogging(enabled);
  if (frame_ != nullptr) frame_->OnDiagnosticLoggingEnabled(status, enabled);
}

void VozeRudivApp::OnCollectDiagnostics(wxCommandEvent&) {
  // An unset value counts as off: the first use stores "1" and starts the files, the next stores
  // "0" and removes them.
  const bool enabled = !settings_->GetBool(L"/diagnostics/enable-debug-logs", false);
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Collect diagnostics " << (enabled ? L"on" : L"off");
  settings_->SetString(L"/diagnostics/enable-debug-logs", enabled ? L"1" : L"0");
  ApplyDiagnosticLogging(enabled);
}

void VozeRudivApp::OnEmailDiagnostics(wxCommandEvent& event) {
  const bool previous = event.GetId() == cmd::kEmailDiagnosticsPrevious;
  // Writes out what is still buffered, so that the newest file is complete when it is attached.
  if (!previous) logging_->FlushLogFiles();
  const std::wstring file = FindLogFile(previous);
  if (file.empty()) {
    ShowStatus(L"There are no diagnostics files to send.");
    return;
  }
  // The desktop's own mail program, with the file attached: the user
  // chooses the address and sends it.
  const std::string subject = brisol::WideToUtf8(applicationName_ + L" diagnostics");
  // Subject and path are kept in named strings because argv holds only pointers into them. Each
  // argument is passed on its own, without a shell, so spaces in the path need no quoting.
  const std::string attachment = brisol::WideToUtf8(file);
  const char* const argv[] = {"xdg-email", "--subject", subject.c_str(), "--attach", attachment.c_str(), nullptr};
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Email diagnostics file " << file;
  if (wxExecute(argv, wxEXEC_ASYNC) <= 0) ShowStatus(L"No mail program could be started (xdg-email).");
}

void VozeRudivApp::OnOpenDiagnosticsFolder(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open the diagnostics folder " << logFolder_;
  if (!wxLaunchDefaultApplication(wxString(logFolder_))) ShowStatus(L"The diagnostics folder cannot be opened.");
}

// Returns the newest log file, or the one before it, by time of last change. An empty result means
// there is no such file.
std::wstring VozeRudivApp::FindLogFile(bool previous) {
  std::vector<std::pair<std::time_t, fs::path>> files;
  boost::system::error_code error;
  const std::wstring prefix = branding_->GetAsciiApplicationName() + L"_";
  // The error code overloads keep a missing folder from throwing: the loop does not run and the
  // list stays empty.
  for (fs::directory_iterator it(fs::path(logFolder_), error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    // The name has to begin with the prefix, not just contain it, so other .log files in the
    // folder are passed over.
    if (path.extension() == ".log" && path.filename().wstring().rfind(prefix, 0) == 0) {
      files.emplace_back(fs::last_write_time(path, error), path);
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const std::size_t wanted = previous ? 1 : 0;
  // With files changed at 9:00 and 11:00, index 0 is the 11:00 one and index 1 the 9:00 one. With
  // a single file, asking for the previous one gives an empty string.
  return files.size() > wanted ? files[wanted].second.wstring() : std::wstring();
}

}  // namespace gui
