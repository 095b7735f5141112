#pragma once

#include <wx/event.h>

namespace gui {

// Sent up the window chain by the collaboration panel when another part of
// the program asks for a binder's timeline ("COLLAB_ACTIVATE_TAB"); the
// event's string is the binder id. The main window brings the
// collaboration tab forward and opens the timeline.
wxDECLARE_EVENT(wxEVT_SHOW_STREAM, wxCommandEvent);

}  // namespace gui
