#include "ui/controls/outbar_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/controls/control_look.h"
#include "ui/controls/outbar.h"

wxOutBarItem::wxOutBarItem(wxOutBar* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           const wxBitmap& icon, const wxString& label)
    : wxWindow(parent, id, pos, size, 0, "panel"), label_(label) {
  SetName(label);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* iconRow = new wxBoxSizer(wxHORIZONTAL);
  auto* bitmap = new wxStaticBitmap(this, wxID_ANY, icon, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  iconRow->Add(bitmap, 0, wxEXPAND);
  auto* labelRow = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  text->SetLabelText(label);
  text->SetFont(GetFont().Bold());
  labelRow->Add(text, 0);
  column->Add(iconRow, 0, wxALIGN_CENTER_HORIZONTAL);
  column->Add(labelRow, 0, wxALIGN_CENTER_HORIZONTAL);
  sizer->Add(column, 0, wxALL | wxALIGN_CENTER, 10);
  SetSizer(sizer);
  Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
  bitmap->Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
  text->Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
}

void wxOutBarItem::SetSelected(bool selected) {
  selected_ = selected;
  SetBackgroundColour(selected ? gui::ControlLook().GetStyleColour(L"outbar-selected", wxColour(169, 209, 255, 255))
                               : GetParent()->GetBackgroundColour());
  Refresh();
}

void wxOutBarItem::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if (selected_) return;
  wxCommandEvent choice(wxEVT_CHOICE, GetId());
  choice.SetEventObject(this);
  choice.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  GetParent()->GetEventHandler()->ProcessEvent(choice);
}
