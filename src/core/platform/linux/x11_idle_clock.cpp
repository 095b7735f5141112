/*
 * Reads how long the user has been idle from the X server and turns it into the tick of the last
 * input. Open builds a Connection and hands it to connection_ only when the display answers and
 * has the extension, so a non-null connection_ can be queried at once. LastInputTime does the
 * query and, after a break, calls Drop, which leaves later calls to reopen once nextTry_ has
 * passed. Requests run under an XRequestGuard, so a failure comes back as a flag or error code
 * instead of ending the process.
 */
#include "platform/linux/x11_idle_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/x_request_guard.h"

namespace {

brisol::LogChannel s_channel(L"idledetector");

}  // namespace

struct X11IdleClock::Connection {
  struct XFreer {
    void operator()(void* data) const { XFree(data); }
  };

  explicit Connection(Display* opened) : display(opened) {
    // Xlib keeps the address of broken, so a Connection must stay where it was built; hence no
    // copying, and ownership through a unique_ptr.
    XSetIOErrorExitHandler(display, &platform::OnConnectionBroken, &broken);
  }
  ~Connection() {
    // After a break Xlib only frees what it holds.
    platform::XRequestGuard guard(display);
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
    platform::XRequestGuard guard(display);
    hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
  }
  // Tested before hasExtension, because a break also makes the query fail: taken for a missing
  // extension, it would stop the constructor from arranging another try.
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
      // Counted from after the attempt, so an Open that takes long is still followed by a full
      // interval without one.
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
    platform::XRequestGuard guard(display);
    answered = XScreenSaverQueryInfo(display, DefaultRootWindow(display), connection_->info.get());
    // Read while the guard lives, since the guard holds the code.
    refused = guard.Refused();
  }
  if (connection_->broken) {
    BLOG_WARNING(s_channel) << L"Lost the connection to the X display \"" << brisol::Utf8ToWide(shownName_)
                            << L"\"; the user's idle time is unknown until it comes back";
    Drop();
    return false;
  }
  // The connection is still good here, so it is kept and the next call simply asks again.
  if (!answered || refused != 0) {
    return false;
  }
  // The server counts idle time in 32 bits as well.
  tickMs = TickCount() - static_cast<std::uint32_t>(connection_->info->idle);
  return true;
}

// The cast keeps the low 32 bits, so the count starts over about every 49.7 days. Unsigned
// differences survive that: at tick 1000 with 5000 ms idle, LastInputTime gives 4294963296, and
// 1000 minus that is 5000 again.
std::uint32_t X11IdleClock::TickCount() {
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}
