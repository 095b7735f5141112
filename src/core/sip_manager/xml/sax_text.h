#pragma once

#include <string>

namespace XMLSAX {

// The text without its leading and trailing white space, as the space class
// of the program's global locale has it; inner white space stays.
std::wstring TrimWhiteSpace(const std::wstring& text);
// The same in place, keeping the text's storage: a reader that trims every
// element's text into one buffer makes no string for it.
void TrimWhiteSpaceInPlace(std::wstring& text);

}  // namespace XMLSAX
