/*
 * Finds the longest fitting prefix by binary search, calling the width function about log2 of the
 * length times.
 */
#include "ui/controls/ellipsis.h"

namespace gui {

std::optional<Shortened> ShortenToWidth(const std::wstring& text, int available,
                                        const std::function<int(const std::wstring&)>& width) {
  if (width(text) <= available) return Shortened{text, false};
  // Widths grow with the prefix: search for the longest prefix that fits.
  std::size_t lo = 1, hi = text.size() > 0 ? text.size() - 1 : 0;
  std::optional<std::size_t> best;
  // For "Hello" with room for two letters and the dots, mid goes 2, 3 and the result is "He...".
  // The hi > 0 test ends the search when one letter is too wide.
  while (lo <= hi && hi > 0) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (width(text.substr(0, mid) + L"...") <= available) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (!best) return std::nullopt;
  return Shortened{text.substr(0, *best) + L"...", true};
}

}  // namespace gui
