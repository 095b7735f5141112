#include "ui/controls/propagation_handler.h"

#include <climits>

namespace brisol {

PropagationHandler::PropagationHandler(int flags) {
  if (flags & PropagateKeys) {
    for (const auto type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR}) Bind(type, &PropagationHandler::OnEvent, this);
  }
  if (flags & PropagateMouse) {
    for (const auto type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK,
                            wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                            wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL}) {
      Bind(type, &PropagationHandler::OnEvent, this);
    }
  }
}

PropagationHandler::~PropagationHandler() = default;

void PropagationHandler::OnEvent(wxEvent& event) {
  // Skipped here, the window handles it next; still skipped after that, the
  // toolkit hands it to the parent, and on up.
  event.ResumePropagation(INT_MAX);
  event.Skip();
}

}  // namespace brisol
