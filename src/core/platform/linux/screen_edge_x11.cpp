/*
 * Asks the window manager, through properties of the root and of the window, whether it honours
 * reserved edges, sets or removes a window's reservation, and reads whether the manager has let
 * the window go. A null display ends each function early. The functions that change something
 * flush at the end, because Xlib otherwise keeps requests in its buffer.
 */
#include "platform/screen_edge.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace platform {

namespace {

Display* X(void* display) { return static_cast<Display*>(display); }

}  // namespace

bool DesktopReservesScreenEdges(void* display) {
  Display* x = X(display);
  if (!x) return false;
  // True means look up only: an atom nobody has made yet gives None, so no window manager can have
  // listed it.
  const Atom wanted = XInternAtom(x, "_NET_WM_STRUT_PARTIAL", True);
  const Atom supported = XInternAtom(x, "_NET_SUPPORTED", True);
  if (wanted == None || supported == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, DefaultRootWindow(x), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success ||
      !data) {
    return false;
  }
  bool found = false;
  if (format == 32) {
    // Xlib delivers 32-bit items as C longs, 8 bytes each on 64-bit Linux, so the data is read as
    // Atom and not as a 32-bit type.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  XFree(data);
  return found;
}

void ReserveScreenEdge(void* display, unsigned long window, const long (&strut)[12]) {
  Display* x = X(display);
  if (!x || !window) return;
  auto* values = reinterpret_cast<unsigned char*>(const_cast<long*>(strut));
  XChangeProperty(x, window, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  values, 12);
  // The older property holds just the four widths (left, right, top, bottom), which are also the
  // first four of the twelve values.
  XChangeProperty(x, window, XInternAtom(x, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace, values, 4);
  XFlush(x);
}

void ReleaseScreenEdge(void* display, unsigned long window) {
  Display* x = X(display);
  if (!x || !window) return;
  XDeleteProperty(x, window, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False));
  XDeleteProperty(x, window, XInternAtom(x, "_NET_WM_STRUT", False));
  XFlush(x);
}

void MoveResizeWindow(void* display, unsigned long window, int left, int top, int width, int height) {
  Display* x = X(display);
  if (!x || !window) return;
  // X refuses a size of 0, and a negative one would turn huge as unsigned: -5 becomes 1.
  XMoveResizeWindow(x, window, left, top, static_cast<unsigned>(std::max(1, width)),
                    static_cast<unsigned>(std::max(1, height)));
  XFlush(x);
}

bool ReleasedByWindowManager(void* display, unsigned long window) {
  Display* x = X(display);
  if (!x || !window) return true;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, window, &root, &parent, &children, &count)) return true;
  if (children) XFree(children);
  // A parent other than the root means a window manager's frame still holds the window.
  if (parent != root) return false;
  const Atom wmState = XInternAtom(x, "WM_STATE", True);
  if (wmState == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, wmState, 0, 2, False, wmState, &type, &format, &items, &after, &data) !=
      Success) {
    return true;
  }
  constexpr long kWithdrawn = 0;
  // No WM_STATE, or state 0, counts as released; 1 (normal) or 3 (iconic) does not.
  const bool released = !data || format != 32 || items == 0 || reinterpret_cast<const long*>(data)[0] == kWithdrawn;
  if (data) XFree(data);
  return released;
}

bool ScreenSize(void* display, long& width, long& height) {
  Display* x = X(display);
  if (!x) return false;
  width = DisplayWidth(x, DefaultScreen(x));
  height = DisplayHeight(x, DefaultScreen(x));
  return true;
}

}  // namespace platform
