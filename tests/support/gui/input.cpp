#include "gui/input.h"

#include <dlfcn.h>

#include <string>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <wx/bookctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "gui/pump.h"

namespace testsupport::gui {

namespace {

// Whether a window manager manages the screen: then it maps and activates
// a window, on a busy machine seconds after it was asked to, and the bound
// of a wait for that is a hang's. Without one a frame is active once, when
// first shown, and the callers that ignore the answer must not wait long.
bool WindowManagerRuns() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen != nullptr && GDK_IS_X11_SCREEN(screen) &&
         std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

}  // namespace

bool ShowAndActivate(wxTopLevelWindow& window) {
  const bool managed = WindowManagerRuns();
  const wxPoint wanted = window.GetPosition();
  window.Show();
  window.Raise();
  if (!PumpUntil([&] { return window.IsShownOnScreen(); },
                 managed ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(5000))) {
    return false;
  }
  // A window manager places new windows by its own rules; moved once it is
  // mapped, the window goes where the test created it, so tests can put
  // windows side by side and click on each.
  if (window.GetPosition() != wanted) {
    window.Move(wanted);
    PumpUntil([&] { return window.GetPosition() == wanted; }, std::chrono::milliseconds(2000));
  }
  // The pointer stays inside, so that a focus that follows it (no window
  // manager) stays here too.
  MovePointerTo(window.GetScreenRect().GetPosition() + wxPoint(window.GetSize().x / 2, window.GetSize().y / 2));
  return PumpUntil([&] { return window.IsActive(); },
                   managed ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(3000));
}

void MovePointerTo(const wxPoint& screenPoint) {
  wxUIActionSimulator simulator;
  simulator.MouseMove(screenPoint);
  PumpUntil([&] { return wxGetMouseState().GetPosition() == screenPoint; }, std::chrono::milliseconds(2000));
  PumpIdle();
}

namespace {

// Whether the toolkit has the window where wx put it: mapped, as large as
// wx made it and at wx's place in its parent. wx tells a window's place on
// the screen from the toolkit's (where a click reaches now), and its place
// in the parent and its size as it set them.
bool PlacedAsSet(wxWindow& window) {
  GtkWidget* widget = window.GetHandle();
  wxWindow* parent = window.GetParent();
  if (widget == nullptr || parent == nullptr || !window.IsShownOnScreen() || !gtk_widget_get_mapped(widget)) {
    return false;
  }
  GdkWindow* drawn = gtk_widget_get_window(widget);
  if (drawn == nullptr) return false;
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  wxPoint at;
  gdk_window_get_origin(drawn, &at.x, &at.y);
  // A widget without a window of its own is placed in its parent's.
  if (!gtk_widget_get_has_window(widget)) at += wxPoint(allocation.x, allocation.y);
  // A book places its pages itself, below or beside its tabs: wx keeps
  // no place of a page in it that the toolkit's could be compared with.
  const bool placedByItsBook = dynamic_cast<wxBookCtrlBase*>(parent) != nullptr;
  return wxSize(allocation.width, allocation.height) == window.GetSize() &&
         (placedByItsBook || at == parent->ClientToScreen(window.GetPosition()));
}

}  // namespace

bool WaitPlaced(wxWindow& window, std::chrono::milliseconds bound) {
  return PumpUntil(
      [&] {
        for (wxWindow* part = &window; !part->IsTopLevel(); part = part->GetParent()) {
          if (!PlacedAsSet(*part)) return false;
        }
        return true;
      },
      bound);
}

void ClickOn(wxWindow& window, wxMouseButton button) {
  // What a layout just made or moved takes a click only once the toolkit
  // has placed it (WaitPlaced); one that is still not placed then is
  // clicked all the same, and the test sees what came of it.
  WaitPlaced(window, std::chrono::seconds(5));
  const auto middle = [&window] {
    const wxRect area = window.GetScreenRect();
    return area.GetPosition() + wxPoint(area.GetWidth() / 2, area.GetHeight() / 2);
  };
  // The loop runs while the pointer moves: a window the toolkit placed
  // meanwhile is aimed at again where it went.
  wxPoint aimed = middle();
  MovePointerTo(aimed);
  for (int again = 0; again < 5 && middle() != aimed; ++again) {
    aimed = middle();
    MovePointerTo(aimed);
  }
  wxUIActionSimulator simulator;
  simulator.MouseClick(button);
  PumpIdle();
}

void PressKey(int keyCode, int modifiers) {
  wxUIActionSimulator simulator;
  simulator.Char(keyCode, modifiers);
  PumpIdle();
}

void TypeText(const char* text) {
  wxUIActionSimulator simulator;
  simulator.Text(text);
  PumpIdle();
}

namespace {

// The pointer moved through the X server's test extension without the
// toolkit's simulator.
class RawPointer {
 public:
  RawPointer() : display_(XOpenDisplay(nullptr)), library_(dlopen("libXtst.so.6", RTLD_NOW)) {
    if (library_) {
      motion_ = reinterpret_cast<Motion>(dlsym(library_, "XTestFakeMotionEvent"));
      button_ = reinterpret_cast<Button>(dlsym(library_, "XTestFakeButtonEvent"));
    }
  }
  ~RawPointer() {
    if (display_) XCloseDisplay(display_);
    if (library_) dlclose(library_);
  }
  RawPointer(const RawPointer&) = delete;
  RawPointer& operator=(const RawPointer&) = delete;
  bool Usable() const { return display_ && motion_ && button_; }
  // `at` in the toolkit's logical pixels; the X server counts its own,
  // `scale` times as many each way on a high-DPI screen.
  void MoveTo(const wxPoint& at, double scale) {
    motion_(display_, -1, int(at.x * scale), int(at.y * scale), 0);
    XFlush(display_);
  }
  void Release() {
    button_(display_, 1, False, 0);
    XFlush(display_);
  }

 private:
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
  Display* display_;
  void* library_;
  Motion motion_ = nullptr;
  Button button_ = nullptr;
};

}  // namespace

bool DragPointer(const wxPoint& start, const wxPoint& end, double scale, const std::function<bool()>& dragging) {
  RawPointer pointer;
  if (!pointer.Usable()) return false;
  wxUIActionSimulator input;
  MovePointerTo(start);
  input.MouseDown();
  PumpIdle();
  int step = 0, ticks = 0;
  bool done = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (++ticks > 60) {
      pointer.Release();
      done = true;
      return;
    }
    if (dragging && step == 0 && !dragging()) return;
    if (step < 8) {
      pointer.MoveTo(start + (end - start) * (step + 1) / 8, scale);
    } else if (step == 8) {
      pointer.Release();
    } else if (!dragging || !dragging()) {
      done = true;
    }
    ++step;
  });
  timer.Start(60);
  // The first motion past the threshold starts the drag (inside the
  // simulator's own run of the loop, where the timer can still fire).
  input.MouseMove(start.x + 12, start.y + 4);
  PumpUntil([&] { return done; }, std::chrono::seconds(20));
  timer.Stop();
  PumpIdle();
  return ticks <= 60;
}

}  // namespace testsupport::gui
