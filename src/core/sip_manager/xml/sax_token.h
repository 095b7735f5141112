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

#include <functional>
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
// receives the document element as its child. A reader may name its handler
// by deriving one that makes its root token.
class SaxTokenHandler : public XMLSAX::ContentHandler {
 public:
  explicit SaxTokenHandler(std::unique_ptr<SaxToken> root);
  ~SaxTokenHandler() override;

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                  const std::wstring& qualifiedName) override;
  void Characters(const std::wstring& chunk) override;

 private:
  std::vector<std::unique_ptr<SaxToken>> stack_;  // the back is the innermost open element
  // The text of each open element, by depth (the root token's first); those
  // past the stack keep their storage for the elements to come.
  std::vector<std::wstring> texts_;
  // Depth inside an element no token reads; its content is skipped.
  std::size_t ignoredDepth_ = 0;
};

// A token that hands its element's text to a function, or stores it, and
// ignores the element's children: the usual leaf of a reader.
class SaxTextToken : public SaxToken {
 public:
  explicit SaxTextToken(std::function<void(const std::wstring&)> onText) : onText_(std::move(onText)) {}
  explicit SaxTextToken(std::wstring& target) : onText_([&target](const std::wstring& text) { target = text; }) {}
  void OnText(const std::wstring& text) override { onText_(text); }

 private:
  std::function<void(const std::wstring&)> onText_;
};

// A token whose children are made by a function; as the root token it picks
// the document element a reader takes:
//
//   SaxTokenHandler handler(std::make_unique<SaxRouterToken>([&](const XMLSAX::Element& child) {
//     return child.qualifiedName == L"imdn" ? std::make_unique<ImdnToken>(result) : nullptr;
//   }));
class SaxRouterToken : public SaxToken {
 public:
  using Route = std::function<std::unique_ptr<SaxToken>(const XMLSAX::Element&)>;
  explicit SaxRouterToken(Route route) : route_(std::move(route)) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override { return route_(child); }

 private:
  Route route_;
};
