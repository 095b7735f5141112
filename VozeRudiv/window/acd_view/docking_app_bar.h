#pragma once

#include <vector>

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace gui {

// The strip a docked frame takes along an edge of the primary screen, and
// the desktop's reservation of it. On X11 the reservation is the EWMH strut
// (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT) of the frame's window, which a
// window manager that lists it in _NET_SUPPORTED keeps other windows out of
// (maximised windows end at the strip). Without such a window manager, and
// on Wayland, where no client can reserve screen space, nothing is reserved:
// Register answers false and the frame is still moved to the strip. GUI
// thread.
class DockingAppBar {
 public:
  enum Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  explicit DockingAppBar(wxTopLevelWindow& frame);
  ~DockingAppBar();
  DockingAppBar(const DockingAppBar&) = delete;
  DockingAppBar& operator=(const DockingAppBar&) = delete;

  // Asks the desktop for a reservation; true when it keeps one. Remembers
  // the frame's size as the strip's thickness and the space other bars and
  // panels leave free.
  bool Register();
  // Drops the reservation; true when there was one to drop.
  bool Unregister();
  bool IsRegistered() const { return registered_; }
  // Registers when not registered, cuts the strip of the remembered
  // thickness at the edge, reserves it and moves the frame into it.
  bool SetEdge(int edge);
  int GetEdge() const { return edge_; }
  // The frame's current rectangle, kept to the edge at its own thickness;
  // false while the toolkit still reports a size from before the last move
  // (the window manager answers moves in its own time), which is ignored.
  bool UpdatePosition();
  // The thickness of a left or right bar, and of a top or bottom bar.
  void SetWidth(int width) { width_ = width; }
  void SetHeight(int height) { height_ = height; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // A size the toolkit may still report after the frame was moved (the
  // floating one, when docking starts), which is then not taken as the
  // user's.
  void ExpectLateReport(const wxSize& size) { stale_.push_back(size); }
  // The strip the frame was last moved to.
  const wxRect& GetRect() const { return rect_; }

  // Whether this desktop reserves screen edges for a bar (X11 with a window
  // manager that supports struts).
  static bool DesktopReservesEdges();

  // The frame's place and size as the toolkit has them, and a new place,
  // size and size limits: for a frame without title bar, whose border the
  // wx frame still counts (it learnt it while the frame had one), so its own
  // sizes would be off by that border.
  static wxRect NativeRect(wxTopLevelWindow& frame);
  static void SetNativeRect(wxTopLevelWindow& frame, const wxRect& rect);
  static void SetNativeSizeLimits(wxTopLevelWindow& frame, const wxSize& least, const wxSize& most);
  // The window manager has let the hidden frame go (see
  // platform::ReleasedByWindowManager): it may be shown again.
  static bool ReleasedByWindowManager(wxTopLevelWindow& frame);

 private:
  // The strip within the free space, at the thickness `rect` has along the
  // edge.
  wxRect QueryPosition(const wxRect& rect) const;
  void Reserve(const wxRect& rect);
  void MoveTo(const wxRect& rect);

  wxTopLevelWindow& frame_;
  bool registered_ = false;
  int edge_ = Top;
  int width_ = 0;
  int height_ = 0;
  wxRect rect_;
  // The sizes the window had before the moves since it last reported the
  // size asked for: a report of one of them is late, not the user's.
  std::vector<wxSize> stale_;
  wxSize pending_;
  // The primary screen, and what other bars and panels leave of it.
  wxRect screen_;
  wxRect free_;
};

}  // namespace gui
