#include "sip_manager/xml/sax_text.h"

#include <locale>

namespace XMLSAX {

std::wstring TrimWhiteSpace(const std::wstring& text) {
  const std::locale locale;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  const auto isSpace = [&ctype](wchar_t c) { return ctype.is(std::ctype_base::space, c); };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace XMLSAX
