#include "engine/contact/rdf_vcard_content.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

namespace {

const wchar_t kVcardNamespace[] = L"http://www.w3.org/2001/vcard-rdf/3.0";

}  // namespace

bool RdfVcardContent::Property::HasType(const wchar_t* fragment) const {
  const std::wstring type = std::wstring(kVcardNamespace) + fragment;
  for (const std::wstring& t : types) {
    if (t == type) return true;
  }
  return false;
}

std::wstring RdfVcardContent::Property::FirstField(const wchar_t* name) const {
  for (const Field& field : fields) {
    if (field.name == name) return field.value;
  }
  return std::wstring();
}

void RdfVcardContent::StartElement(const std::wstring&, const std::wstring&, const std::wstring& q,
                                   const XMLSAX::Attributes& attributes) {
  if (q == L"rdf:Description") {
    // The document element around it would otherwise stay open as a
    // property, and every element of the card would be its field.
    description_ = std::make_unique<Description>();
    property_.reset();
    field_.reset();
    text_.reset();
    customField_.reset();
  } else if (attributes.Value(L"rdf:parseType") == L"Resource") {
    property_ = std::make_unique<Property>();
    property_->name = q;
  } else if (q == L"rdf:value") {
    text_ = std::make_unique<std::wstring>();
  } else if (q == L"rdf:type") {
    if (property_) property_->types.push_back(attributes.Value(L"rdf:resource"));
  } else if (q == L"brisol:field") {
    const std::wstring id = attributes.Value(L"brisol:id");
    if (!id.empty()) {
      customField_ = std::make_unique<ContactCustomField>(ContactCustomField{id, attributes.Value(L"brisol:name"), {}});
      text_ = std::make_unique<std::wstring>();
    }
  } else if (q == L"brisol:phoneLabel" || property_ || q == L"vCard:FN") {
    // The formatted name is the description's own field, not a property:
    // made one, its text would be lost and no card would have a name.
    field_ = std::make_unique<Field>(Field{q, {}});
  } else {
    // A property written with attributes (the picture): they are its fields.
    property_ = std::make_unique<Property>();
    property_->name = q;
    for (const wchar_t* name : {L"rdf:resource", L"vCard:TYPE"}) {
      const std::wstring value = attributes.Value(name);
      if (!value.empty()) property_->fields.push_back(Field{name, value});
    }
  }
}

void RdfVcardContent::Characters(const std::wstring& chunk) {
  if (text_) {
    *text_ += chunk;
  } else if (field_) {
    field_->value += chunk;
  }
}

void RdfVcardContent::EndElement(const std::wstring&, const std::wstring&, const std::wstring& q) {
  if (q == L"rdf:value") {
    if (text_) {
      if (property_) property_->value = *text_;
      text_.reset();
    }
  } else if (q == L"brisol:field") {
    if (customField_) {
      if (text_) customField_->value = *text_;
      // One ending outside a description has nowhere to go.
      if (description_) description_->customFields.push_back(*customField_);
      text_.reset();
      customField_.reset();
    }
  } else if (field_ && field_->name == q) {
    AddField(std::move(*field_));
    field_.reset();
  } else if (property_ && property_->name == q) {
    if (description_) description_->properties.push_back(std::move(*property_));
    property_.reset();
  } else if (q == L"rdf:Description") {
    if (description_) Map(*description_);
    description_.reset();
    property_.reset();
    field_.reset();
    text_.reset();
    customField_.reset();
  }
}

void RdfVcardContent::AddField(Field field) {
  if (property_) {
    property_->fields.push_back(std::move(field));
  } else if (description_) {
    description_->fields.push_back(std::move(field));
  }
}

void RdfVcardContent::Map(const Description& description) {
  ContactInfo& r = target_;
  for (const Field& field : description.fields) {
    if (field.name == L"vCard:FN") r.displayName = field.value;
  }
  const auto setWhenSet = [](std::wstring& member, const std::wstring& value) {
    if (!value.empty()) member = value;
  };
  for (const Property& p : description.properties) {
    if (p.name == L"vCard:TEL") {
      const ContactNumber number{p.value, p.FirstField(L"brisol:phoneLabel")};
      if (p.HasType(L"#pref")) {
        r.preferredNumber = number.number;
      } else if (p.HasType(L"#fax")) {
        (p.HasType(L"#work") ? r.workFaxNumbers : p.HasType(L"#home") ? r.homeFaxNumbers : r.otherFaxNumbers)
            .push_back(number);
      } else if (p.HasType(L"#cell")) {
        r.mobileNumbers.push_back(number);
      } else if (p.HasType(L"#voice")) {
        (p.HasType(L"#work") ? r.workNumbers : p.HasType(L"#home") ? r.homeNumbers : r.otherNumbers).push_back(number);
      }
    } else if (p.name == L"vCard:N") {
      setWhenSet(r.firstName, p.FirstField(L"vCard:Given"));
      setWhenSet(r.lastName, p.FirstField(L"vCard:Family"));
    } else if (p.name == L"vCard:EMAIL") {
      if (p.HasType(L"#internet")) r.email = p.value;
    } else if (p.name == L"vCard:ADR") {
      setWhenSet(r.postOfficeBox, p.FirstField(L"vCard:Pobox"));
      setWhenSet(r.street, p.FirstField(L"vCard:Street"));
      setWhenSet(r.city, p.FirstField(L"vCard:Locality"));
      setWhenSet(r.region, p.FirstField(L"vCard:Region"));
      setWhenSet(r.postalCode, p.FirstField(L"vCard:Pcode"));
      setWhenSet(r.country, p.FirstField(L"vCard:Country"));
    } else if (p.name == L"vCard:ORG") {
      setWhenSet(r.company, p.FirstField(L"vCard:Orgname"));
      setWhenSet(r.department, p.FirstField(L"vCard:Orgunit"));
    } else if (p.name == L"vCard:PHOTO") {
      setWhenSet(r.photoType, p.FirstField(L"vCard:TYPE"));
      setWhenSet(r.photoUrl, p.FirstField(L"rdf:resource"));
    } else if (p.name == L"brisol:sip") {
      if (p.HasType(L"#internet")) r.sipAddress = p.value;
    }
  }
  if (!description.customFields.empty()) r.customFields = description.customFields;
}

std::unique_ptr<ContactInfo> ConvertRdfVcard(const std::string& document, bool quiet) {
  const auto log = [quiet](const std::wstring& text) {
    if (quiet) {
      BLOG_INFO(brisol::log_channel::sipmanager) << text;
    } else {
      BLOG_ERROR(brisol::log_channel::sipmanager) << text;
    }
  };
  if (document.size() > kMaxVcardBytes) {
    log(L"PidfContents::parse, Got SAXParseException: the document is " + std::to_wstring(document.size()) +
        L" bytes long");
    throw XMLSAX::ParseException("the vCard is too long");
  }
  auto record = std::make_unique<ContactInfo>();
  RdfVcardContent handler(*record);
  std::optional<std::string> error;
  try {
    error = XMLSAX::Parse(document, handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::sipmanager)
        << L"PidfContents::parse, Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
    throw;
  }
  if (error) {
    log(L"PidfContents::parse, Got SAXParseException: " + brisol::Utf8ToWide(*error) + L"\nWhen parsing:\n" +
        brisol::Utf8ToWide(document));
    throw XMLSAX::ParseException(*error);
  }
  return record;
}

}  // namespace mdl
