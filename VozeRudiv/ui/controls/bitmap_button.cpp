/*
 * Turns a button click into either a signal or a popup menu. Each click asks the owner for entries
 * if a contents slot was ever connected; an empty answer counts as a plain click. A chosen entry
 * comes back as a menu event, whose id is turned into an index into the entries kept from that
 * click.
 */
#include "ui/controls/bitmap_button.h"

#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/popup_menu.h"

namespace gui {

wxBEGIN_EVENT_TABLE(BitmapButton, wxBitmapButtonEx)
  EVT_BUTTON(wxID_ANY, BitmapButton::OnClicked)
  EVT_MENU_RANGE(kButtonMenuFirstId, kButtonMenuLastId, BitmapButton::OnMenu)
wxEND_EVENT_TABLE()

BitmapButton::BitmapButton(wxWindow* parent, const wxBitmap& bitmap)
    : wxBitmapButtonEx(parent, kId, bitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {}

boost::signals2::connection BitmapButton::ConnectClicked(const boost::signals2::signal<void()>::slot_type& slot) {
  return clicked_.connect(slot);
}

boost::signals2::connection BitmapButton::ConnectGetMenuContents(
    const boost::signals2::signal<std::vector<MenuContent>()>::slot_type& slot) {
  // Stays set after the slot is disconnected; the signal then gives no answer and the click is
  // reported as a plain one.
  hasMenu_ = true;
  return menuContents_.connect(slot);
}

boost::signals2::connection BitmapButton::ConnectMenuItemSelected(
    const boost::signals2::signal<void(int, const std::wstring&)>::slot_type& slot) {
  return itemSelected_.connect(slot);
}

void BitmapButton::OnClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"BitmapButton with ID: " << GetId();
  Refresh(true);
  if (hasMenu_) {
    // With several slots connected, the last one's answer is used.
    auto answer = menuContents_();
    entries_ = answer ? *answer : std::vector<MenuContent>();
  }
  if (entries_.empty()) {
    clicked_();
    return;
  }
  auto menu = BuildPopupMenu(entries_, kButtonMenuFirstId, false);
  PopupMenuBelow(*this, *menu);
}

void BitmapButton::OnMenu(wxCommandEvent& event) {
  // An id of kButtonMenuFirstId + 2 gives index 2, the third entry. The event table accepts the
  // whole id range, so the index is checked against the list before use.
  const int index = event.GetId() - kButtonMenuFirstId;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Item selected: " << index;
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  itemSelected_(index, entries_[index].text);
}

}  // namespace gui
