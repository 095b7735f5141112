#pragma once

#include <type_traits>  // wx/weakref.h uses it without including it

#include <wx/weakref.h>
#include <wx/window.h>

namespace gui {

// Holds a window's repainting back while a batch of changes is made to it
// (rows added or removed, controls shown or hidden, texts changed), so that
// it is redrawn once when the scope ends. The toolkit counts the freezes;
// the window repaints when the count returns to 0.
//
// With `thawCompletely`, an outermost guard (the window was not frozen when
// it began) ends by taking back every freeze that code inside the scope
// added and left, so a batch that went wrong never leaves the list blank
// for good; inside an outer freeze it thaws once, as the outer scope's
// freeze is not its to take. A freeze left over is logged as a warning (it
// is a fault of the code inside), and so is a window someone else already
// thawed: the guard then thaws nothing, since one Thaw too many leaves the
// toolkit's count wrapped round and the window frozen for good.
//
// The window may go away inside the scope (the guard then does nothing).
// GUI thread only.
class WindowFreezeLocker {
 public:
  explicit WindowFreezeLocker(wxWindow* window, bool thawCompletely = false);
  ~WindowFreezeLocker();
  WindowFreezeLocker(const WindowFreezeLocker&) = delete;
  WindowFreezeLocker& operator=(const WindowFreezeLocker&) = delete;

 private:
  wxWeakRef<wxWindow> window_;
  bool thawCompletely_;
  // Frozen by an outer scope when the guard began.
  bool nested_ = false;
};

}  // namespace gui
