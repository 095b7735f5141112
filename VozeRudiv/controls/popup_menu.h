#pragma once

#include <memory>
#include <vector>

#include "controls/menu_content.h"

class wxMenu;

namespace gui {

// Pop-up menus built from entries: the entry at position i gets the id
// firstId + i (separators count). The pictures of entries come from the
// control look and its exception leaves before any menu exists.
// `literalAmpersands` doubles every "&" so that no letter is underlined.
std::unique_ptr<wxMenu> BuildPopupMenu(const std::vector<MenuContent>& entries, int firstId, bool literalAmpersands);

// Menu ids of the pop-up menus: 41 each.
constexpr int kLinkMenuFirstId = 6355;    // link button, drop-down bitmap button
constexpr int kLinkMenuLastId = 6395;
constexpr int kButtonMenuFirstId = 6396;  // bitmap button
constexpr int kButtonMenuLastId = 6436;

}  // namespace gui
