#include "contacts/contact_list/branding_contacts_separator_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/control_look.h"
#include "ui/controls/tileable_bitmap.h"

namespace gui {

// Ahead of the row base's own focus handling: a focus set on this row by a
// program call must not make it the focused row.
wxBEGIN_EVENT_TABLE(BrandingContactsSeparatorItem, ListItem)
  EVT_SET_FOCUS(BrandingContactsSeparatorItem::OnSetFocus)
  EVT_CHILD_FOCUS(BrandingContactsSeparatorItem::OnChildFocus)
wxEND_EVENT_TABLE()

BrandingContactsSeparatorItem::BrandingContactsSeparatorItem(ListWindow* list, wxWindow* parent, int,
                                                             wxWindowID id, const wxPoint& pos, const wxSize& size,
                                                             long style, const wxString& name)
    : ContactListItemBase(list, parent, wxHORIZONTAL, id, pos, size, style, name) {
  ListItem::SetBackgroundColour(*wxWHITE);
  const wxBitmap& bitmap = ControlLook().GetBitmap(kPictureName);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* inner = new wxBoxSizer(wxHORIZONTAL);
  ReplaceRowSizer(outer);
  picture_ = new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  const int height = picture_->GetSize().y;
  strip_ = new wxTileableBitmap(this, wxID_ANY, *wxWHITE, 1, height);
  strip_->SetBackgroundColour(*wxWHITE);
  // The top pixel is left to the row's separator line.
  outer->Add(inner, 1, wxEXPAND | wxTOP, 1);
  inner->Add(strip_, 1, wxEXPAND, 0);
  // The strip stretches, so the picture ends at the right edge (a horizontal
  // sizer takes no horizontal alignment).
  inner->Add(picture_, 0, 0, 0);
  Layout();
  SetMinSize(wxSize(-1, height));
}

void BrandingContactsSeparatorItem::OnSetFocus(wxFocusEvent&) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Ignore set focus";
}

void BrandingContactsSeparatorItem::OnChildFocus(wxChildFocusEvent&) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Ignore Child focus";
}

}  // namespace gui
