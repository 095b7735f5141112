#include "sip_manager/xml/sax_text.h"

#include <locale>
#include <optional>
#include <utility>

namespace XMLSAX {
namespace {

// Where the text stands without its white space: [begin, end).
std::pair<std::size_t, std::size_t> Trimmed(const std::wstring& text) {
  // Every element's text comes this way, most of it ASCII. Every locale puts
  // the six C white-space characters into the space class and no printable
  // ASCII character (POSIX), so only other characters need the locale's
  // word, and it is looked up once they come.
  std::optional<std::locale> locale;
  const std::ctype<wchar_t>* ctype = nullptr;
  const auto isSpace = [&](wchar_t c) {
    if (c > L' ' && c < 0x7F) return false;
    if (c == L' ' || (c >= L'\t' && c <= L'\r')) return true;
    if (!ctype) ctype = &std::use_facet<std::ctype<wchar_t>>(locale.emplace());
    return ctype->is(std::ctype_base::space, c);
  };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return {begin, end};
}

}  // namespace

std::wstring TrimWhiteSpace(const std::wstring& text) {
  const auto [begin, end] = Trimmed(text);
  return text.substr(begin, end - begin);
}

void TrimWhiteSpaceInPlace(std::wstring& text) {
  const auto [begin, end] = Trimmed(text);
  text.erase(end);
  text.erase(0, begin);
}

}  // namespace XMLSAX
