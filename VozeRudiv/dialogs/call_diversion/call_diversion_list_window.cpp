#include "dialogs/call_diversion/call_diversion_list_window.h"

#include <wx/wupdlock.h>

#include "dialogs/call_diversion/call_diversion_dialog.h"
#include "dialogs/call_diversion/call_diversion_list_item.h"

namespace gui {

CallDiversionListWindow::CallDiversionListWindow(CallDiversionDialog* dialog, wxWindow* parent, wxWindowID id,
                                                 const wxPoint& pos, const wxSize& size, long style,
                                                 const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name), dialog_(dialog) {}

void CallDiversionListWindow::OnListItemLClick(ListItem* item) {
  if (!item || !item->IsSelectable()) return;
  ListWindow::OnListItemLClick(item);
  if (auto* row = dynamic_cast<CallDiversionListItem*>(item)) dialog_->OnListItemSelected(row);
}

CallDiversionListItem* CallDiversionListWindow::GetSelectedDiversionItem() const {
  return dynamic_cast<CallDiversionListItem*>(GetSelectedItem());
}

void CallDiversionListWindow::RemoveItemsForActivity(const std::wstring& activityId) {
  wxWindowUpdateLocker freeze(this);
  Items rows;
  for (ListItem* item : GetItems()) {
    auto* row = dynamic_cast<CallDiversionListItem*>(item);
    if (row && row->GetDiversionMapping().GetActivityId() == activityId) rows.push_back(item);
  }
  if (!rows.empty()) RemoveItems(rows);
}

}  // namespace gui
