#pragma once

#include <functional>

#include <wx/defs.h>
#include <wx/gdicmn.h>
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

// A drag with the pointer from `start` to `end` (screen points in the
// toolkit's logical pixels; `scale` the screen's, ScreenScale): the button
// goes down, a first move past the toolkit's threshold starts the drag, and
// the rest of the way and the release go through XTest directly from a
// timer, since the toolkit runs the drag in a loop of its own (each
// simulator call runs the loop: from a timer's callback the drag would
// start inside it and the timer would never fire again). `dragging` says
// whether the drag loop runs; when given, the pointer moves on only once it
// does, and the helper waits until it has ended. Returns false when the
// pointer had to be let go before the drag ended (after about 4 s).
bool DragPointer(const wxPoint& start, const wxPoint& end, double scale, const std::function<bool()>& dragging);

}  // namespace testsupport::gui
