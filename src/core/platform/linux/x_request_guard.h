#pragma once

#include <X11/Xlib.h>

namespace platform {

// Xlib's error handlers belong to the whole process, and both its own and the GUI toolkit's end the
// process. These stand in only while the requests of one connection of our own run, one at a time on its thread, and
// hand whatever concerns another display to the handlers they replaced. A broken connection is then
// told to the display's exit handler (XSetIOErrorExitHandler), which returns instead of exiting, and
// Xlib returns from the request that met the break. A longjmp out of the handler, the way older
// programs survived, would leave Xlib's state for the display half-updated (so that even closing it
// is unsafe) and skip the destructors of the frames it jumps over.
class XRequestGuard {
 public:
  explicit XRequestGuard(Display* display)
      : display_(display), previousError_(XSetErrorHandler(&OnError)), previousIoError_(XSetIOErrorHandler(&OnIoError)) {
    s_active = this;
  }
  ~XRequestGuard() {
    s_active = nullptr;
    XSetIOErrorHandler(previousIoError_);
    XSetErrorHandler(previousError_);
  }
  XRequestGuard(const XRequestGuard&) = delete;
  XRequestGuard& operator=(const XRequestGuard&) = delete;

  // The error code of a request of the display that the server refused, 0 when none was.
  int Refused() const { return refused_; }

 private:
  static int OnError(Display* display, XErrorEvent* event) {
    if (s_active && display == s_active->display_) {
      s_active->refused_ = event->error_code;
      return 0;
    }
    return s_active && s_active->previousError_ ? s_active->previousError_(display, event) : 0;
  }
  static int OnIoError(Display* display) {
    if (s_active && display == s_active->display_) {
      return 0;
    }
    return s_active && s_active->previousIoError_ ? s_active->previousIoError_(display) : 0;
  }

  static inline XRequestGuard* s_active = nullptr;
  Display* const display_;
  const XErrorHandler previousError_;
  const XIOErrorHandler previousIoError_;
  int refused_ = 0;
};

// An exit handler (XSetIOErrorExitHandler) that marks the bool it is given.
inline void OnConnectionBroken(Display*, void* broken) { *static_cast<bool*>(broken) = true; }

}  // namespace platform
