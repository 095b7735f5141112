#pragma once

#include <string>

class wxTopLevelWindow;
class wxWindow;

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
// Only the size SaveWindowGeometry stored ("/view/<view>/w" and "/h", 380 x
// 520 when nothing is stored, each at least 100); the place stays.
void RestoreWindowSize(const mdl::ISettingsManager& store, const std::wstring& view, wxTopLevelWindow* window);
// Moves the window (its size unchanged) 50 + 30 * counter pixels right of and
// below the top left corner of the display that shows `reference` (the
// primary one without it), then advances the counter, which goes back to 0
// past `maximum`: windows opened one after another do not cover each other.
void PlaceWindowCascaded(wxTopLevelWindow* window, const wxWindow* reference, int& counter, int maximum);

}  // namespace gui::settings
