#pragma once

#include <string>

class wxTopLevelWindow;

namespace mdl {
class ISettingsManager;
}

namespace gui::settings {

// Stores the window's position and size as "/view/<view>/x", "/y", "/w",
// "/h" in one batch; nothing for an iconized or maximized window.
void SaveWindowGeometry(mdl::ISettingsManager& store, const std::wstring& view, const wxTopLevelWindow* window);
// Puts the window back where SaveWindowGeometry found it: at least 400 x 600
// and its minimum size, 75 % of the primary display when nothing is stored;
// centred on the primary display when the stored place is on no display.
// Nothing for a missing, iconized or maximized window.
void RestoreWindowGeometry(const mdl::ISettingsManager& store, const std::wstring& view, wxTopLevelWindow* window);

}  // namespace gui::settings
