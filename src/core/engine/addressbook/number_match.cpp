#include "engine/addressbook/number_match.h"

#include <algorithm>
#include <cwctype>

#include "brisolutils/text_validators.h"

namespace mdl::addressbook {

bool NumbersMatch(const std::wstring& lookedUp, const std::wstring& stored) {
  // The looked-up number is reduced as the stored one is: a caller's number
  // written with blanks or dashes has the same digits.
  const std::wstring p = brisol::StripNonDialCharacters(lookedUp);
  const std::wstring c = brisol::StripNonDialCharacters(stored);
  if (p.empty() || c.empty() || c.size() > p.size()) return false;
  if (c.size() < 7) return p == c;
  const std::size_t n = std::min<std::size_t>(c.size() == 7 ? 6 : 8, p.size());
  return std::equal(p.end() - n, p.end(), c.end() - n);
}

std::wstring NumberOfAddress(const std::wstring& text) {
  std::wstring user = text;
  for (const wchar_t* scheme : {L"sip:", L"sips:", L"tel:"}) {
    const std::wstring prefix(scheme);
    if (user.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), user.begin(),
                   [](wchar_t a, wchar_t b) { return a == static_cast<wchar_t>(std::towlower(b)); })) {
      user.erase(0, prefix.size());
      break;
    }
  }
  const bool address = user.size() != text.size() || user.find(L'@') != std::wstring::npos;
  if (!address) return text;
  return user.substr(0, user.find_first_of(L"@;"));
}

}  // namespace mdl::addressbook
