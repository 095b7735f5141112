#pragma once

#include <memory>
#include <vector>

#include "ui/controls/menu_content.h"

class wxMenu;
class wxWindow;

namespace gui {

// Pop-up menus built from entries: the entry at position i gets the id
// firstId + i (separators count). The pictures of entries come from the
// control look and its exception leaves before any menu exists.
// `literalAmpersands` doubles every "&" so that no letter is underlined.
std::unique_ptr<wxMenu> BuildPopupMenu(const std::vector<MenuContent>& entries, int firstId, bool literalAmpersands);

// Shows `menu` under `owner`'s bottom left corner and returns once it is
// closed. The open menu holds the pointer: when it went elsewhere meanwhile
// (to the chosen entry), `owner` is told it left, as it was not, so that it
// and a row listening to it drop their hover look.
void PopupMenuBelow(wxWindow& owner, wxMenu& menu);

// Menu ids of the pop-up menus: 41 each.
constexpr int kLinkMenuFirstId = 6355;    // link button, drop-down bitmap button
constexpr int kLinkMenuLastId = 6395;
constexpr int kButtonMenuFirstId = 6396;  // bitmap button
constexpr int kButtonMenuLastId = 6436;

}  // namespace gui
