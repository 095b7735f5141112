/*
 * Filters row clicks and forwards them to the dialog, which is held as a plain pointer and must
 * outlive the clicks.
 */
#include "dialogs/caller_id/caller_id_list_window.h"

#include "dialogs/caller_id/caller_id_dialog.h"
#include "ui/lists/list_item.h"

namespace gui {

CallerIdListWindow::CallerIdListWindow(CallerIdDialog* dialog, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style, const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name), dialog_(dialog) {}

void CallerIdListWindow::OnListItemLClick(ListItem* item) {
  if (!item || !item->IsSelectable()) return;
  // The base class handles the click before the dialog hears of it.
  ListWindow::OnListItemLClick(item);
  dialog_->OnCallerIdListSelectionChanged(item);
}

}  // namespace gui
