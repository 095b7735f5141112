/*
 * Builds one row of the icon picker: a centred picture on the list's background colour, with
 * clicks on the picture passed to the row.
 */
#include "presence/shortcut_dialog/icon_list_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "ui/controls/control_look.h"
#include "ui/presence_look/shortcut_look.h"

namespace gui {

IconListItem::IconListItem(const std::wstring& imageId, ListWindow* list, wxWindow* parent, wxWindowID id,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ListItem(list, parent, wxVERTICAL, id, pos, size, style, name), imageId_(imageId) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  bitmap_ = new wxStaticBitmap(this, wxID_ANY,
                               ControlLook().GetBitmap(GetShortcutImageFileName(imageId_, false)));
  GetSizer()->Add(bitmap_, 0, wxALIGN_CENTER | wxALL, 5);
  // The picture is a window of its own, and wxWidgets does not pass mouse events up to the parent.
  // Without this, only a click on the border around it would reach the row.
  bitmap_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  Layout();
}

}  // namespace gui
