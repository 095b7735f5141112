#include "engine/addressbook/number_match.h"

#include <algorithm>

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

}  // namespace mdl::addressbook
