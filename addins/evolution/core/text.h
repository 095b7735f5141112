#pragma once

#include <string>

namespace pellwick {

// UTF-8 at every boundary (GLib, GTK, D-Bus, files); wide text inside.
// Invalid input bytes become U+FFFD, never an exception.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// The text with every "%1%" replaced by the value.
std::wstring FormatText(const std::wstring& text, const std::wstring& value);

}  // namespace pellwick
