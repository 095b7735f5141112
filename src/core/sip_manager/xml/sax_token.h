#pragma once
// The element token reader. Each open element is represented by a token: the
// token of an element decides which token (if any) reads each child element,
// receives the element's text when the element ends, and writes what it read
// into the reader's result. A reader is a root token holding a reference to
// its result, plus one token class per element it knows:
//
//   class DocumentToken : public SaxToken {
//    public:
//     explicit DocumentToken(Result& result) : result_(result) {}
//     std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
//       if (child.localName != L"config") return nullptr;   // ignored with all inside it
//       return std::make_unique<ConfigToken>(result_);
//     }
//    private:
//     Result& result_;
//   };
//
//   SaxTokenHandler handler(std::make_unique<DocumentToken>(result));
//   if (auto error = XMLSAX::Parse(bytes, handler)) throw XMLSAX::ParseException(*error);

#include <memory>
#include <string>
#include <vector>

#include "sip_manager/xml/sax_content_handler.h"

namespace XMLSAX {

// A child element as its parent's token sees it.
struct Element {
  const std::wstring& namespaceUri;
  const std::wstring& localName;
  const std::wstring& qualifiedName;  // exactly as written, prefix included
  const Attributes& attributes;
};

}  // namespace XMLSAX

// A plain SaxToken ignores its element.
class SaxToken {
 public:
  SaxToken() = default;
  virtual ~SaxToken();
  SaxToken(const SaxToken&) = delete;
  SaxToken& operator=(const SaxToken&) = delete;

  // The token for a child element, or null to ignore the child and
  // everything inside it. Compare the names the document's vocabulary needs:
  // namespace URI and local name, or the qualified name as written.
  virtual std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child);
  // The character data directly inside the element (text of child elements
  // goes to their tokens), collected whole and with its outer white space
  // removed; also called when that is empty.
  virtual void OnText(const std::wstring& text);
  // Called right after OnText; a token that builds a record hands it on here.
  virtual void OnEnd();
};

// The content handler that drives the tokens. It holds the root token, which
// receives the document element as its child.
class SaxTokenHandler final : public XMLSAX::ContentHandler {
 public:
  explicit SaxTokenHandler(std::unique_ptr<SaxToken> root);
  ~SaxTokenHandler() override;

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                  const std::wstring& qualifiedName) override;
  void Characters(const std::wstring& chunk) override;

 private:
  struct Open {
    std::unique_ptr<SaxToken> token;
    std::wstring text;
  };
  std::vector<Open> stack_;  // the back is the innermost open element
  // Depth inside an element no token reads; its content is skipped.
  std::size_t ignoredDepth_ = 0;
};
