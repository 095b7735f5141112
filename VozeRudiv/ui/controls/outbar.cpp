/*
 * Keeps a column of page items with one selected, and turns keys into choices. A click or an arrow
 * key makes an item send wxEVT_CHOICE to the bar, which selects the item and passes the event on
 * to the dialog. SelectItem only changes the look and sends no event, so code that calls it
 * directly has to show the page itself. The focus frame is drawn on the selected item while the
 * bar has the keyboard.
 */
#include "ui/controls/outbar.h"

#include <vector>

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"
#include "ui/controls/outbar_item.h"

wxOutBar::wxOutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrolledWindow(parent, id, pos, size, wxVSCROLL | wxBORDER_SIMPLE, "panel"),
      sizer_(new wxBoxSizer(wxVERTICAL)) {
  SetBackgroundColour(gui::ControlLook().GetStyleColour(L"outbar-background", *wxWHITE));
  SetSizer(sizer_);
  gui::SetAccessibleRole(*this, gui::AccessibleRole::PageTabList);
  gui::SetAccessibleName(*this, _("Pages"));
  Bind(wxEVT_CHOICE, &wxOutBar::OnItemChoice, this);
  Bind(wxEVT_KEY_DOWN, &wxOutBar::OnKeyDown, this);
  Bind(wxEVT_SET_FOCUS, &wxOutBar::OnFocusChanged, this);
  Bind(wxEVT_KILL_FOCUS, &wxOutBar::OnFocusChanged, this);
}

// A null item clears the selection.
void wxOutBar::SelectItem(wxOutBarItem* item) {
  if (selected_) selected_->SetSelected(false);
  selected_ = item;
  if (selected_) {
    selected_->SetSelected(true);
    // The frame appears at once only if the bar already has the focus; otherwise OnFocusChanged
    // adds it later.
    selected_->SetFocusShown(FindFocus() == this);
  }
}

void wxOutBar::AddItem(wxOutBarItem* item) {
  if (selected_) selected_->SetSelected(false);
  sizer_->Add(item, 0, wxEXPAND);
  ++count_;
  // The toolkit asked whether the bar takes the keyboard when it was made,
  // without items: it does now.
  SetCanFocus(true);
  SelectItem(item);
  sizer_->Layout();
  // One scroll unit is one pixel, so three items give a range of 3 * 70 = 210 pixels.
  SetScrollbars(0, 1, 0, count_ * kItemHeight, 0, 0, true);
}

// With duplicate labels the first child that matches wins.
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

void wxOutBar::ChooseNeighbour(int step) {
  std::vector<wxOutBarItem*> items;
  int at = -1;
  for (wxWindow* child : GetChildren()) {
    if (auto* item = dynamic_cast<wxOutBarItem*>(child)) {
      if (item == selected_) at = static_cast<int>(items.size());
      items.push_back(item);
    }
  }
  if (items.empty()) return;
  // With five items and index 1 selected, End gives 1 + 5 = 6, clamped to 4, and Home gives 1 - 5
  // = -4, clamped to 0. With nothing selected the first item is taken.
  int next = at < 0 ? 0 : at + step;
  if (next < 0) next = 0;
  if (next >= static_cast<int>(items.size())) next = static_cast<int>(items.size()) - 1;
  // At either end the clamped index is the selected item again, and no event is sent.
  if (items[next] == selected_) return;
  // As a click on it: the bar selects it and the dialog shows its page;
  // scrolled into view where the bar does not show it whole.
  items[next]->Choose();
  int unitX = 0;
  int unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  // Guards the divisions below against a zero scroll unit.
  if (unitY > 0) {
    // Both rectangles are in unscrolled coordinates, so they can be compared directly.
    const wxRect shown(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());
    const wxRect item(CalcUnscrolledPosition(items[next]->GetPosition()), items[next]->GetSize());
    // The second case rounds up by one unit: an item ending at pixel 279 in a 200 pixel high view
    // scrolls to 279 - 200 + 1 + 1 = 81.
    if (item.GetTop() < shown.GetTop()) Scroll(-1, item.GetTop() / unitY);
    else if (item.GetBottom() > shown.GetBottom()) Scroll(-1, (item.GetBottom() - shown.GetHeight() + 1) / unitY + 1);
  }
}

void wxOutBar::OnKeyDown(wxKeyEvent& event) {
  // Keys with modifiers are left to other handlers.
  if (event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_LEFT:
      ChooseNeighbour(-1);
      return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_RIGHT:
      ChooseNeighbour(1);
      return;
    case WXK_HOME:
      ChooseNeighbour(-count_);
      return;
    case WXK_END:
      ChooseNeighbour(count_);
      return;
    default:
      event.Skip();
  }
}

void wxOutBar::OnFocusChanged(wxFocusEvent& event) {
  // One handler serves both focus events, and the event type tells gain from loss.
  if (selected_) selected_->SetFocusShown(event.GetEventType() == wxEVT_SET_FOCUS);
  event.Skip();
}
