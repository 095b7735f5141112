/*
 * Routes the toolkit's failed assertions into the GUI error log by replacing the process-wide
 * assert handler, so a failed check returns to the code that made it.
 */
#include "calls/services/assert_handler.h"

#include <wx/debug.h>
#include <wx/string.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

namespace {

void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
  // ToStdWstring turns each wxString into the wide text the log stream takes.
  BLOG_ERROR(brisol::log_channel::gui) << L"Toolkit assertion \"" << condition.ToStdWstring() << L"\" failed in "
                                       << function.ToStdWstring() << L" (" << file.ToStdWstring() << L":" << line
                                       << L"): " << message.ToStdWstring();
}

}  // namespace

void InstallLoggingAssertHandler() { wxSetAssertHandler(&LogAssertion); }

}  // namespace gui
