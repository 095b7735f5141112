/*
 * Turns a click on a row into a selection in the list and then a call to the dialog, which this
 * window points to but does not own.
 */
#include "presence/shortcut_dialog/presence_shortcut_list_window.h"

#include "presence/shortcut_dialog/presence_shortcut_dialog.h"
#include "presence/shortcut_dialog/presence_shortcut_list_item.h"

namespace gui {

PresenceShortcutListWindow::PresenceShortcutListWindow(PresenceShortcutDialog* dialog, wxWindow* parent,
                                                       wxWindowID id, const wxPoint& pos, const wxSize& size,
                                                       long style, const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name), dialog_(dialog) {}

void PresenceShortcutListWindow::OnListItemLClick(ListItem* item) {
  if (!item || !item->IsSelectable()) return;
  // The selection moves first, even when the dialog then asks to save.
  ListWindow::OnListItemLClick(item);
  // A row of another kind is selected but not passed on.
  if (auto* row = dynamic_cast<PresenceShortcutListItem*>(item)) dialog_->SelectShortcutRow(row);
}

// Null when nothing is selected, as a dynamic_cast of null is null, or when the selected row is of
// another kind.
PresenceShortcutListItem* PresenceShortcutListWindow::GetSelectedShortcutItem() const {
  return dynamic_cast<PresenceShortcutListItem*>(GetSelectedItem());
}

}  // namespace gui
