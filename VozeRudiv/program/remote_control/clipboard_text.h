#pragma once

#include <string>

namespace gui {

// Puts the text on the desktop's clipboard as plain text and hands it to the
// clipboard manager, so that it stays after the program ends. True when the
// clipboard holds the text afterwards. GUI thread.
bool CopyTextToClipboard(const std::wstring& text);

}  // namespace gui
