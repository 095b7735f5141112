/*
 * Builds the row that stands in for a list's missing rows: both constructors make a horizontal row
 * and leave the rest to AddText, which puts one label in its sizer and gives the row the same text
 * as its accessible name.
 */
#include "ui/lists/empty_list_item.h"

#include <wx/sizer.h>

#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/static_text.h"

namespace gui {

EmptyListItem::EmptyListItem(ListWindow* list, wxWindow* parent, const std::wstring& text)
    : ListItem(list, parent, wxHORIZONTAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "EmptyListItem") {
  AddText(text);
}

EmptyListItem::EmptyListItem(IListItemHost* host, wxWindow* parent, const std::wstring& text)
    : ListItem(host, parent, wxHORIZONTAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "EmptyListItem") {
  AddText(text);
}

void EmptyListItem::AddText(const std::wstring& text) {
  text_ = new wxStaticTextEx(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  text_->SetForegroundColour(ControlLook().GetStyleColour(L"emptylistitem-foreground", *wxBLACK));
  // Proportion 1 with wxEXPAND makes the label fill the row inside its 10 pixel border.
  GetSizer()->Add(text_, 1, wxEXPAND | wxALL, 10);
  // Nothing to act on: the placeholder is read as its text.
  SetAccessibleRole(*this, AccessibleRole::Label);
  SetAccessibleName(*this, text);
}

}  // namespace gui
