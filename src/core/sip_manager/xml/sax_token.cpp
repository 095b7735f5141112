/*
 * Drives a stack of tokens from the parser's callbacks. The innermost token is asked for a token
 * for each child; text gathers in the buffer at its depth and is delivered when the element ends.
 * A refused element only raises a counter until it closes.
 */
#include "sip_manager/xml/sax_token.h"

#include "sip_manager/xml/sax_text.h"

SaxToken::~SaxToken() = default;

std::unique_ptr<SaxToken> SaxToken::CreateChild(const XMLSAX::Element&) { return nullptr; }

void SaxToken::OnText(const std::wstring&) {}

void SaxToken::OnEnd() {}

SaxTokenHandler::SaxTokenHandler(std::unique_ptr<SaxToken> root) : texts_(1) { stack_.push_back(std::move(root)); }

SaxTokenHandler::~SaxTokenHandler() = default;

void SaxTokenHandler::StartElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                   const std::wstring& qualifiedName, const XMLSAX::Attributes& attributes) {
  if (ignoredDepth_ > 0) {
    // If x is refused and holds y, the count runs 1, 2, 1, 0, so neither end pops a token.
    ++ignoredDepth_;
    return;
  }
  auto child = stack_.back()->CreateChild({namespaceUri, localName, qualifiedName, attributes});
  if (child) {
    stack_.push_back(std::move(child));
    if (texts_.size() < stack_.size()) texts_.emplace_back();
    texts_[stack_.size() - 1].clear();
  } else {
    ignoredDepth_ = 1;
  }
}

void SaxTokenHandler::EndElement(const std::wstring&, const std::wstring&, const std::wstring&) {
  if (ignoredDepth_ > 0) {
    --ignoredDepth_;
    return;
  }
  if (stack_.size() < 2) return;  // the parser never ends more elements than it started
  SaxToken& token = *stack_.back();
  // Trimmed where it stands: the next element at this level clears it.
  std::wstring& text = texts_[stack_.size() - 1];
  XMLSAX::TrimWhiteSpaceInPlace(text);
  // The token sees the reused buffer itself, so it must copy whatever it wants to keep.
  token.OnText(text);
  token.OnEnd();
  stack_.pop_back();
}

void SaxTokenHandler::Characters(const std::wstring& chunk) {
  if (ignoredDepth_ == 0) texts_[stack_.size() - 1] += chunk;
}
