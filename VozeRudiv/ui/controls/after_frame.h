#pragma once

#include <functional>

#include <wx/weakref.h>
#include <wx/window.h>

namespace gui {

// Runs a call once the toolkit has laid out and drawn `window`'s top-level
// window with every change made before the request: a size or place set on
// a window takes effect on the screen (and for where the pointer's clicks
// go) only at the toolkit's next frame, which a busy main loop puts off.
// Until then a window reports the geometry it is to have while the screen
// and the clicks still follow the old one. What a test driving the program
// from outside clicks is logged from here, so that a spot logged is a spot
// a click reaches. Requests before the frame come are one call. Nothing
// runs once `window` or this object is gone.
class AfterFrame {
 public:
  AfterFrame(wxWindow& window, std::function<void()> call);
  ~AfterFrame();
  AfterFrame(const AfterFrame&) = delete;
  AfterFrame& operator=(const AfterFrame&) = delete;

  void Request();
  bool IsPending() const { return pending_ != nullptr; }

 private:
  struct Pending;
  static void OnAfterPaint(void* clock, Pending* pending);
  static void Forget(Pending* pending, void*);
  void Cancel();

  wxWeakRef<wxWindow> window_;
  std::function<void()> call_;
  Pending* pending_ = nullptr;
};

}  // namespace gui
