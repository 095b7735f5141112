#include "brisolutils/text_conversions.h"

#include "brisolutils/utf8.h"

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace brisol {
namespace {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

// wchar_t is signed here; going through char32_t makes a negative value huge, so it is
// rejected as out of range instead of being mistaken for a small code point.
constexpr char32_t CodeOf(wchar_t c) { return static_cast<char32_t>(c); }

// Appends the characters of text[begin, end) as UTF-8. Text that came from a UTF-16 source may
// still hold surrogate pairs; they are joined so the output never carries an encoded surrogate.
void AppendWideAsUtf8(std::string& out, const std::wstring& text, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    char32_t cp = CodeOf(text[i]);
    // Most text is ASCII (URIs, names, tags): one byte each, nothing to check.
    if (cp - 1 < 0x7F) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (cp == 0) continue;
    if (IsHighSurrogate(cp) && i + 1 < end && IsLowSurrogate(CodeOf(text[i + 1]))) {
      cp = CombineSurrogates(cp, CodeOf(text[++i]));
    }
    char bytes[4];
    out.append(bytes, utf8::Encode(utf8::ScalarOrReplacement(cp), bytes));
  }
}

struct Utf8Sequence {
  char32_t value;
  std::size_t length;  // 0 when the bytes at the position do not form a valid sequence
};

// Reads one sequence of the original (up to six byte) UTF-8 form, so that a five- or six-byte
// sequence is consumed whole and replaced once rather than leaving its tail behind as noise.
Utf8Sequence ReadUtf8(std::string_view bytes, std::size_t pos) {
  static constexpr std::array<char32_t, 7> kSmallest = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  // The lead byte's leading one bits give the length: none for ASCII, one for a continuation byte.
  const auto length = static_cast<std::size_t>(std::countl_one(lead));
  if (length == 0) return {lead, 1};
  if (length == 1 || length > 6) return {0, 0};
  char32_t value = lead & (0x7F >> length);
  if (bytes.size() - pos < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[pos + i]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (next & 0x3F);
  }
  if (value < kSmallest[length]) return {0, 0};
  return {value, length};
}

constexpr int HexValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  return -1;
}

// Shared by the byte and the per-character paths; a decoded byte becomes the unit of that value
// (0..255) in either string type.
template <class Char>
std::basic_string<Char> PercentDecode(const std::basic_string<Char>& text) {
  const auto as_code = [](Char c) {
    return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
  };
  std::basic_string<Char> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('%') && i + 2 < text.size()) {
      const int high = HexValue(as_code(text[i + 1]));
      const int low = HexValue(as_code(text[i + 2]));
      if (high >= 0 && low >= 0) {
        out += static_cast<Char>(static_cast<unsigned char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::wstring PercentEncode(std::string_view bytes) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      out += static_cast<wchar_t>(byte);
    } else {
      out += L'%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

constexpr bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

constexpr wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool IsWarningName(std::wstring_view name) {
  constexpr std::wstring_view kName = L"warning";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiLower(name[i]) != kName[i]) return false;
  }
  return true;
}

}  // namespace

std::string Narrow(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) out += static_cast<char>(CodeOf(c) & 0xFF);
  return out;
}

std::wstring Widen(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (const char c : bytes) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  AppendWideAsUtf8(out, text, 0, text.size());
  return out;
}

std::wstring Utf8ToWide(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Sequence seq = ReadUtf8(utf8, pos);
    if (seq.length == 0) {
      ++pos;  // lose only the offending byte; what follows may still be good text
      continue;
    }
    pos += seq.length;
    char32_t cp = seq.value;
    if (IsHighSurrogate(cp) && pos < utf8.size()) {
      // Encoders working on UTF-16 write a pair as two three-byte sequences (CESU-8).
      const Utf8Sequence next = ReadUtf8(utf8, pos);
      if (next.length != 0 && IsLowSurrogate(next.value)) {
        cp = CombineSurrogates(cp, next.value);
        pos += next.length;
      }
    }
    if (cp != 0) out += static_cast<wchar_t>(utf8::ScalarOrReplacement(cp));
  }
  return out;
}

std::string WideToXmlUtf8(const std::wstring& text) {
  const std::string utf8 = WideToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  // Safe byte by byte: in UTF-8 every byte of a multi-byte sequence is above 0x7F.
  for (const char c : utf8) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring ReencodeWide(const std::wstring& text, bool utf8) {
  return utf8 ? Utf8ToWide(WideToUtf8(text)) : Widen(Narrow(text));
}

std::wstring UrlEscape(const std::wstring& text, bool utf8) {
  if (utf8) return PercentEncode(WideToUtf8(text));
  // 8-bit escaping is Latin-1; a character beyond it would lose its high byte, and a corrupted
  // query is worse than one in UTF-8, so such characters are sent in UTF-8.
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (CodeOf(text[i]) <= 0xFF) {
      bytes += static_cast<char>(CodeOf(text[i++]));
      continue;
    }
    const std::size_t begin = i;
    while (i < text.size() && CodeOf(text[i]) > 0xFF) ++i;
    AppendWideAsUtf8(bytes, text, begin, i);  // a whole run, so a surrogate pair stays together
  }
  return PercentEncode(bytes);
}

std::wstring UrlUnescape(const std::wstring& text, bool utf8) {
  // Without UTF-8 the text is decoded in place: characters that were never escaped keep their value.
  return utf8 ? Utf8ToWide(PercentDecode(WideToUtf8(text))) : PercentDecode(text);
}

bool ParseWarningHeader(const std::wstring& line, std::wstring& code, std::wstring& agent,
                        std::wstring& text) {
  const std::size_t colon = line.find(L':');
  if (colon == std::wstring::npos || !IsWarningName(std::wstring_view(line).substr(0, colon))) return false;

  std::vector<std::wstring_view> fields;
  const std::wstring_view value = std::wstring_view(line).substr(colon + 1);
  std::size_t pos = 0;
  while (true) {
    while (pos < value.size() && IsBlank(value[pos])) ++pos;
    if (pos == value.size()) break;
    const std::size_t start = pos;
    while (pos < value.size() && !IsBlank(value[pos])) ++pos;
    fields.push_back(value.substr(start, pos - start));
  }
  if (fields.size() < 3) return false;

  std::wstring joined(fields[2]);
  for (std::size_t i = 3; i < fields.size(); ++i) {
    joined += L' ';
    joined += fields[i];
  }
  code.assign(fields[0]);
  agent.assign(fields[1]);
  text = std::move(joined);
  return true;
}

}  // namespace brisol
