#pragma once

class wxWindow;

namespace gui {

// Sets or clears the window's urgency hint (the desktop marks its task-bar
// entry until the user looks): the program's attention request.
void SetUrgencyHint(wxWindow& window, bool urgent);

}  // namespace gui
