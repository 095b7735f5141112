#pragma once

#include <string>

namespace gui {

// Posts a one-line closable notice with the warning icon; the live aid
// manager owns it and removes it after 30 seconds.
void ShowLiveAidText(const std::wstring& text);

}  // namespace gui
