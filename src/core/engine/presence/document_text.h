#pragma once
// What the presence component's documents and requests share: elements
// written as text, element tokens that hand their text to a function, and
// outside values in URL paths.

#include <functional>
#include <memory>
#include <string>

#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl::presence::text {

// "<name>text</name>"; the text is written as given (escape it first).
inline std::string Element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + text + "</" + name + ">";
}

// Element text: UTF-8 with "<", ">" and "&" escaped.
inline std::string Escaped(const std::wstring& text) { return brisol::WideToXmlUtf8(text); }

// An element whose text one function takes.
class TextToken final : public SaxToken {
 public:
  explicit TextToken(std::function<void(const std::wstring&)> take) : take_(std::move(take)) {}
  void OnText(const std::wstring& text) override { take_(text); }

 private:
  std::function<void(const std::wstring&)> take_;
};

inline std::unique_ptr<SaxToken> Take(std::function<void(const std::wstring&)> take) {
  return std::make_unique<TextToken>(std::move(take));
}

// A path segment of outside text, percent-encoded; with `keepAt`, an "@"
// stays as it is (an address reads as one segment).
inline std::wstring Segment(const std::wstring& text, bool keepAt = false) {
  std::wstring escaped = brisol::UrlEscape(text, true);
  if (!keepAt) return escaped;
  for (std::size_t at = escaped.find(L"%40"); at != std::wstring::npos; at = escaped.find(L"%40", at + 1)) {
    escaped.replace(at, 3, L"@");
  }
  return escaped;
}

}  // namespace mdl::presence::text
