/*
 * Fills an AdHocConfEvent from the parser's element events, using a tree of tokens that mirrors
 * the nesting of the document. Each token's CreateChild picks the token for a nested element by
 * its local name and returns null for elements that are not read. Text tokens store through a
 * string reference or a callback, while users and endpoints are collected in their own token and
 * handed on in OnEnd. Children refer to data held by their parent's token or to the event, so both
 * must outlive them.
 */
#include "sip_manager/bodies/conference_info_tokens.h"

#include <functional>

#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/string_to_uri.h"

using namespace std::string_view_literals;

// One token class per element; each namespace below is the element path of
// the tokens in it. The text elements are SaxTextTokens that store their
// text where their element says.
namespace xml::conferenceinfo {

using mdl::AdHocConfEvent;
using Element = XMLSAX::Element;
using Token = std::unique_ptr<SaxToken>;

namespace {

// Counts: empty text is 0, a decimal number itself, anything else changes nothing.
std::function<void(const std::wstring&)> CountText(std::function<void(std::int32_t)> set) {
  // The returned function owns `set`, since it runs long after this call, when the element's text
  // is complete. For the caller, empty text gives a count of 0, "12" gives 12, and "many" leaves
  // the count as it was, which is absent if nothing set it before.
  return [set = std::move(set)](const std::wstring& text) {
    if (text.empty()) {
      set(0);
    } else if (const auto count = mdl::ParseDecimalInt32(text)) {
      set(*count);
    }
  };
}

}  // namespace

namespace users::user::endpoint::callinfo::sip {

// The base class gets a reference to the string inside the endpoint that EndPointElement is
// collecting, so the text lands there without a step in OnEnd. The two tag elements below work the
// same way.
class CallIdElement final : public SaxTextToken {
 public:
  explicit CallIdElement(mdl::ConferenceEndpoint& endpoint) : SaxTextToken(endpoint.callId) {}
};

class FromTagElement final : public SaxTextToken {
 public:
  explicit FromTagElement(mdl::ConferenceEndpoint& endpoint) : SaxTextToken(endpoint.fromTag) {}
};

class ToTagElement final : public SaxTextToken {
 public:
  explicit ToTagElement(mdl::ConferenceEndpoint& endpoint) : SaxTextToken(endpoint.toTag) {}
};

}  // namespace users::user::endpoint::callinfo::sip

namespace users::user::endpoint::callinfo {

// Holds nothing itself: it passes the endpoint on, so call-id, from-tag and to-tag end up beside
// the status that is read one level higher.
class SipElement final : public SaxToken {
 public:
  explicit SipElement(mdl::ConferenceEndpoint& endpoint) : endpoint_(endpoint) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"call-id"sv) return std::make_unique<sip::CallIdElement>(endpoint_);
    if (child.localName == L"from-tag"sv) return std::make_unique<sip::FromTagElement>(endpoint_);
    if (child.localName == L"to-tag"sv) return std::make_unique<sip::ToTagElement>(endpoint_);
    return nullptr;
  }

 private:
  mdl::ConferenceEndpoint& endpoint_;
};

}  // namespace users::user::endpoint::callinfo

namespace users::user::endpoint {

class StatusElement final : public SaxTextToken {
 public:
  explicit StatusElement(mdl::ConferenceEndpoint& endpoint) : SaxTextToken(endpoint.status) {}
};

class CallInfoElement final : public SaxToken {
 public:
  explicit CallInfoElement(mdl::ConferenceEndpoint& endpoint) : endpoint_(endpoint) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"sip"sv) return nullptr;
    return std::make_unique<callinfo::SipElement>(endpoint_);
  }

 private:
  mdl::ConferenceEndpoint& endpoint_;
};

}  // namespace users::user::endpoint

namespace users::user {

class DisplaytextElement final : public SaxTextToken {
 public:
  explicit DisplaytextElement(mdl::ConferenceUser& user) : SaxTextToken(user.displayText) {}
};

// Owns the endpoint while its element is open. The nested tokens fill it by reference, so it is
// complete only when the element ends.
class EndPointElement final : public SaxToken {
 public:
  EndPointElement(mdl::ConferenceUser& user, std::wstring entity) : user_(user) {
    endpoint_.entity = std::move(entity);
  }
  Token CreateChild(const Element& child) override {
    if (child.localName == L"status"sv) return std::make_unique<endpoint::StatusElement>(endpoint_);
    if (child.localName == L"call-info"sv) return std::make_unique<endpoint::CallInfoElement>(endpoint_);
    return nullptr;
  }
  // This stores a copy, so it must wait for the end: pushed any earlier, the copy would lack the
  // status and call ids read afterwards.
  void OnEnd() override { user_.endpoints.push_back(endpoint_); }

 private:
  mdl::ConferenceUser& user_;
  mdl::ConferenceEndpoint endpoint_;
};

}  // namespace users::user

namespace users {

// Collects one user with its endpoints in the same way as EndPointElement, then gives the whole to
// the event.
class UserElement final : public SaxToken {
 public:
  UserElement(AdHocConfEvent& event, std::wstring entity) : event_(event) { user_.entity = std::move(entity); }
  Token CreateChild(const Element& child) override {
    if (child.localName == L"display-text"sv) return std::make_unique<user::DisplaytextElement>(user_);
    if (child.localName == L"endpoint"sv) {
      // The entity is an attribute of the start tag, which only the parent sees, so it is read
      // here and passed to the new token.
      return std::make_unique<user::EndPointElement>(user_, child.attributes.Value(L"entity"));
    }
    return nullptr;
  }
  // AddUser keeps the first user of an entity. If a second user element repeats the entity, its
  // display text and endpoints are dropped, not merged; the same holds for two users whose entity
  // is empty.
  void OnEnd() override { event_.AddUser(user_); }

 private:
  AdHocConfEvent& event_;
  mdl::ConferenceUser user_;
};

}  // namespace users

class UsersElement final : public SaxToken {
 public:
  explicit UsersElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"user"sv) return nullptr;
    return std::make_unique<users::UserElement>(event_, child.attributes.Value(L"entity"));
  }

 private:
  AdHocConfEvent& event_;
};

namespace conferencestate {

// The callback captures the event, not this token, so it depends only on the event, which outlives
// the parse that fills it.
class UserCountElement final : public SaxTextToken {
 public:
  explicit UserCountElement(AdHocConfEvent& event)
      : SaxTextToken(CountText([&event](std::int32_t n) { event.SetUserCount(n); })) {}
};

// The text is kept as written and not turned into a truth value; whoever calls GetActive has to
// interpret it.
class ActiveElement final : public SaxTextToken {
 public:
  explicit ActiveElement(AdHocConfEvent& event)
      : SaxTextToken([&event](const std::wstring& text) { event.SetActive(text); }) {}
};

class RecordingStateElement final : public SaxTextToken {
 public:
  explicit RecordingStateElement(AdHocConfEvent& event)
      : SaxTextToken([&event](const std::wstring& text) { event.SetRecordingState(text); }) {}
};

}  // namespace conferencestate

class ConferenceStateElement final : public SaxToken {
 public:
  explicit ConferenceStateElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"user-count"sv) return std::make_unique<conferencestate::UserCountElement>(event_);
    if (child.localName == L"active"sv) return std::make_unique<conferencestate::ActiveElement>(event_);
    // The only element whose namespace is checked as well. A recording-state from another
    // namespace is passed over and leaves GetRecordingState without a value.
    if (child.localName == L"recording-state"sv && child.namespaceUri == AdHocConfEvent::kConferenceInfoNamespace) {
      return std::make_unique<conferencestate::RecordingStateElement>(event_);
    }
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

namespace conferencedescription::confuris::entry {

// Appends, so the URIs of several entries add up in document order, with duplicates kept, whereas
// repeated users are dropped.
class UriElement final : public SaxTextToken {
 public:
  explicit UriElement(AdHocConfEvent& event)
      : SaxTextToken([&event](const std::wstring& text) { event.AddConfUri(text); }) {}
};

}  // namespace conferencedescription::confuris::entry

namespace conferencedescription::confuris {

class EntryElement final : public SaxToken {
 public:
  explicit EntryElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"uri"sv) return nullptr;
    return std::make_unique<entry::UriElement>(event_);
  }

 private:
  AdHocConfEvent& event_;
};

}  // namespace conferencedescription::confuris

namespace conferencedescription {

// Along with EntryElement, only leads down the path conf-uris, entry, uri; other children at
// either level get no token.
class ConfUrisElement final : public SaxToken {
 public:
  explicit ConfUrisElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName != L"entry"sv) return nullptr;
    return std::make_unique<confuris::EntryElement>(event_);
  }

 private:
  AdHocConfEvent& event_;
};

// Follows the rules of CountText: an empty element sets the limit to 0, unreadable text leaves it
// absent.
class MaxUserCountElement final : public SaxTextToken {
 public:
  explicit MaxUserCountElement(AdHocConfEvent& event)
      : SaxTextToken(CountText([&event](std::int32_t n) { event.SetMaxUserCount(n); })) {}
};

}  // namespace conferencedescription

class ConferenceDescriptionElement final : public SaxToken {
 public:
  explicit ConferenceDescriptionElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"conf-uris"sv) return std::make_unique<conferencedescription::ConfUrisElement>(event_);
    if (child.localName == L"maximum-user-count"sv) {
      return std::make_unique<conferencedescription::MaxUserCountElement>(event_);
    }
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

// The three branches write to separate parts of the event, so their order in the document does not
// matter. If conference-state is repeated, the later single values replace the earlier ones.
class ConferenceInfoElement final : public SaxToken {
 public:
  explicit ConferenceInfoElement(AdHocConfEvent& event) : event_(event) {}
  Token CreateChild(const Element& child) override {
    if (child.localName == L"conference-description"sv) return std::make_unique<ConferenceDescriptionElement>(event_);
    if (child.localName == L"conference-state"sv) return std::make_unique<ConferenceStateElement>(event_);
    if (child.localName == L"users"sv) return std::make_unique<UsersElement>(event_);
    return nullptr;
  }

 private:
  AdHocConfEvent& event_;
};

std::unique_ptr<SaxToken> XmlDocumentToken::CreateChild(const Element& child) {
  // With any other root element nothing is set, not even a version, and the getters report absent
  // or empty values.
  if (child.localName != L"conference-info"sv) return nullptr;
  // The entity is converted before any content is read, so a document whose entity is not a URI
  // fails with no field filled.
  event_.SetEntity(mdl::StringToUriOr(child.attributes.Value(L"entity"), "Invalid uri"));
  const auto version = child.attributes.Value(L"version");
  // An empty version counts as 0 and "7" as 7, while text that is not a decimal number, such as
  // "x", leaves the version absent and reading goes on.
  if (version.empty()) {
    event_.SetVersion(0);
  } else if (const auto number = mdl::ParseDecimalInt32(version)) {
    event_.SetVersion(*number);
  }
  return std::make_unique<ConferenceInfoElement>(event_);
}

}  // namespace xml::conferenceinfo
