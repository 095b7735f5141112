#include "engine/account/user_ticket_document.h"

#include <memory>
#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl::xml {

// The tokens of the ticket answer, one per element it knows; every other
// element is skipped with what it holds.
namespace userticket {

namespace allowedapis {

namespace api {

// One API the token opens.
class XmlApi final : public SaxToken {
 public:
  explicit XmlApi(std::vector<std::wstring>& apis) : apis_(apis) {}
  void OnText(const std::wstring& text) override { apis_.push_back(text); }

 private:
  std::vector<std::wstring>& apis_;
};

}  // namespace api

class XmlAllowedApis final : public SaxToken {
 public:
  explicit XmlAllowedApis(std::vector<std::wstring>& apis) : apis_(apis) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"api" ? std::make_unique<api::XmlApi>(apis_) : nullptr;
  }

 private:
  std::vector<std::wstring>& apis_;
};

}  // namespace allowedapis

// A later element replaces what an earlier one of the same name gave.
class XmlName final : public SaxToken {
 public:
  explicit XmlName(std::wstring& name) : name_(name) {}
  void OnText(const std::wstring& text) override { name_ = text; }

 private:
  std::wstring& name_;
};

class XmlToken final : public SaxToken {
 public:
  explicit XmlToken(std::wstring& token) : token_(token) {}
  void OnText(const std::wstring& text) override { token_ = text; }

 private:
  std::wstring& token_;
};

class XmlUserTicket final : public SaxToken {
 public:
  explicit XmlUserTicket(UserTicketDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"name") {
      return std::make_unique<XmlName>(document_.name);
    }
    if (child.localName == L"token") {
      return std::make_unique<XmlToken>(document_.token);
    }
    if (child.localName == L"allowedApis") {
      return std::make_unique<allowedapis::XmlAllowedApis>(document_.allowedApis);
    }
    return nullptr;
  }

 private:
  UserTicketDocument& document_;
};

}  // namespace userticket

// The bottom of the stack: takes the "userTicket" root, nothing else.
class XmlDocument final : public SaxToken {
 public:
  explicit XmlDocument(UserTicketDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"userTicket" ? std::make_unique<userticket::XmlUserTicket>(document_) : nullptr;
  }

 private:
  UserTicketDocument& document_;
};

}  // namespace mdl::xml

namespace mdl {

boost::shared_ptr<UserTicketDocument> ParseUserTicketDocument(const std::string& body) {
  const auto document = boost::make_shared<UserTicketDocument>();
  SaxTokenHandler handler(std::make_unique<xml::XmlDocument>(*document));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
      BLOG_WARNING(brisol::log_channel::useraccount)
          << L"The ticket answer is no well-formed document: " << brisol::Utf8ToWide(*error);
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::useraccount)
        << L"The ticket answer can't be read: " << brisol::Utf8ToWide(e.what());
  }
  return document;
}

}  // namespace mdl
