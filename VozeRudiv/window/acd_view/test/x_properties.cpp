/*
 * Reads properties and geometry from the X server for tests that poll until the window manager has
 * done its part. Each query opens a display connection of its own and closes it again, so no state
 * passes from one call to the next. Property queries share Cardinals, which is given a function
 * that picks the window, and FrameTop reads its number through WindowCardinals. A missing display,
 * window or property gives an empty list, a zero area or -1 and no error.
 */
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <wx/toplevel.h>

namespace acdtest {

namespace {

// The GTK functions are looked up by name among the libraries already loaded, so this code needs
// no GTK headers. The result is 0 when a function is not found or the widget has no window yet,
// and callers must test for that.
Window XidOf(wxTopLevelWindow& window) {
  using GetWindow = void* (*)(void*);
  using GetXid = unsigned long (*)(void*);
  static auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto getXid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  void* gdkWindow = getWindow ? getWindow(window.GetHandle()) : nullptr;
  return gdkWindow && getXid ? getXid(gdkWindow) : 0;
}

std::vector<long> Cardinals(Window (*which)(Display*, wxTopLevelWindow*), wxTopLevelWindow* frame,
                            const char* property) {
  std::vector<long> values;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return values;
  const Window window = which(display, frame);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts units of 32 bits, so at most 64 values are read and the rest of a longer
  // property is left out.
  if (window && XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                                   XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) {
      // Xlib hands values of format 32 over as an array of long, even where long has 64 bits;
      // reading them as 32-bit integers would mix in the padding.
      const auto* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  XCloseDisplay(display);
  return values;
}

}  // namespace

std::vector<long> WindowCardinals(wxTopLevelWindow& frame, const char* property) {
  return Cardinals([](Display*, wxTopLevelWindow* f) { return XidOf(*f); }, &frame, property);
}

std::vector<long> RootCardinals(const char* property) {
  return Cardinals([](Display* d, wxTopLevelWindow*) { return DefaultRootWindow(d); }, nullptr, property);
}

Area ScreenArea(wxTopLevelWindow& frame) {
  Area area;
  Display* display = XOpenDisplay(nullptr);
  const Window xid = XidOf(frame);
  if (!display) return area;
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  // XGetGeometry gives the position within the parent, which is the window manager's frame, so x
  // and y are not used. Translating the window's own corner to the root gives the real place:
  // content at 1,20 inside a frame at 300,50 lies at 301,70.
  if (xid && XGetGeometry(display, xid, &root, &x, &y, &width, &height, &border, &depth) &&
      XTranslateCoordinates(display, xid, root, 0, 0, &area.x, &area.y, &child)) {
    area.width = static_cast<int>(width);
    area.height = static_cast<int>(height);
  }
  XCloseDisplay(display);
  return area;
}

std::vector<Area> PopupAreas() {
  std::vector<Area> areas;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return areas;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Children of the root already carry root coordinates and need no translation. Windows that
      // are unmapped or one pixel wide or high are passed over, as nobody can see a menu in them.
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect &&
          attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1) {
        areas.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return areas;
}

long FrameTop(wxTopLevelWindow& frame) {
  const std::vector<long> extents = WindowCardinals(frame, "_NET_FRAME_EXTENTS");
  // The order is left, right, top, bottom. -1 for a property not yet set keeps it apart from 0, a
  // frame without a title bar.
  return extents.size() == 4 ? extents[2] : -1;
}

}  // namespace acdtest
