#pragma once
// The one UTF-8 encoder of the library, shared by the text conversions and
// the log files.

#include <cstddef>

namespace brisol {
namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

inline constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The character itself when it is a Unicode scalar value, else U+FFFD.
inline constexpr char32_t ScalarOrReplacement(char32_t c) {
  return (IsSurrogate(c) || c > 0x10FFFF) ? kReplacement : c;
}

// Writes the UTF-8 form of a scalar value (1 to 4 bytes) and returns its length.
inline std::size_t Encode(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace utf8
}  // namespace brisol
