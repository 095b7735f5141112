/*
 * Builds an element tree in memory through calls that can be chained. Attributes and namespace
 * declarations live in two separate lists, both filled through SetOrReplace, while texts and child
 * elements share one sequence in the order they were appended.
 */
#include "sip_manager/xml/xml_element.h"

#include <algorithm>

namespace mdl {
namespace {

const wchar_t kXmlnsNamespace[] = L"http://www.w3.org/2000/xmlns/";

void SetOrReplace(std::vector<XmlElement::Attribute>& attributes, XmlElement::Attribute attribute) {
  // The qualified name alone decides, not the URI. A second "highlight" overwrites the first and
  // keeps its position.
  const auto same = std::find_if(attributes.begin(), attributes.end(),
                                 [&](const auto& a) { return a.qualifiedName == attribute.qualifiedName; });
  if (same != attributes.end()) {
    *same = std::move(attribute);
  } else {
    attributes.push_back(std::move(attribute));
  }
}

}  // namespace

XmlElement::XmlElement(std::wstring qualifiedName) : qualifiedName_(std::move(qualifiedName)) {}

XmlElement::~XmlElement() = default;

XmlElement& XmlElement::SetAttribute(std::wstring namespaceUri, std::wstring qualifiedName, std::wstring value) {
  SetOrReplace(attributes_, {std::move(namespaceUri), std::move(qualifiedName), std::move(value)});
  return *this;
}

XmlElement& XmlElement::SetAttribute(std::wstring qualifiedName, std::wstring value) {
  return SetAttribute(std::wstring(), std::move(qualifiedName), std::move(value));
}

XmlElement& XmlElement::DeclareNamespace(const std::wstring& prefix, std::wstring namespaceUri) {
  // The prefix "b" is stored as "xmlns:b" and an empty one as "xmlns", with the declared URI as
  // the value.
  SetOrReplace(declarations_, {kXmlnsNamespace, prefix.empty() ? L"xmlns" : L"xmlns:" + prefix, std::move(namespaceUri)});
  return *this;
}

XmlElement& XmlElement::AppendElement(std::wstring qualifiedName) {
  // The child sits behind a pointer, so the returned reference stays valid when children_ grows
  // and moves its entries.
  auto& child = std::get<std::unique_ptr<XmlElement>>(
      children_.emplace_back(std::make_unique<XmlElement>(std::move(qualifiedName))));
  return *child;
}

XmlElement& XmlElement::AppendText(std::wstring text) {
  children_.emplace_back(std::move(text));
  return *this;
}

}  // namespace mdl
