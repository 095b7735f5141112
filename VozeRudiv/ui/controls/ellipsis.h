#pragma once

#include <functional>
#include <optional>
#include <string>

namespace gui {

// The longest prefix of the text followed by "..." whose width fits, or the
// text itself when it fits. Nothing when not even one character and "..."
// fit (callers then keep what they showed). `width` measures a text.
struct Shortened {
  std::wstring text;
  bool shortened;
};
std::optional<Shortened> ShortenToWidth(const std::wstring& text, int available,
                                        const std::function<int(const std::wstring&)>& width);

}  // namespace gui
