/*
 * Converts contact states to and from the server's words through the personal-contact rules, and
 * picks the edit line's picture from those words.
 */
#include "contacts/contact_list/contact_status.h"

#include "contacts/personal_contact/personal_contact_rules.h"

namespace gui {

namespace ContactStatus {

namespace pc = personal_contact;

std::wstring ToServerStatus(int state) { return pc::StateServerText(state); }

int FromServerStatus(const std::wstring& text) { return text.empty() ? -1 : pc::StateOfServerText(text); }

std::wstring ButtonImageFor(const std::wstring& serverText, bool inList) {
  // Empty or unknown text gives -1 and so reaches the default, the one case that reads `inList`.
  switch (FromServerStatus(serverText)) {
    case Favorite:
      return L"favorite";
    case Contact:
      return L"favorite_hollow";
    case VIP:
      return L"heart";
    case Blocked:
      return L"block";
    default:
      return inList ? L"favorite" : L"favorite_hollow";
  }
}

}  // namespace ContactStatus

}  // namespace gui
