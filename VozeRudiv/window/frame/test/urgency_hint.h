#pragma once
// Whether the X server holds the urgency hint of a window (kept apart: the
// X11 headers' macros clash with GoogleTest's).

class wxWindow;

namespace frametest {

bool HasUrgencyHint(wxWindow& window);

}  // namespace frametest
