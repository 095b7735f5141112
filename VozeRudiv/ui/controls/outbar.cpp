#include "ui/controls/outbar.h"

#include <wx/sizer.h>

#include "ui/controls/control_look.h"
#include "ui/controls/outbar_item.h"

wxOutBar::wxOutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrolledWindow(parent, id, pos, size, wxVSCROLL | wxBORDER_SIMPLE, "panel"),
      sizer_(new wxBoxSizer(wxVERTICAL)) {
  SetBackgroundColour(gui::ControlLook().GetStyleColour(L"outbar-background", *wxWHITE));
  SetSizer(sizer_);
  Bind(wxEVT_CHOICE, &wxOutBar::OnItemChoice, this);
}

void wxOutBar::SelectItem(wxOutBarItem* item) {
  if (selected_) selected_->SetSelected(false);
  selected_ = item;
  if (selected_) selected_->SetSelected(true);
}

void wxOutBar::AddItem(wxOutBarItem* item) {
  if (selected_) selected_->SetSelected(false);
  sizer_->Add(item, 0, wxEXPAND);
  ++count_;
  SelectItem(item);
  sizer_->Layout();
  SetScrollbars(0, 1, 0, count_ * kItemHeight, 0, 0, true);
}

bool wxOutBar::SelectItemByLabel(const wxString& label) {
  for (wxWindow* child : GetChildren()) {
    auto* item = dynamic_cast<wxOutBarItem*>(child);
    if (item && item->GetItemLabel() == label) {
      SelectItem(item);
      return true;
    }
  }
  return false;
}

void wxOutBar::OnItemChoice(wxCommandEvent& event) {
  auto* item = dynamic_cast<wxOutBarItem*>(FindWindow(event.GetId()));
  if (!item || item->GetParent() != this) return;  // stops here: not ours
  SelectItem(item);
  event.Skip();  // on to the dialog, which shows the page
}
