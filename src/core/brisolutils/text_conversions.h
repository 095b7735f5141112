#pragma once
// Conversions between the program's wide text and the narrow text that
// libraries, files and servers take. Wide text is UTF-32 here (wchar_t is
// 32 bits): one wchar_t is one character. UTF-8 output is always valid.

#include <string>

namespace brisol {

// The low byte of each character, in order. Only for text known to be
// 8-bit (digits, ASCII tokens): anything that leaves the program as text
// goes through WideToUtf8.
std::string Narrow(const std::wstring& text);

// Each byte, read as 0..255, becomes the character of that value.
std::wstring Widen(const std::string& bytes);

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& utf8);

// UTF-8 with "<", ">" and "&" written as entity references, for XML
// character data. Quotation marks and apostrophes stay as they are.
std::string WideToXmlUtf8(const std::wstring& text);

// The text after a trip through UTF-8 (utf8 set) or through 8-bit text.
std::wstring ReencodeWide(const std::wstring& text, bool utf8);

// Percent-encodes every byte but ASCII letters, digits and "-._~".
std::wstring UrlEscape(const std::wstring& text, bool utf8);
// Replaces every "%" followed by two hexadecimal digits by that byte.
std::wstring UrlUnescape(const std::wstring& text, bool utf8);

// Reads an HTTP "Warning:" header line: code, agent and the text after them.
bool ParseWarningHeader(const std::wstring& line, std::wstring& code, std::wstring& agent, std::wstring& text);

}  // namespace brisol
