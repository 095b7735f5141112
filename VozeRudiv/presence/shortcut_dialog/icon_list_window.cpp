/*
 * Lets the dialog read and set the selected picture by image id, on top of a plain scrolling list.
 */
#include "presence/shortcut_dialog/icon_list_window.h"

#include "presence/shortcut_dialog/icon_list_item.h"

namespace gui {

IconListWindow::IconListWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name) {}

// Null when nothing is selected, since dynamic_cast passes a null pointer through.
IconListItem* IconListWindow::GetSelectedIconItem() const { return dynamic_cast<IconListItem*>(GetSelectedItem()); }

// Stops at the first match. Without one the current selection is left alone.
void IconListWindow::SelectImage(const std::wstring& imageId) {
  for (ListItem* item : GetItems()) {
    auto* row = dynamic_cast<IconListItem*>(item);
    if (row && row->GetImageId() == imageId) {
      SelectItem(row);
      return;
    }
  }
}

}  // namespace gui
