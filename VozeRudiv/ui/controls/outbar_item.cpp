/*
 * Draws one side-bar entry, an icon above a bold label, and reports when it is chosen. Clicks, the
 * accessible click action and the bar's arrow keys all meet in Choose, which sends wxEVT_CHOICE to
 * the bar. The item does not select itself: the bar answers by calling SetSelected.
 */
#include "ui/controls/outbar_item.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"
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
  // Set apart from the constructor so that an ampersand in the label shows as text and is not
  // taken as a mnemonic.
  text->SetLabelText(label);
  text->SetFont(GetFont().Bold());
  labelRow->Add(text, 0);
  column->Add(iconRow, 0, wxALIGN_CENTER_HORIZONTAL);
  column->Add(labelRow, 0, wxALIGN_CENTER_HORIZONTAL);
  sizer->Add(column, 0, wxALL | wxALIGN_CENTER, 10);
  SetSizer(sizer);
  gui::SetAccessibleRole(*this, gui::AccessibleRole::PageTab);
  gui::SetAccessibleName(*this, label);
  gui::SetAccessibleState(*this, gui::AccessibleState::Selectable, true);
  // Calls Choose directly, so unlike a mouse click it leaves the keyboard focus alone.
  gui::SetAccessibleAction(*this, gui::AccessibleAction::Click, [this] { Choose(); });
  Bind(wxEVT_PAINT, &wxOutBarItem::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
  // Mouse events do not climb to the parent window, so the icon and the label need bindings of
  // their own.
  bitmap->Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
  text->Bind(wxEVT_LEFT_DOWN, &wxOutBarItem::OnLeftDown, this);
}

void wxOutBarItem::SetSelected(bool selected) {
  selected_ = selected;
  gui::SetAccessibleState(*this, gui::AccessibleState::Selected, selected);
  // An unselected item never keeps the focus frame.
  if (!selected) focusShown_ = false;
  SetBackgroundColour(selected ? gui::ControlLook().GetStyleColour(L"outbar-selected", wxColour(169, 209, 255, 255))
                               : GetParent()->GetBackgroundColour());
  Refresh();
}

void wxOutBarItem::SetFocusShown(bool shown) {
  if (focusShown_ == shown) return;
  focusShown_ = shown;
  Refresh();
}

void wxOutBarItem::OnPaint(wxPaintEvent&) {
  // The DC is needed even when nothing is drawn, because on Windows it marks the area as painted.
  wxPaintDC dc(this);
  if (focusShown_) gui::DrawFocusFrame(*this, dc, wxRect(GetClientSize()));
}

void wxOutBarItem::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  // The keyboard follows the pointer to the bar, as to a tab strip.
  GetParent()->SetFocus();
  // Comes after the focus change, so SelectItem can find the bar focused and show the frame.
  Choose();
}

void wxOutBarItem::Choose() {
  // Choosing the selected item again sends nothing.
  if (selected_) return;
  wxCommandEvent choice(wxEVT_CHOICE, GetId());
  choice.SetEventObject(this);
  choice.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  // Runs synchronously and starts at the bar, so the selection has been handled when Choose
  // returns.
  GetParent()->GetEventHandler()->ProcessEvent(choice);
}
