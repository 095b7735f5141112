/*
 * Shows the editor's confirmation and its save error as modal message boxes, each call returning
 * once the user has closed the box.
 */
#include "ui/keys/key_binding_prompts.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace gui {

bool MessageBoxKeyBindingPrompts::ConfirmRestoreDefaults(wxWindow* parent) {
  wxMessageDialog box(parent, _("Are you sure you want to restore the default key bindings?"),
                      _("Restore default bindings"), wxOK | wxCANCEL | wxICON_QUESTION | wxCENTRE);
  box.SetExtendedMessage(_("You cannot undo this operation."));
  // Only the labels change: the restoring button still returns wxID_OK, and cancelling gives
  // false.
  box.SetOKCancelLabels(_("Restore Default Bindings"), _("Cancel"));
  return box.ShowModal() == wxID_OK;
}

void MessageBoxKeyBindingPrompts::ShowSaveError(wxWindow* parent) {
  wxMessageDialog box(parent, _("Error saving"), _("Can't save keyboard bindings"), wxOK | wxICON_EXCLAMATION);
  box.ShowModal();
}

}  // namespace gui
