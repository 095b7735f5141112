#pragma once
// The history windows' questions in the GUI tests.

#include <wx/toplevel.h>

#include "ui/controls/message_dialog.h"

namespace historytest {

// The question on the screen (the program's message box), and one of its
// buttons.
inline MessageDialog* OpenQuestion() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<MessageDialog*>(window); dialog && dialog->IsShown()) return dialog;
  }
  return nullptr;
}
inline wxWindow* ButtonOf(wxWindow& dialog, int id) {
  for (wxWindow* child : dialog.GetChildren()) {
    if (child->GetId() == id) return child;
  }
  return nullptr;
}

}  // namespace historytest
