/*
 * Decides, without any window, how names are ordered, how many favourites to show, which server
 * contacts appear, what the headings say and whether an address is plain. ShownServerContacts
 * takes a limit such as MaxFavourites yields and sorts through NameLess. Nothing here keeps state
 * between calls.
 */
#include "contactlist/contact_list_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cwchar>
#include <cwctype>

#include <wx/intl.h>

#include "engine/contact/remote_list_contact.h"

namespace gui::contact_rules {

namespace {

wchar_t Fold(wchar_t c) {
  return c < 256 ? static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))) : c;
}

}  // namespace

// Folded characters decide first, then length, so "Ann" comes before "anna". The exact comparison
// at the end settles names that differ in case alone, so two different names never count as equal.
bool NameLess(const std::wstring& a, const std::wstring& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t x = Fold(a[i]);
    const wchar_t y = Fold(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Accepts leading spaces, a sign and trailing text: " 12 abc" gives 12 and "-3" gives -3, while
// text without a number there gives 40.
int MaxFavourites(const std::wstring& setting) {
  constexpr int kDefault = 40;
  std::size_t at = 0;
  while (at < setting.size() && std::iswspace(setting[at])) ++at;
  bool negative = false;
  if (at < setting.size() && (setting[at] == L'-' || setting[at] == L'+')) negative = setting[at++] == L'-';
  if (at >= setting.size() || !std::iswdigit(setting[at])) return kDefault;
  long long value = 0;
  for (; at < setting.size() && std::iswdigit(setting[at]); ++at) {
    value = value * 10 + (setting[at] - L'0');
    // Tested after each digit, so value cannot overflow; 2147483648 already falls back to 40.
    if (value > INT_MAX) return kDefault;
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<boost::shared_ptr<mdl::RemoteListContact>> ShownServerContacts(
    const std::vector<boost::shared_ptr<mdl::RemoteListContact>>& all, int max) {
  std::vector<boost::shared_ptr<mdl::RemoteListContact>> shown;
  for (const auto& contact : all) {
    // Nulls must go before the sort, whose comparison dereferences both contacts.
    if (contact) shown.push_back(contact);
  }
  // A limit below 1 means no limit, and the contacts then keep their incoming order.
  if (max < 1) return shown;
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return NameLess(a->GetDisplayName(), b->GetDisplayName());
  });
  if (shown.size() > static_cast<std::size_t>(max)) shown.resize(static_cast<std::size_t>(max));
  return shown;
}

std::wstring ServerHeadingCaption(const std::wstring& query) {
  return (query.empty() ? _("Favourites") : _("Contacts")).ToStdWstring();
}

std::wstring NoResultText(const std::wstring& query) {
  if (query.empty()) return _("No favourites").ToStdWstring();
  return (_("Sorry, no match found for your search") + " '" + query + "'").ToStdWstring();
}

bool IsPlainEmailAddress(const std::wstring& address) {
  if (address.find(L'@') == std::wstring::npos) return false;
  return std::none_of(address.begin(), address.end(), [](wchar_t c) {
    return c <= L' ' || c == 0x7f || std::wcschr(L"?&#%,;<>\"", c) != nullptr;
  });
}

}  // namespace gui::contact_rules
