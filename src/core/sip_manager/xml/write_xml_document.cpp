/*
 * Turns an element tree into UTF-8 bytes in one recursive pass. A Writer collects the document in
 * a string that starts out with the XML declaration, and Element sends names, values and texts
 * through Text, which escapes, drops or encodes each character. WriteXmlDocument passes the result
 * to the stream in a single write once the tree is done, so an exception while building leaves the
 * stream untouched.
 */
#include "sip_manager/xml/write_xml_document.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "brisolutils/utf8.h"

namespace mdl {
namespace {

// The characters XML 1.0 allows (surrogates never reach here: wide text is UTF-32).
bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c != 0xFFFE && c != 0xFFFF;
}

class Writer {
 public:
  void Element(const XmlElement& element) {
    out_ += '<';
    Text(element.QualifiedName(), false);
    for (const auto* attribute : OrderedAttributes(element)) {
      out_ += ' ';
      Text(attribute->qualifiedName, false);
      out_ += "=\"";
      Text(attribute->value, true);
      out_ += '"';
    }
    if (element.Children().empty()) {
      out_ += "/>";
      return;
    }
    out_ += '>';
    for (const auto& child : element.Children()) {
      if (const auto* text = std::get_if<std::wstring>(&child)) {
        Text(*text, false);
      } else {
        Element(*std::get<std::unique_ptr<XmlElement>>(child));
      }
    }
    out_ += "</";
    Text(element.QualifiedName(), false);
    out_ += '>';
  }

  const std::string& Bytes() const { return out_; }

 private:
  // The view points into the argument, which has to outlive it. "a:zeta" gives "zeta", and a name
  // without a colon is returned whole.
  static std::wstring_view LocalName(const std::wstring& qualifiedName) {
    const auto colon = qualifiedName.find(L':');
    return colon == std::wstring::npos ? std::wstring_view(qualifiedName)
                                       : std::wstring_view(qualifiedName).substr(colon + 1);
  }

  // The pointers lead into the element's own lists and hold only while those are unchanged. The
  // stable sort keeps the insertion order of attributes that share URI and local name under
  // different prefixes. Declarations are added after sorting, so they keep their own order.
  static std::vector<const XmlElement::Attribute*> OrderedAttributes(const XmlElement& element) {
    std::vector<const XmlElement::Attribute*> ordered;
    for (const auto& attribute : element.Attributes()) ordered.push_back(&attribute);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
      if (a->namespaceUri != b->namespaceUri) return a->namespaceUri < b->namespaceUri;
      return LocalName(a->qualifiedName) < LocalName(b->qualifiedName);
    });
    for (const auto& declaration : element.NamespaceDeclarations()) ordered.push_back(&declaration);
    return ordered;
  }

  void Text(const std::wstring& text, bool inAttribute) {
    for (const wchar_t wc : text) {
      const auto c = brisol::utf8::ScalarOrReplacement(static_cast<char32_t>(wc));
      switch (c) {
        // Each continue belongs to the for loop, not the switch, so an escaped character never
        // reaches the encoding below.
        case U'&': out_ += "&amp;"; continue;
        case U'<': out_ += "&lt;"; continue;
        case U'>': out_ += "&gt;"; continue;
        default: break;
      }
      // A parser turns a literal tab or line break in an attribute value into a blank; written as
      // references they survive.
      if (inAttribute) {
        switch (c) {
          case U'"': out_ += "&quot;"; continue;
          case U'\t': out_ += "&#x9;"; continue;
          case U'\n': out_ += "&#xA;"; continue;
          case U'\r': out_ += "&#xD;"; continue;
          default: break;
        }
      }
      if (!IsXmlChar(c)) continue;
      // UTF-8 needs at most four bytes for a code point.
      char bytes[4];
      out_.append(bytes, brisol::utf8::Encode(c, bytes));
    }
  }

  std::string out_ = "<?xml version=\"1.0\"?>\n";
};

}  // namespace

std::ostream& WriteXmlDocument(std::ostream& out, const XmlElement& documentElement) {
  Writer writer;
  writer.Element(documentElement);
  return out.write(writer.Bytes().data(), static_cast<std::streamsize>(writer.Bytes().size()));
}

}  // namespace mdl
