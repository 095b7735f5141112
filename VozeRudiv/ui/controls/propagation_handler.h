#pragma once

#include <wx/event.h>

namespace brisol {

// Pushed onto a window's handler chain: the chosen groups of events travel up
// to the parent windows after the window itself has handled them, as command
// events do (unless a handler on the way consumes them). The window keeps
// seeing every event first; events of other groups pass untouched.
class PropagationHandler : public wxEvtHandler {
 public:
  enum Flags {
    PropagateKeys = 1,   // key down, key up, character
    PropagateMouse = 2,  // enter, leave, buttons, double clicks, motion, wheel
  };

  explicit PropagationHandler(int flags);
  ~PropagationHandler() override;

 private:
  void OnEvent(wxEvent& event);
};

}  // namespace brisol
