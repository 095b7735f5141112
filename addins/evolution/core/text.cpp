/*
 * Converts between wide strings and UTF-8 one code point at a time, taking each wchar_t as a whole
 * code point, and fills placeholders in a text.
 */
#include "core/text.h"

#include <glib.h>

namespace pellwick {

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // Surrogates and values above 0x10FFFF are no characters and become U+FFFD.
    const gunichar code = g_unichar_validate(static_cast<gunichar>(c)) ? static_cast<gunichar>(c) : 0xFFFD;
    char buffer[6];
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(code, buffer)));
  }
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const gunichar code = g_utf8_get_char_validated(at, end - at);
    if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2)) {
      out.push_back(L'\uFFFD');
      // Skips one byte only, so a cut-off sequence such as E2 82 gives two U+FFFD.
      ++at;
      continue;
    }
    out.push_back(static_cast<wchar_t>(code));
    at = g_utf8_next_char(at);
  }
  return out;
}

std::wstring FormatText(const std::wstring& text, const std::wstring& value) {
  static const std::wstring placeholder = L"%1%";
  std::wstring out;
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::wstring::npos; at = text.find(placeholder, from)) {
    out.append(text, from, at - from).append(value);
    // The search goes on behind the placeholder, so a value that itself holds "%1%" is not
    // expanded again.
    from = at + placeholder.size();
  }
  return out.append(text, from, std::wstring::npos);
}

}  // namespace pellwick
