#pragma once

#include <string>

namespace gui {

// A contact's state in the user's lists, as the state menu
// (`ContactStatusMenu`) offers it and as the server names it ("FAVORITE",
// "CONTACT", "VIP", "BLOCKED").
namespace ContactStatus {

enum ContactStatusID { Favorite = 0, Contact = 1, VIP = 2, Blocked = 3 };

// Empty for a value outside the states.
std::wstring ToServerStatus(int state);
// -1 for any other text (the comparison is exact).
int FromServerStatus(const std::wstring& text);
// The edit line's picture of the state the presence tells: the server
// text, else whether the contact is in the user's list.
std::wstring ButtonImageFor(const std::wstring& serverText, bool inList);

}  // namespace ContactStatus

}  // namespace gui
