#pragma once
// What the X server shows besides the program's own frames (kept apart: the
// X11 headers' macros clash with GoogleTest's).

namespace chattest {

// Mapped windows that bypass the window manager: pop-up menus, tooltips.
int MappedPopupCount();

}  // namespace chattest
