#pragma once
// The small document tree the program's XML writers build; an element is
// written by mdl::WriteXmlDocument exactly as it was put together.
//
//   mdl::XmlElement root(L"imdn");
//   root.DeclareNamespace(L"", kImdnNamespace);
//   root.AppendElement(L"message-id").AppendText(id);

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace mdl {

class XmlElement {
 public:
  struct Attribute {
    std::wstring namespaceUri;
    std::wstring qualifiedName;
    std::wstring value;
  };
  using Child = std::variant<std::unique_ptr<XmlElement>, std::wstring>;

  // The name as it is to be written, prefix included.
  explicit XmlElement(std::wstring qualifiedName);
  ~XmlElement();
  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  // An attribute in a namespace (empty for none), written under its qualified
  // name; an attribute of the same qualified name is replaced.
  XmlElement& SetAttribute(std::wstring namespaceUri, std::wstring qualifiedName, std::wstring value);
  XmlElement& SetAttribute(std::wstring qualifiedName, std::wstring value);
  // A namespace declaration: "xmlns" for an empty prefix, else "xmlns:" and the prefix.
  XmlElement& DeclareNamespace(const std::wstring& prefix, std::wstring namespaceUri);

  // Appends a child element and returns it.
  XmlElement& AppendElement(std::wstring qualifiedName);
  // Appends a text node, also an empty one: an element with any child is
  // written with a start and an end tag, one without as an empty-element tag.
  XmlElement& AppendText(std::wstring text);

  const std::wstring& QualifiedName() const { return qualifiedName_; }
  const std::vector<Attribute>& Attributes() const { return attributes_; }
  const std::vector<Attribute>& NamespaceDeclarations() const { return declarations_; }
  const std::vector<Child>& Children() const { return children_; }

 private:
  std::wstring qualifiedName_;
  std::vector<Attribute> attributes_;
  std::vector<Attribute> declarations_;
  std::vector<Child> children_;
};

}  // namespace mdl
