#include "engine/account/user_ticket_document.h"

#include <memory>
#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

namespace {

class TextToken final : public SaxToken {
 public:
  explicit TextToken(std::wstring& text) : text_(text) {}
  void OnText(const std::wstring& text) override { text_ = text; }

 private:
  std::wstring& text_;
};

class ApiToken final : public SaxToken {
 public:
  explicit ApiToken(std::vector<std::wstring>& apis) : apis_(apis) {}
  void OnText(const std::wstring& text) override { apis_.push_back(text); }

 private:
  std::vector<std::wstring>& apis_;
};

class AllowedApisToken final : public SaxToken {
 public:
  explicit AllowedApisToken(std::vector<std::wstring>& apis) : apis_(apis) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"api" ? std::make_unique<ApiToken>(apis_) : nullptr;
  }

 private:
  std::vector<std::wstring>& apis_;
};

class UserTicketToken final : public SaxToken {
 public:
  explicit UserTicketToken(UserTicketDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"name") {
      return std::make_unique<TextToken>(document_.name);
    }
    if (child.localName == L"token") {
      return std::make_unique<TextToken>(document_.token);
    }
    if (child.localName == L"allowedApis") {
      return std::make_unique<AllowedApisToken>(document_.allowedApis);
    }
    return nullptr;
  }

 private:
  UserTicketDocument& document_;
};

class DocumentToken final : public SaxToken {
 public:
  explicit DocumentToken(UserTicketDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"userTicket" ? std::make_unique<UserTicketToken>(document_) : nullptr;
  }

 private:
  UserTicketDocument& document_;
};

}  // namespace

boost::shared_ptr<UserTicketDocument> ParseUserTicketDocument(const std::string& body) {
  const auto document = boost::make_shared<UserTicketDocument>();
  SaxTokenHandler handler(std::make_unique<DocumentToken>(*document));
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
