#pragma once

#include <string>

namespace gui {

// How a presence shortcut is shown everywhere (the own presence menu, the
// shortcut dialog): its duration's text and its picture's file.

// "~1h 30m" (compact) or "~1 hour 30 minutes" of a number of minutes.
std::wstring FormatShortcutMinutes(long minutes, bool longForm);
// The text of a duration type (0 no end, 1 until next workday, 2 minutes);
// false, and `text` left alone, for another type.
bool GetShortcutDurationText(int durationType, long minutes, std::wstring& text, bool longForm);
// The picture of an icon id, "<stem>big.png" or "<stem>small.png"; an id
// not among the nine gives the unknown picture.
std::wstring GetShortcutImageFileName(const std::wstring& imageId, bool big);

}  // namespace gui
