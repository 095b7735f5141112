#include "platform/linux/x11_idle_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace {

brisol::LogChannel s_channel(L"idledetector");

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

}  // namespace

struct X11IdleClock::Impl {
  std::unique_ptr<Display, DisplayCloser> display;
  std::unique_ptr<XScreenSaverInfo, XFreer> info;
};

X11IdleClock::X11IdleClock(const std::string& displayName) {
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  // What XOpenDisplay would use, for the log only.
  const std::string shownName = name ? displayName : XDisplayName(nullptr);
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
  if (!display) {
    if (shownName.empty()) {
      BLOG_WARNING(s_channel) << L"No X display to read the user's idle time from ($DISPLAY is not set); "
                                 L"the user never counts as idle";
    } else {
      BLOG_WARNING(s_channel) << L"No X display \"" << brisol::Utf8ToWide(shownName)
                              << L"\" to read the user's idle time from; the user never counts as idle";
    }
    return;
  }
  int eventBase = 0;
  int errorBase = 0;
  if (!XScreenSaverQueryExtension(display.get(), &eventBase, &errorBase)) {
    BLOG_WARNING(s_channel) << L"The X display \"" << brisol::Utf8ToWide(shownName)
                            << L"\" has no MIT-SCREEN-SAVER extension; the user never counts as idle";
    return;
  }
  std::unique_ptr<XScreenSaverInfo, XFreer> info(XScreenSaverAllocInfo());
  if (!info) return;
  impl_ = std::make_unique<Impl>(Impl{std::move(display), std::move(info)});
}

X11IdleClock::~X11IdleClock() = default;

bool X11IdleClock::LastInputTime(std::uint32_t& tickMs) {
  if (!impl_) return false;
  Display* display = impl_->display.get();
  if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), impl_->info.get())) return false;
  // The server counts idle time in 32 bits as well.
  tickMs = TickCount() - static_cast<std::uint32_t>(impl_->info->idle);
  return true;
}

std::uint32_t X11IdleClock::TickCount() {
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}
