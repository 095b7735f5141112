#include "platform/linux/x11_idle_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace {

brisol::LogChannel s_channel(L"idledetector");

// Xlib's error handlers belong to the whole process, and both its own and the GUI toolkit's end the
// process. The clock's stand in only while its own requests run, one at a time on its thread, and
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

  static XRequestGuard* s_active;
  Display* const display_;
  const XErrorHandler previousError_;
  const XIOErrorHandler previousIoError_;
  int refused_ = 0;
};

XRequestGuard* XRequestGuard::s_active = nullptr;

void OnConnectionBroken(Display*, void* broken) { *static_cast<bool*>(broken) = true; }

}  // namespace

struct X11IdleClock::Connection {
  struct XFreer {
    void operator()(void* data) const { XFree(data); }
  };

  explicit Connection(Display* opened) : display(opened) {
    XSetIOErrorExitHandler(display, &OnConnectionBroken, &broken);
  }
  ~Connection() {
    // After a break Xlib only frees what it holds.
    XRequestGuard guard(display);
    XCloseDisplay(display);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* const display;
  bool broken = false;
  std::unique_ptr<XScreenSaverInfo, XFreer> info;
};

X11IdleClock::X11IdleClock(const std::string& displayName, std::chrono::milliseconds retryInterval)
    : displayName_(displayName),
      shownName_(displayName.empty() ? XDisplayName(nullptr) : displayName),
      retryInterval_(retryInterval) {
  switch (Open()) {
    case Opened::Yes:
      break;
    case Opened::NoDisplay:
      if (shownName_.empty()) {
        BLOG_WARNING(s_channel) << L"No X display to read the user's idle time from ($DISPLAY is not set); "
                                   L"the user never counts as idle";
      } else {
        BLOG_WARNING(s_channel) << L"No X display \"" << brisol::Utf8ToWide(shownName_)
                                << L"\" to read the user's idle time from; the user never counts as idle";
        // Its server may still be on its way (Xwayland is started on demand).
        retry_ = true;
        nextTry_ = std::chrono::steady_clock::now() + retryInterval_;
      }
      break;
    case Opened::NoExtension:
      BLOG_WARNING(s_channel) << L"The X display \"" << brisol::Utf8ToWide(shownName_)
                              << L"\" has no MIT-SCREEN-SAVER extension; the user never counts as idle";
      break;
  }
}

X11IdleClock::~X11IdleClock() = default;

X11IdleClock::Opened X11IdleClock::Open() {
  Display* display = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
  if (!display) {
    return Opened::NoDisplay;
  }
  auto connection = std::make_unique<Connection>(display);
  int eventBase = 0;
  int errorBase = 0;
  bool hasExtension = false;
  {
    XRequestGuard guard(display);
    hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
  }
  if (connection->broken) {
    return Opened::NoDisplay;
  }
  if (!hasExtension) {
    return Opened::NoExtension;
  }
  connection->info.reset(XScreenSaverAllocInfo());
  if (!connection->info) {
    return Opened::NoExtension;
  }
  connection_ = std::move(connection);
  return Opened::Yes;
}

void X11IdleClock::Drop() {
  connection_.reset();
  retry_ = true;
  nextTry_ = std::chrono::steady_clock::now() + retryInterval_;
}

bool X11IdleClock::LastInputTime(std::uint32_t& tickMs) {
  if (!connection_) {
    if (!retry_ || std::chrono::steady_clock::now() < nextTry_) {
      return false;
    }
    if (Open() != Opened::Yes) {
      nextTry_ = std::chrono::steady_clock::now() + retryInterval_;
      return false;
    }
    BLOG_INFO(s_channel) << L"The X display \"" << brisol::Utf8ToWide(shownName_)
                         << L"\" answers again; the user's idle time is known again";
  }
  Display* display = connection_->display;
  bool answered = false;
  int refused = 0;
  {
    XRequestGuard guard(display);
    answered = XScreenSaverQueryInfo(display, DefaultRootWindow(display), connection_->info.get());
    refused = guard.Refused();
  }
  if (connection_->broken) {
    BLOG_WARNING(s_channel) << L"Lost the connection to the X display \"" << brisol::Utf8ToWide(shownName_)
                            << L"\"; the user's idle time is unknown until it comes back";
    Drop();
    return false;
  }
  if (!answered || refused != 0) {
    return false;
  }
  // The server counts idle time in 32 bits as well.
  tickMs = TickCount() - static_cast<std::uint32_t>(connection_->info->idle);
  return true;
}

std::uint32_t X11IdleClock::TickCount() {
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}
