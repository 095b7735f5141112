#include "calls/call_row/call_list_heading_item.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/base/style_colour.h"
#include "ui/controls/accessibility.h"

namespace gui {

CallListHeadingItem::CallListHeadingItem(ListWindow* list, wxWindow* parent, int sortKey, const wxString& text,
                                         wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : CallListItem(list, sortKey, parent, wxHORIZONTAL, id, pos, size, style, name), text_(text) {
  SetBackgroundColour(GetStyleColour(L"background-colour", wxColour(225, 228, 233)));
  // The base row's own sizer is horizontal for a heading; the base keeps a
  // pointer to it, so it is filled rather than replaced.
  wxSizer* sizer = GetSizer();
  label_ = new wxStaticText(this, wxID_ANY, text_, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  label_->SetForegroundColour(GetStyleColour(L"listseparatoritem-text", *wxBLACK));
  sizer->Add(label_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  sizer->SetMinSize(wxSize(-1, kMinHeight));
  SetAccessibleName(*this, text_);
  Layout();
}

}  // namespace gui
