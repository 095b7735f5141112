#pragma once

#include <string>

namespace mdl::addressbook {

// Whether an address-book number stands for the number looked up. Both are
// reduced to their dial characters first; then the stored number may not be
// longer than the looked-up one, a stored number of up to six characters
// must equal it, one of seven must end like it in six characters and a
// longer one in eight (as far as the looked-up number reaches). So
// "+44 20 7946 0018" is found for "+442079460018" and "020 7946 0018" for
// "+442079460018", but "+44 20 7946 0018" not for "02079460018": a stored
// number longer than the caller's is never taken.
bool NumbersMatch(const std::wstring& lookedUp, const std::wstring& stored);

// The number a look-up text stands for: a SIP or tel address
// ("sip:+442079460018@example.org;user=phone", "4711@10.0.0.1") gives its
// user part, whose digits are the caller's (the host's would end up among
// them); any other text is itself.
std::wstring NumberOfAddress(const std::wstring& text);

}  // namespace mdl::addressbook
