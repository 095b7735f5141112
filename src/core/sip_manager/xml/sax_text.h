#pragma once

#include <string>

namespace XMLSAX {

// The text without its leading and trailing white space, as the space class
// of the program's global locale has it; inner white space stays.
std::wstring TrimWhiteSpace(const std::wstring& text);

}  // namespace XMLSAX
