// The main frame's key bindings and the Call menu's keys in a text entry.

#include <algorithm>

#include <wx/textentry.h>

#include "brisolutils/log.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/key_binding.h"
#include "ui/keys/main_window_key_bindings.h"
#include "window/frame/abstract_view.h"

namespace gui {

void AbstractView::InitKeyBindings() {
  if (!services_.settings) return;
  auto next = CreateMainWindowKeyBindings(*this, *services_.settings);
  acceleratorHelper_ = std::move(next);
}

void AbstractView::OnCharHook(wxKeyEvent& event) {
  static const int kCallKeys[] = {cmd::kAnswer,      cmd::kHangup,          cmd::kStartTransfer,
                                  cmd::kStartTransferBypassDiversion,         cmd::kHoldResume,
                                  cmd::kRecordingSaveDiscard, cmd::kRecordingPauseResume,
                                  cmd::kPark,        cmd::kRequeue};
  if (acceleratorHelper_ && dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr) {
    KeyBinding pressed;
    pressed.modifierFlags = (event.AltDown() ? kKeyAlt : 0) | (event.ControlDown() ? kKeyCtrl : 0) |
                            (event.ShiftDown() ? kKeyShift : 0);
    pressed.keyCode = event.GetKeyCode();
    const int id = pressed.modifierFlags != 0 ? acceleratorHelper_->FindCommandId(pressed) : -1;
    if (std::find(std::begin(kCallKeys), std::end(kCallKeys), id) != std::end(kCallKeys) && UpdateRuleFor(id)) {
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Call key " << id << L" from a text field";
      wxCommandEvent command(wxEVT_MENU, id);
      command.SetEventObject(this);
      ProcessWindowEvent(command);
      return;
    }
  }
  event.Skip();
}

}  // namespace gui
