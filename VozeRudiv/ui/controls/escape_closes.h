#pragma once

class wxTopLevelWindow;

namespace gui {

// Escape (without modifiers) closes the window as its close box does, from
// whichever of its controls has the keyboard: for the program's own
// windows and for dialogs without a Cancel button, which the toolkit's
// Escape would not close. A control that takes Escape for itself before
// the window (an open drop-down list) keeps it.
void CloseOnEscape(wxTopLevelWindow& window);

}  // namespace gui
