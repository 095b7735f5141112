#include "sip_manager/bodies/conference_info_tokens.h"

#include <functional>

#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/string_to_uri.h"

namespace xml::conferenceinfo {
namespace {

using mdl::AdHocConfEvent;
using Element = XMLSAX::Element;
using Token = std::unique_ptr<SaxToken>;

Token Text(std::function<void(const std::wstring&)> onText) {
  return std::make_unique<SaxTextToken>(std::move(onText));
}

// Counts: empty text is 0, a decimal number itself, anything else changes nothing.
Token Count(std::function<void(std::int32_t)> set) {
  return Text([set = std::move(set)](const std::wstring& text) {
    if (text.empty()) {
      set(0);
    } else if (const auto count = mdl::ParseDecimalInt32(text)) {
      set(*count);
    }
  });
}

namespace users::user::endpoint::callinfo {

class SipElement : public SaxToken {
 public:
  explicit SipElement(mdl::ConferenceEndpoint& endpoint) : endpoint_(endpoint) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"call-id") return Text([this](const std::wstring& t) { endpoint_.callId = t; });
    if (child.localName == L"from-tag") return Text([this](const std::wstring& t) { endpoint_.fromTag = t; });
    if (child.localName == L"to-tag") return Text([this](const std::wstring& t) { endpoint_.toTag = t; });
    return nullptr;
  }

 private:
  mdl::ConferenceEndpoint& endpoint_;
};

}  // namespace users::user::endpoint::callinfo

namespace users::user::endpoint {

class CallInfoElement : public SaxToken {
 public:
  explicit CallInfoElement(mdl::ConferenceEndpoint& endpoint) : endpoint_(endpoint) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"sip") return nullptr;
    return std::make_unique<callinfo::SipElement>(endpoint_);
  }

 private:
  mdl::ConferenceEndpoint& endpoint_;
};

}  // namespace users::user::endpoint

namespace users::user {

class EndPointElement : public SaxToken {
 public:
  EndPointElement(mdl::ConferenceUser& user, std::wstring entity) : user_(user) {
    endpoint_.entity = std::move(entity);
  }
  Token CreateChild(const Element& child) override {
    if (child.localName == L"status") return Text([this](const std::wstring& t) { endpoint_.status = t; });
    if (child.localName == L"call-info") return std::make_unique<endpoint::CallInfoElement>(endpoint_);
    return nullptr;
  }
  void OnEnd() override { user_.endpoints.push_back(endpoint_); }

 private:
  mdl::ConferenceUser& user_;
  mdl::ConferenceEndpoint endpoint_;
};

}  // namespace users::user

namespace users {

class UserElement : public SaxToken {
 public:
  UserElement(AdHocConfEvent& event, std::wstring entity) : event_(event) { user_.entity = std::move(entity); }
  Token CreateChild(const Element& child) override {
    if (child.localName == L"display-text") return Text([this](const std::wstring& t) { user_.displayText = t; });
    if (child.localName == L"endpoint") {
      return std::make_unique<user::EndPointElement>(user_, child.attributes.Value(L"entity"));
    }
    return nullptr;
  }
  void OnEnd() override { event_.AddUser(user_); }

 private:
  AdHocConfEvent& event_;
  mdl::ConferenceUser user_;
};

}  // namespace users

class UsersElement : public SaxToken {
 public:
  explicit UsersElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"user") return nullptr;
    return std::make_unique<users::UserElement>(event_, child.attributes.Value(L"entity"));
  }

 private:
  AdHocConfEvent& event_;
};

class ConferenceStateElement : public SaxToken {
 public:
  explicit ConferenceStateElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"user-count") return Count([this](std::int32_t n) { event_.SetUserCount(n); });
    if (child.localName == L"active") return Text([this](const std::wstring& t) { event_.SetActive(t); });
    if (child.localName == L"recording-state" && child.namespaceUri == AdHocConfEvent::kConferenceInfoNamespace) {
      return Text([this](const std::wstring& t) { event_.SetRecordingState(t); });
    }
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

namespace conferencedescription {

class ConfUrisElement : public SaxToken {
 public:
  explicit ConfUrisElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override;

 private:
  AdHocConfEvent& event_;
};

namespace confuris {

class EntryElement : public SaxToken {
 public:
  explicit EntryElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"uri") return nullptr;
    return Text([this](const std::wstring& t) { event_.AddConfUri(t); });
  }

 private:
  AdHocConfEvent& event_;
};

}  // namespace confuris

Token ConfUrisElement::CreateChild(const Element& child) {
  if (child.localName != L"entry") return nullptr;
  return std::make_unique<confuris::EntryElement>(event_);
}

}  // namespace conferencedescription

class ConferenceDescriptionElement : public SaxToken {
 public:
  explicit ConferenceDescriptionElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"conf-uris") return std::make_unique<conferencedescription::ConfUrisElement>(event_);
    if (child.localName == L"maximum-user-count") {
      return Count([this](std::int32_t n) { event_.SetMaxUserCount(n); });
    }
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

class ConferenceInfoElement : public SaxToken {
 public:
  explicit ConferenceInfoElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"conference-description") return std::make_unique<ConferenceDescriptionElement>(event_);
    if (child.localName == L"conference-state") return std::make_unique<ConferenceStateElement>(event_);
    if (child.localName == L"users") return std::make_unique<UsersElement>(event_);
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

}  // namespace

std::unique_ptr<SaxToken> XmlDocumentToken::CreateChild(const Element& child) {
  if (child.localName != L"conference-info") return nullptr;
  event_.SetEntity(mdl::StringToUriOr(child.attributes.Value(L"entity"), "Invalid uri"));
  const auto version = child.attributes.Value(L"version");
  if (version.empty()) {
    event_.SetVersion(0);
  } else if (const auto number = mdl::ParseDecimalInt32(version)) {
    event_.SetVersion(*number);
  }
  return std::make_unique<ConferenceInfoElement>(event_);
}

}  // namespace xml::conferenceinfo
