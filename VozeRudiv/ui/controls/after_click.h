#pragma once

#include <functional>

class wxEvtHandler;

namespace gui {

// Runs `open`, which shows a modal dialog, once the click's handler has
// returned, for the buttons whose click opens one. A screen reader presses
// a button with an action that the toolkit answers only when the click's
// handler returns: a modal loop run inside the handler holds the reader
// until the dialog closes. Nothing runs when `owner` is gone by then.
void OpenAfterClick(wxEvtHandler& owner, std::function<void()> open);

}  // namespace gui
