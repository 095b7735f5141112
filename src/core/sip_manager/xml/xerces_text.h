#pragma once
// Inside the XML library only: Xerces' UTF-16 text as the program's wide text
// (UTF-32), and the two compared.

#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

namespace XMLSAX {

// Replaces out's content with the text, keeping out's storage.
inline void AssignWide(std::wstring& out, const XMLCh* text, std::size_t length) {
  out.resize(length);
  std::size_t written = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t unit = text[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      out[written++] = static_cast<wchar_t>(unit);
    } else if (unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out[written++] = static_cast<wchar_t>(((unit - 0xD800) << 10) + (text[++i] - 0xDC00) + 0x10000);
    } else {
      out[written++] = static_cast<wchar_t>(0xFFFD);  // a lone surrogate: the parser lets none through
    }
  }
  out.resize(written);
}

inline std::wstring ToWide(const XMLCh* text, std::size_t length) {
  std::wstring out;
  AssignWide(out, text, length);
  return out;
}

inline std::wstring ToWide(const XMLCh* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return ToWide(text, length);
}

// Whether Xerces' text (null-terminated) is the wide text, compared without
// converting either.
inline bool SameText(const XMLCh* text, std::wstring_view wide) {
  if (text == nullptr) return wide.empty();
  std::size_t i = 0;
  for (const wchar_t c : wide) {
    const auto cp = static_cast<char32_t>(c);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      if (text[i] != static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)) ||
          text[i + 1] != static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))) {
        return false;
      }
      i += 2;
    } else {
      // Includes the terminator: a wide text that goes on is not equal.
      if (cp > 0xFFFF || text[i] != static_cast<char16_t>(cp) || text[i] == 0) return false;
      ++i;
    }
  }
  return text[i] == 0;
}

}  // namespace XMLSAX
