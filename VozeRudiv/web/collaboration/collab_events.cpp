#include "web/collaboration/collab_events.h"

namespace gui {

wxDEFINE_EVENT(wxEVT_SHOW_STREAM, wxCommandEvent);

}  // namespace gui
