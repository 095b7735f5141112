#pragma once
// What the X server and the window manager say of a window and the screen:
// read from another connection, as another program sees them.

#include <vector>

class wxTopLevelWindow;

namespace acdtest {

// A CARDINAL property of the frame's window, or of the root window; empty
// when it is not set.
std::vector<long> WindowCardinals(wxTopLevelWindow& frame, const char* property);
std::vector<long> RootCardinals(const char* property);
// Whether the window manager draws a title bar round the frame
// (_NET_FRAME_EXTENTS' top).
long FrameTop(wxTopLevelWindow& frame);
// Where the X server has the frame's window (its content, without the
// window manager's frame), in root coordinates.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};
Area ScreenArea(wxTopLevelWindow& frame);
// The windows shown above all others without the window manager (menus,
// tool tips), in root coordinates.
std::vector<Area> PopupAreas();

}  // namespace acdtest
