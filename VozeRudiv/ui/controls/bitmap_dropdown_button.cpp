/*
 * Joins two image buttons in a panel that acts towards its parent as one control. The buttons' own
 * clicks end here: the main one is sent again as the panel's wxEVT_BUTTON, while the arrow opens
 * the menu or, with no entries, sends a command event. A menu choice is translated from its id to
 * the entry's tag and sent on from the panel. Keyboard navigation moves between the two buttons
 * first and leaves the panel only from its last button in the direction of travel.
 */
#include "ui/controls/bitmap_dropdown_button.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/popup_menu.h"

// These macros need a default constructor, which the default arguments of both event classes
// provide.
wxIMPLEMENT_DYNAMIC_CLASS(wxBitmapDropdownCommandEvent, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(wxBitmapDropdownMenuEvent, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_BITMAP_DROPDOWN_COMMAND, wxBitmapDropdownCommandEvent);
wxDEFINE_EVENT(wxEVT_BITMAP_DROPDOWN_MENU, wxBitmapDropdownMenuEvent);

wxBEGIN_EVENT_TABLE(wxBitmapDropdownButton, wxPanel)
  EVT_NAVIGATION_KEY(wxBitmapDropdownButton::OnNavigationKey)
  EVT_MENU_RANGE(gui::kLinkMenuFirstId, gui::kLinkMenuLastId, wxBitmapDropdownButton::OnMenu)
wxEND_EVENT_TABLE()

wxBitmapDropdownButton::wxBitmapDropdownButton(wxWindow* parent, wxWindowID id, const wxBitmap& mainBitmap,
                                               const wxBitmap& arrowBitmap, const std::vector<gui::MenuContent>& entries,
                                               const wxPoint& pos, const wxSize& size, long style, const wxValidator&,
                                               const wxString& name)
    : wxPanel(parent, id, pos, size, style | wxTAB_TRAVERSAL, name), entries_(entries) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
  main_ = new wxBitmapButtonEx(this, wxID_ANY, mainBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  main_->Bind(wxEVT_BUTTON, &wxBitmapDropdownButton::OnTopButton, this);
  // Navigation events do not climb to the parent as command events do, so the handler is bound to
  // each button besides being in the panel's own table.
  main_->Bind(wxEVT_NAVIGATION_KEY, &wxBitmapDropdownButton::OnNavigationKey, this);
  arrow_ = new wxBitmapButtonEx(this, wxID_ANY, arrowBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  arrow_->Bind(wxEVT_BUTTON, &wxBitmapDropdownButton::OnDropdownButton, this);
  arrow_->Bind(wxEVT_NAVIGATION_KEY, &wxBitmapDropdownButton::OnNavigationKey, this);
  sizer->Add(main_, 0, 0, 0);
  sizer->Add(arrow_, 0, 0, 0);
  sizer->Layout();
  Fit();
}

void wxBitmapDropdownButton::SetBitmapsNormal(const wxBitmap& main, const wxBitmap& arrow) {
  main_->SetBitmapLabel(main);
  arrow_->SetBitmapLabel(arrow);
}

void wxBitmapDropdownButton::SetBitmapsHover(const wxBitmap& main, const wxBitmap& arrow) {
  main_->SetBitmapCurrent(main);
  arrow_->SetBitmapCurrent(arrow);
}

void wxBitmapDropdownButton::SetBitmapsPressed(const wxBitmap& main, const wxBitmap& arrow) {
  // The qualified call is needed: wxBitmapButtonEx has its own SetBitmapPressed, which stores the
  // picture for the default-item state instead of the regular one.
  main_->wxBitmapButton::SetBitmapPressed(main);
  arrow_->wxBitmapButton::SetBitmapPressed(arrow);
}

void wxBitmapDropdownButton::SetBitmapsDisabled(const wxBitmap& main, const wxBitmap& arrow) {
  main_->SetBitmapDisabled(main);
  arrow_->SetBitmapDisabled(arrow);
}

void wxBitmapDropdownButton::SetBitmapsFocus(const wxBitmap& main, const wxBitmap& arrow) {
  main_->SetBitmapFocus(main);
  arrow_->SetBitmapFocus(arrow);
}

// The tip also becomes the button's accessible name, unless it was given one explicitly, so each
// half is announced separately.
void wxBitmapDropdownButton::SetTopToolTip(const wxString& tip) { main_->SetToolTip(tip); }

void wxBitmapDropdownButton::SetDropdownToolTip(const wxString& tip) { arrow_->SetToolTip(tip); }

bool wxBitmapDropdownButton::SetBackgroundColour(const wxColour& colour) {
  wxPanel::SetBackgroundColour(colour);
  // Each button took its parent's colour explicitly when it was constructed, so a later change has
  // to be passed on by hand.
  main_->SetBackgroundColour(colour);
  arrow_->SetBackgroundColour(colour);
  Refresh(true);
  return true;
}

void wxBitmapDropdownButton::SetIsDefault(bool isDefault) {
  main_->SetIsDefault(isDefault);
  arrow_->SetIsDefault(isDefault);
}

void wxBitmapDropdownButton::OnTopButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Button from dropdown "
                                                    << GetLabel().ToStdWstring();
  // The button's event is not skipped, so the parent sees just this new one, with the panel's id
  // and the panel as its object. The handler is bound to main_ and not to the panel, so sending it
  // does not lead back here.
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  ProcessWindowEvent(click);
}

void wxBitmapDropdownButton::OnDropdownButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"show dropdown "
                                                    << GetLabel().ToStdWstring();
  if (entries_.empty()) {
    wxBitmapDropdownCommandEvent command(wxEVT_BITMAP_DROPDOWN_COMMAND, GetId());
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return;
  }
  auto menu = gui::BuildPopupMenu(entries_, gui::kLinkMenuFirstId, true);
  // The menu is placed below the whole panel, not just the arrow, and its events arrive at the
  // panel's OnMenu.
  gui::PopupMenuBelow(*this, *menu);
}

void wxBitmapDropdownButton::OnMenu(wxCommandEvent& event) {
  const int index = event.GetId() - gui::kLinkMenuFirstId;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Item selected: " << index << L" for dropdown button "
                                        << GetLabel().ToStdWstring();
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  // Listeners get the entry's tag rather than its position: id kLinkMenuFirstId + 1 picks
  // entries_[1] and sends that entry's tag.
  wxBitmapDropdownMenuEvent chosen(wxEVT_BITMAP_DROPDOWN_MENU, GetId(), entries_[index].tag);
  chosen.SetEventObject(this);
  ProcessWindowEvent(chosen);
}

void wxBitmapDropdownButton::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle navigation key";
  wxWindow* focus = FindFocus();
  if (event.GetDirection()) {
    // Forward order is main, arrow, out. Focus on neither button means the panel is being entered,
    // so main_ takes it; from the arrow the event is skipped to let the toolkit move on, with the
    // panel named as the current focus so that the search continues after the panel rather than
    // inside it.
    if (focus == arrow_) {
      event.SetCurrentFocus(this);
      event.Skip();
    } else {
      (focus == main_ ? static_cast<wxWindow*>(arrow_) : main_)->SetFocus();
    }
  } else {
    // Backward is the mirror image: entering lands on the arrow, the arrow leads to main_, and
    // main_ leaves the panel.
    if (focus == main_) {
      event.SetCurrentFocus(this);
      event.Skip();
    } else {
      (focus == arrow_ ? static_cast<wxWindow*>(main_) : arrow_)->SetFocus();
    }
  }
}
