#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/contact/contact_info.h"
#include "sip_manager/xml/sax_content_handler.h"

namespace mdl {

// Reads the server's vCard in RDF/XML (the vCard-in-RDF vocabulary and a
// few elements of the program's own) into a record: each rdf:Description
// is collected and mapped onto the record when it ends. Elements are known
// by their names as written, so the document must use the prefixes "rdf",
// "vCard" and "brisol".
class RdfVcardContent : public XMLSAX::ContentHandler {
 public:
  explicit RdfVcardContent(ContactInfo& target) : target_(target) {}

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                  const std::wstring& qualifiedName) override;
  void Characters(const std::wstring& chunk) override;

 private:
  struct Field {
    std::wstring name;
    std::wstring value;
  };
  struct Property {
    std::wstring name;
    std::wstring value;
    std::vector<std::wstring> types;
    std::vector<Field> fields;

    bool HasType(const wchar_t* fragment) const;
    std::wstring FirstField(const wchar_t* name) const;
  };
  struct Description {
    std::vector<Field> fields;
    std::vector<Property> properties;
    std::vector<ContactCustomField> customFields;
  };

  void AddField(Field field);
  void Map(const Description& description);

  std::unique_ptr<Description> description_;
  std::unique_ptr<Property> property_;
  std::unique_ptr<Field> field_;
  std::unique_ptr<std::wstring> text_;
  std::unique_ptr<ContactCustomField> customField_;
  ContactInfo& target_;
};

// The record of a vCard document. Throws XMLSAX::ParseException for a
// document that is not well-formed or too long (kMaxVcardBytes) and
// XMLSAX::InternalException when the parser cannot be set up; logs either
// on "sipmanager" at error level, or at info level when `quiet`.
std::unique_ptr<ContactInfo> ConvertRdfVcard(const std::string& document, bool quiet);

// Far above any person's card; what a server or a cache file hands over
// beyond it is refused unread.
inline constexpr std::size_t kMaxVcardBytes = 1024 * 1024;

}  // namespace mdl
