#include "platform/global_key.h"

#include <X11/Xlib.h>
#include <glib-unix.h>
#include <glib.h>

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/x_request_guard.h"

namespace platform {

namespace {

brisol::LogChannel s_channel(L"general");

// The key alone, and with each combination of the locks: a grab names the
// modifiers exactly.
constexpr unsigned kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// A connection of its own: the toolkit's never sees the grab's events, and
// a break of this one ends only the key.
class X11GlobalKey final : public GlobalKey {
 public:
  X11GlobalKey(Display* display, KeyCode code, std::function<void()> pressed)
      : display_(display), code_(code), pressed_(std::move(pressed)) {
    XSetIOErrorExitHandler(display_, &OnConnectionBroken, &broken_);
  }

  ~X11GlobalKey() override {
    if (source_) {
      g_source_destroy(source_);
      g_source_unref(source_);
    }
    XRequestGuard guard(display_);
    if (!broken_) {
      for (unsigned locks : kLockCombinations) XUngrabKey(display_, code_, locks, DefaultRootWindow(display_));
      XSync(display_, False);
    }
    XCloseDisplay(display_);
  }

  X11GlobalKey(const X11GlobalKey&) = delete;
  X11GlobalKey& operator=(const X11GlobalKey&) = delete;

  // The server's error code when it refused the grab, 0 when it took it.
  int Grab() {
    XRequestGuard guard(display_);
    for (unsigned locks : kLockCombinations)
      XGrabKey(display_, code_, locks, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    if (broken_) return BadImplementation;
    return guard.Refused();
  }

  void Watch() {
    GMainContext* context = g_main_context_ref_thread_default();
    source_ = g_unix_fd_source_new(ConnectionNumber(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP));
    g_source_set_callback(source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&OnReadable)), this,
                          nullptr);
    g_source_attach(source_, context);
    g_main_context_unref(context);
  }

 private:
  static gboolean OnReadable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<X11GlobalKey*>(data);
    // Nothing may unwind through GLib's C frames.
    try {
      return self->Drain() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    } catch (const std::exception& e) {
      BLOG_ERROR(s_channel) << L"A key press could not be handled: " << brisol::Utf8ToWide(e.what());
    } catch (...) {
      BLOG_ERROR(s_channel) << L"A key press could not be handled";
    }
    return G_SOURCE_CONTINUE;
  }

  // Handles every event queued; false once the connection is gone.
  bool Drain() {
    int presses = 0;
    {
      XRequestGuard guard(display_);
      while (!broken_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress && event.xkey.keycode == code_) ++presses;
      }
    }
    if (broken_) {
      BLOG_WARNING(s_channel) << L"Lost the connection to the X display: the desktop-wide key is gone";
      return false;
    }
    // Presses queued together are one wish. Last: the function may
    // destroy this object.
    if (presses > 0 && pressed_) pressed_();
    return true;
  }

  Display* const display_;
  const KeyCode code_;
  std::function<void()> pressed_;
  GSource* source_ = nullptr;
  bool broken_ = false;
};

void Say(std::string* why, const std::string& text) {
  if (why) *why = text;
}

}  // namespace

std::unique_ptr<GlobalKey> TakeGlobalKey(const std::string& keyName, std::function<void()> pressed, std::string* why) {
  const KeySym symbol = XStringToKeysym(keyName.c_str());
  if (symbol == NoSymbol) {
    Say(why, "no key is named " + keyName);
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    Say(why, "no X display");
    return nullptr;
  }
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) {
    XCloseDisplay(display);
    Say(why, "the keyboard has no key " + keyName);
    return nullptr;
  }
  auto key = std::make_unique<X11GlobalKey>(display, code, std::move(pressed));
  if (key->Grab() != 0) {
    Say(why, "another program holds " + keyName);
    return nullptr;
  }
  key->Watch();
  return key;
}

}  // namespace platform
