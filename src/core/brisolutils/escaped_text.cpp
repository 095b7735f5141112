#include "brisolutils/escaped_text.h"

#include <cstdint>
#include <cwchar>
#include <iterator>

namespace brisol {
namespace {

// The escape of one character, empty when it stands for itself.
std::wstring EscapeOf(wchar_t c) {
  switch (c) {
    case L'\n': return L"\\n";
    case L'\r': return L"\\r";
    case L'\t': return L"\\t";
    default: break;
  }
  const auto value = static_cast<std::uint32_t>(c);
  wchar_t text[12] = {};
  if (value < 0x20 || value == 0x7f) {
    std::swprintf(text, std::size(text), L"\\x%02x", static_cast<unsigned>(value));
  } else if ((value >= 0x80 && value < 0xa0) || value == 0x2028 || value == 0x2029 ||
             (value >= 0x202a && value <= 0x202e) || (value >= 0x2066 && value <= 0x2069)) {
    std::swprintf(text, std::size(text), L"\\u%04x", static_cast<unsigned>(value));
  }
  return text;
}

}  // namespace

std::wstring EscapeControls(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    const std::wstring escape = EscapeOf(c);
    if (escape.empty()) {
      out += c;
    } else {
      out += escape;
    }
  }
  return out;
}

std::wstring Excerpt(const std::wstring& text, std::size_t maxChars) {
  std::wstring out;
  for (const wchar_t c : text) {
    std::wstring piece = EscapeOf(c);
    if (piece.empty()) piece.assign(1, c);
    if (out.size() + piece.size() > maxChars) return out + L"...";
    out += piece;
  }
  return out;
}

}  // namespace brisol
