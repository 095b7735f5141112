#pragma once

#include <wx/defs.h>
#include <wx/mousestate.h>

class wxTopLevelWindow;
class wxWindow;

namespace testsupport::gui {

// Shows the window where it was created, raises it, puts the pointer inside it and runs the loop
// until it is on the screen and active. Returns whether it became active
// (without a window manager a frame is activated once, when first shown).
bool ShowAndActivate(wxTopLevelWindow& window);

// Simulated input through the X server (XTest), as a user would give it;
// each returns once the X server has the pointer where it was sent (moves)
// or the events were sent (keys, clicks). What the program does with them is
// for the test to wait for with PumpUntil.
void MovePointerTo(const wxPoint& screenPoint);
void ClickOn(wxWindow& window, wxMouseButton button = wxMOUSE_BTN_LEFT);
void PressKey(int keyCode, int modifiers = wxMOD_NONE);
void TypeText(const char* text);

}  // namespace testsupport::gui
