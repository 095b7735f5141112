#pragma once

#include <string>

#include <wx/intl.h>

namespace gui {

// A text of the program as the user's language has it.
inline std::wstring Tr(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

}  // namespace gui
