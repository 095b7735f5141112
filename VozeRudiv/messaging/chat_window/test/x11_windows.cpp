/*
 * Counts the viewable override-redirect windows directly under the X root, over a connection
 * opened and closed within the call; -1 means no display could be opened, while a failed query of
 * the root counts as 0.
 */
#include "x11_windows.h"

#include <X11/Xlib.h>

namespace chattest {

int MappedPopupCount() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  int popups = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
          attributes.override_redirect) {
        ++popups;
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return popups;
}

}  // namespace chattest
