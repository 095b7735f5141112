/*
 * Reads a window's WM hints straight from the X server and tells whether the urgency flag is in
 * them.
 */
#include "urgency_hint.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <wx/window.h>

namespace frametest {

namespace {

// The X window of a top-level window, read through GDK (loaded by the
// toolkit).
unsigned long XidOf(wxWindow& window) {
  using GetWindow = void* (*)(void*);
  using GetXid = unsigned long (*)(void*);
  // dlsym finds the function among the libraries already loaded, and the static keeps the result
  // for later calls. A name not found leaves null, which ends as id 0.
  static auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto getXid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  void* gdkWindow = getWindow ? getWindow(window.GetHandle()) : nullptr;
  return gdkWindow && getXid ? getXid(gdkWindow) : 0;
}

}  // namespace

bool HasUrgencyHint(wxWindow& window) {
  const unsigned long xid = XidOf(window);
  Display* display = XOpenDisplay(nullptr);
  if (!display || !xid) {
    if (display) XCloseDisplay(display);
    return false;
  }
  bool urgent = false;
  // Null when the window has no hints; otherwise the caller must XFree the block.
  if (XWMHints* hints = XGetWMHints(display, xid)) {
    urgent = (hints->flags & XUrgencyHint) != 0;
    XFree(hints);
  }
  XCloseDisplay(display);
  return urgent;
}

}  // namespace frametest
