#pragma once
// What a SAX2 reader hands its content handler. Names and text arrive as wide
// text; the namespace URI is the one the prefix was bound to (empty for none),
// the qualified name is the name exactly as written.

#include <string>
#include <string_view>

namespace XMLSAX {

class Attributes {
 public:
  virtual ~Attributes() = default;
  // The value of the attribute written with this qualified name (prefix
  // included, as in the document), or empty when there is none.
  virtual std::wstring Value(std::wstring_view qualifiedName) const = 0;
  // The value of the attribute with this namespace URI and local name, or empty.
  virtual std::wstring Value(std::wstring_view namespaceUri, std::wstring_view localName) const = 0;
};

// Whether a name or namespace from the parser is `expected`. Namespaces share
// long beginnings ("urn:ietf:params:xml:ns:pidf", "…:pidf:caps") and often
// their length, so the last character is compared before the rest.
inline bool Is(const std::wstring& text, std::wstring_view expected) {
  return text.size() == expected.size() && (expected.empty() || text.back() == expected.back()) &&
         std::wstring_view(text) == expected;
}

class ContentHandler {
 public:
  virtual ~ContentHandler() = default;
  virtual void StartElement(const std::wstring& namespaceUri, const std::wstring& localName,
                            const std::wstring& qualifiedName, const Attributes& attributes) = 0;
  virtual void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                          const std::wstring& qualifiedName) = 0;
  // One chunk of character data. The text of one element may come in several
  // chunks (entity references and CDATA sections split it).
  virtual void Characters(const std::wstring& chunk) = 0;
};

}  // namespace XMLSAX
