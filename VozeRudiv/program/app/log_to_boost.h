#pragma once

#include <wx/log.h>

namespace gui {

// The toolkit's log messages go into the program's log files (channel
// "general"), not into message boxes.
class LogToBoost : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;
};

}  // namespace gui
