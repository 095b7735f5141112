#pragma once

namespace platform {

// A window's reservation of a strip along a screen edge, as X11 window
// managers keep it (the EWMH struts), and the window's place asked of the X
// server directly. `display` is the toolkit's X display: null off X11
// (Wayland), where nothing is done and nothing is reserved; `window` is the
// X window (0: nothing is done).

// The window manager lists _NET_WM_STRUT_PARTIAL in _NET_SUPPORTED.
bool DesktopReservesScreenEdges(void* display);
// _NET_WM_STRUT_PARTIAL (left, right, top, bottom, then the start and end of
// each, in that order) and _NET_WM_STRUT (the first four).
void ReserveScreenEdge(void* display, unsigned long window, const long (&strut)[12]);
void ReleaseScreenEdge(void* display, unsigned long window);
void MoveResizeWindow(void* display, unsigned long window, int x, int y, int width, int height);
// The window manager has let the window go since it was last unmapped (it
// is a child of the root again and its WM_STATE is gone or Withdrawn), or
// never had it: only then may it be mapped again. Mapped before, it is
// mapped inside the manager's old frame, which the manager then hands back
// to the root as it is, shown and never managed (no title bar, no strut
// kept). True off X11 and for window 0.
bool ReleasedByWindowManager(void* display, unsigned long window);
// The size of the display's default screen, which struts count from.
bool ScreenSize(void* display, long& width, long& height);

}  // namespace platform
