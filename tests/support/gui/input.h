#pragma once

#include <chrono>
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
// Runs the loop until the toolkit has placed `window` where wx has it: it
// and each window around it up to its top-level one mapped, at the place
// and of the size wx gives it. wx places a window at once, the toolkit on
// its next frame (on a busy machine a good while later), and a click sent
// in between lands on what was there before: a button a layout just showed
// or moved takes no click until then. False when it is not so at `bound`.
bool WaitPlaced(wxWindow& window, std::chrono::milliseconds bound = std::chrono::seconds(10));
// A click in the middle of `window`, once it is placed (at most 5 s).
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
