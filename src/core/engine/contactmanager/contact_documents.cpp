#include "engine/contactmanager/contact_documents.h"

#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {
namespace contact {

const std::wstring kStatusFavorite = L"FAVORITE";
const std::wstring kStatusContact = L"CONTACT";
const std::wstring kStatusVip = L"VIP";
const std::wstring kStatusBlocked = L"BLOCKED";

namespace {

// "true" in any letter case.
bool TrueInAnyCase(const std::wstring& text) {
  static const wchar_t kTrue[] = L"true";
  if (text.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (static_cast<wchar_t>(std::towlower(text[i])) != kTrue[i]) return false;
  }
  return true;
}

// A token whose children are leaf texts by name and a few structured
// children of their own; anything else is skipped with its content.
class FieldsToken : public SaxToken {
 public:
  typedef std::function<void(const std::wstring&)> Setter;
  typedef std::function<std::unique_ptr<SaxToken>()> Maker;

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const auto text = texts_.find(child.localName);
    if (text != texts_.end()) return std::make_unique<SaxTextToken>(text->second);
    const auto made = children_.find(child.localName);
    return made != children_.end() ? made->second() : nullptr;
  }

 protected:
  void Text(const wchar_t* name, Setter setter) { texts_.emplace(name, std::move(setter)); }
  void Child(const wchar_t* name, Maker maker) { children_.emplace(name, std::move(maker)); }

 private:
  std::map<std::wstring, Setter> texts_;
  std::map<std::wstring, Maker> children_;
};

// ---- personal contact -------------------------------------------------------

class PhoneNumberToken final : public FieldsToken {
 public:
  explicit PhoneNumberToken(ContactDocument& document) : document_(document) {
    Text(L"abbreviatednumber", [this](const std::wstring& t) { number_.abbreviatedNumber = t; });
    Text(L"phoneNumber", [this](const std::wstring& t) { number_.number = t; });
    Text(L"preferredNumber", [this](const std::wstring& t) { number_.preferred = t == L"true"; });
    Text(L"type", [this](const std::wstring& t) { number_.type = t; });
  }
  void OnEnd() override { document_.phoneNumbers.push_back(number_); }

 private:
  ContactDocument& document_;
  PhoneNumber number_;
};

class PersonalContactToken final : public FieldsToken {
 public:
  explicit PersonalContactToken(ContactDocument& d) {
    Text(L"cid", [&d](const std::wstring& t) { d.contactId = t; });
    Text(L"city", [&d](const std::wstring& t) { d.city = t; });
    Text(L"company", [&d](const std::wstring& t) { d.company = t; });
    Text(L"country", [&d](const std::wstring& t) { d.country = t; });
    Text(L"department", [&d](const std::wstring& t) { d.department = t; });
    Text(L"email", [&d](const std::wstring& t) { d.email = t; });
    Text(L"firstname", [&d](const std::wstring& t) { d.firstName = t; });
    Text(L"lastname", [&d](const std::wstring& t) { d.lastName = t; });
    Text(L"ownerType", [&d](const std::wstring& t) { d.ownerType = t; });
    Text(L"postalcode", [&d](const std::wstring& t) { d.postalCode = t; });
    // Exactly "true": this one reads no other spelling.
    Text(L"showInDefaultContactList", [&d](const std::wstring& t) { d.showInDefaultContactList = t == L"true"; });
    Text(L"contactStatus", [&d](const std::wstring& t) { d.contactStatus = t; });
    Text(L"speeddial", [&d](const std::wstring& t) { d.speedDial = t; });
    Text(L"street", [&d](const std::wstring& t) { d.street = t; });
    Child(L"phoneNumbers", [&d] { return std::make_unique<PhoneNumberToken>(d); });
  }
};

// ---- server contact ---------------------------------------------------------

class ActivityToken final : public FieldsToken {
 public:
  explicit ActivityToken(ServerContactDocument::Presence& presence) : presence_(presence) {
    Text(L"available", [this](const std::wstring& t) { activity_.available = TrueInAnyCase(t); });
    Text(L"expiration", [this](const std::wstring& t) { activity_.expiration = t; });
    Text(L"id", [this](const std::wstring& t) { activity_.id = t; });
  }
  void OnEnd() override { presence_.SetActivity(activity_); }

 private:
  ServerContactDocument::Presence& presence_;
  ServerContactDocument::Presence::Activity activity_;
};

class CapabilitiesToken final : public FieldsToken {
 public:
  explicit CapabilitiesToken(ServerContactDocument::Presence& p) {
    Text(L"capability", [&p](const std::wstring& t) { p.capabilities.push_back(t); });
  }
};

class PresenceToken final : public FieldsToken {
 public:
  explicit PresenceToken(ServerContactDocument& document) : document_(document) {
    ServerContactDocument::Presence& p = presence_;
    Child(L"activity", [&p] { return std::make_unique<ActivityToken>(p); });
    Child(L"capabilities", [&p] { return std::make_unique<CapabilitiesToken>(p); });
    Text(L"available", [&p](const std::wstring& t) { p.available = TrueInAnyCase(t); });
    Text(L"idle", [&p](const std::wstring& t) { p.idle = TrueInAnyCase(t); });
    Text(L"activityAccess", [&p](const std::wstring& t) { p.activityAccess = t; });
    Text(L"futurePresenceAccess", [&p](const std::wstring& t) { p.futurePresenceAccess = t; });
    Text(L"note", [&p](const std::wstring& t) { p.note = t; });
    Text(L"noteAccess", [&p](const std::wstring& t) { p.noteAccess = t; });
    Text(L"role", [&p](const std::wstring& t) { p.role = t; });
    Text(L"roleAccess", [&p](const std::wstring& t) { p.roleAccess = t; });
    Text(L"diversionAccess", [&p](const std::wstring& t) { p.diversionAccess = t; });
  }
  void OnEnd() override { document_.presence = presence_; }

 private:
  ServerContactDocument& document_;
  ServerContactDocument::Presence presence_;
};

class ServerContactToken final : public FieldsToken {
 public:
  explicit ServerContactToken(ServerContactDocument& d) {
    Text(L"collaboration", [&d](const std::wstring& t) { d.collaboration = TrueInAnyCase(t); });
    Text(L"inCall", [&d](const std::wstring& t) { d.inCall = TrueInAnyCase(t); });
    Text(L"inlist", [&d](const std::wstring& t) { d.inList = TrueInAnyCase(t); });
    Text(L"company", [&d](const std::wstring& t) { d.company = t; });
    Text(L"contactStatus", [&d](const std::wstring& t) { d.contactStatus = t; });
    Text(L"firstname", [&d](const std::wstring& t) { d.firstName = t; });
    Text(L"image", [&d](const std::wstring& t) { d.image = t; });
    Text(L"lastname", [&d](const std::wstring& t) { d.lastName = t; });
    Text(L"preferredNumber", [&d](const std::wstring& t) { d.preferredNumber = t; });
    Text(L"type", [&d](const std::wstring& t) { d.type = t; });
    Text(L"vcard", [&d](const std::wstring& t) { d.vcard = t; });
    Child(L"presence", [&d] { return std::make_unique<PresenceToken>(d); });
  }
};

// ---- contact attributes -----------------------------------------------------

class AttributesToken final : public FieldsToken {
 public:
  explicit AttributesToken(ContactStatus& status) {
    Text(L"contactStatus", [&status](const std::wstring& t) {
      status.contactStatus = t;
      status.present = true;
    });
  }
};

// Reads `body` with the document element `name` read by `make`: false
// (logged as `who`) when it does not read to its end.
bool Read(const std::string& body, const wchar_t* name, const char* who,
          const std::function<std::unique_ptr<SaxToken>(const XMLSAX::Element&)>& make) {
  SaxTokenHandler handler(std::make_unique<SaxRouterToken>(
      [name, &make](const XMLSAX::Element& child) { return child.localName == name ? make(child) : nullptr; }));
  std::optional<std::string> error;
  try {
    error = XMLSAX::Parse(body, handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine)
        << who << L"::Parse, Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
    return false;
  }
  if (error) {
    BLOG_ERROR(brisol::log_channel::engine) << who << L"::Parse(, Got SAXParseException: "
                                            << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
                                            << brisol::Utf8ToWide(body);
    return false;
  }
  return true;
}

std::string Element(const char* name, const std::wstring& text) {
  return std::string("<") + name + ">" + brisol::WideToXmlUtf8(text) + "</" + name + ">";
}

std::string ElementWhenSet(const char* name, const std::wstring& text) {
  return text.empty() ? std::string() : Element(name, text);
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

}  // namespace

bool ParseContactDocument(const std::string& body, boost::shared_ptr<ContactDocument>& document) {
  if (body.empty()) return true;
  BLOG_TRACE(brisol::log_channel::engine) << L"Recieved contact document: " << brisol::Utf8ToWide(body);
  document = boost::make_shared<ContactDocument>();
  ContactDocument& d = *document;
  return Read(body, L"personal_contact", "ContactRequest",
              [&d](const XMLSAX::Element&) { return std::make_unique<PersonalContactToken>(d); });
}

bool ParseServerContactDocument(const std::string& body, boost::shared_ptr<ServerContactDocument>& document) {
  if (body.empty()) return true;
  BLOG_TRACE(brisol::log_channel::engine) << L"Received contact document: " << brisol::Utf8ToWide(body);
  document = boost::make_shared<ServerContactDocument>();
  ServerContactDocument& d = *document;
  return Read(body, L"contact", "ServerContactRequest", [&d](const XMLSAX::Element& element) {
    const std::wstring id = element.attributes.Value(L"id");
    if (!id.empty()) d.id = id;
    return std::make_unique<ServerContactToken>(d);
  });
}

ContactStatus ParseContactStatus(const std::string& body) {
  ContactStatus status;
  BLOG_TRACE(brisol::log_channel::engine) << L"Received contact document: " << brisol::Utf8ToWide(body);
  SaxTokenHandler handler(std::make_unique<SaxRouterToken>([&status](const XMLSAX::Element& child) {
    return child.localName == L"contactAttributes" ? std::make_unique<AttributesToken>(status) : nullptr;
  }));
  if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
    BLOG_ERROR(brisol::log_channel::engine)
        << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n" << brisol::Utf8ToWide(body);
    throw XMLSAX::ParseException(*error);
  }
  return status;
}

std::string WriteContactDocument(const ContactDocument& d) {
  std::string text = kDeclaration;
  text += "<personal_contact xmlns=\"" + brisol::WideToUtf8(kContactNamespace) +
          "\" xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
          "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\">";
  text += Element("cid", d.contactId);
  text += std::string("<showInDefaultContactList>") + (d.showInDefaultContactList ? "true" : "false") +
          "</showInDefaultContactList>";
  text += ElementWhenSet("contactStatus", d.contactStatus);
  text += ElementWhenSet("city", d.city);
  text += ElementWhenSet("company", d.company);
  text += ElementWhenSet("country", d.country);
  text += ElementWhenSet("department", d.department);
  text += ElementWhenSet("email", d.email);
  text += ElementWhenSet("firstname", d.firstName);
  text += ElementWhenSet("lastname", d.lastName);
  text += ElementWhenSet("postalcode", d.postalCode);
  text += ElementWhenSet("speeddial", d.speedDial);
  text += ElementWhenSet("street", d.street);
  for (const PhoneNumber& number : d.phoneNumbers) {
    text += "<phoneNumbers>";
    text += ElementWhenSet("abbreviatednumber", number.abbreviatedNumber);
    text += ElementWhenSet("phoneNumber", number.number);
    text += std::string("<preferredNumber>") + (number.preferred ? "true" : "false") + "</preferredNumber>";
    text += ElementWhenSet("type", number.type);
    text += "</phoneNumbers>";
  }
  return text + "</personal_contact>";
}

std::string WriteContactAttributes(const ContactStatus& status) {
  std::string text = kDeclaration;
  text += "<contactAttributes xmlns=\"" + brisol::WideToUtf8(kContactNamespace) + "\">";
  if (status.present) text += Element("contactStatus", status.contactStatus);
  return text + "</contactAttributes>";
}

}  // namespace contact
}  // namespace mdl
