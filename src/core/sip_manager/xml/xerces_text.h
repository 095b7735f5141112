#pragma once
// Inside the XML library only: Xerces' UTF-16 text to and from the program's
// wide text (UTF-32).

#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace XMLSAX {

inline std::wstring ToWide(const XMLCh* text, std::size_t length) {
  std::wstring out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(((unit - 0xD800) << 10) + (text[++i] - 0xDC00) + 0x10000));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(0xFFFD));  // a lone surrogate: the parser lets none through
    } else {
      out.push_back(static_cast<wchar_t>(unit));
    }
  }
  return out;
}

inline std::wstring ToWide(const XMLCh* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return ToWide(text, length);
}

inline std::u16string ToXerces(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    const auto cp = static_cast<char32_t>(c);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else if (cp > 0x10FFFF) {
      out.push_back(u'\xFFFD');
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace XMLSAX
