#pragma once

#include <string>

namespace gui {

// A closable notice of the history in the live aid panel, which drops it
// after 30 seconds; with a detail it shows the failure icon and a "more..."
// link that tells the detail.
void PostHistoryNotice(const std::wstring& text, const std::wstring& detail = std::wstring());

}  // namespace gui
