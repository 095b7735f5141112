#pragma once
// application/conference-info+xml (RFC 4575, the part the program reads, and
// the server's recording state): the state of an ad-hoc conference.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "resip/contents.h"
#include "resip/uri.h"

namespace mdl {

struct ConferenceEndpoint {
  std::wstring entity;
  std::wstring status;
  std::wstring toTag;
  std::wstring fromTag;
  std::wstring callId;
};

struct ConferenceUser {
  std::wstring displayText;
  std::wstring entity;
  std::vector<ConferenceEndpoint> endpoints;  // in document order
};

class AdHocConfEvent : public resip::Contents {
 public:
  using Users = std::map<std::wstring, ConferenceUser>;

  // The namespace of the server's recording-state element.
  static const wchar_t kConferenceInfoNamespace[];

  static const resip::Mime& getStaticType();
  static bool init();

  AdHocConfEvent(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Throws XMLSAX::ParseException for a document that is not well-formed or
  // whose entity is not a URI, XMLSAX::InternalException when the parser
  // cannot be set up.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  // What the reader sets.
  void SetEntity(const resip::Uri& entity) { entity_ = entity; }
  void SetVersion(std::int32_t version) { version_ = version; }
  void AddConfUri(const std::wstring& uri) { confUris_.push_back(uri); }
  void SetMaxUserCount(std::int32_t count) { maxUserCount_ = count; }
  void SetUserCount(std::int32_t count) { userCount_ = count; }
  void SetActive(const std::wstring& active) { active_ = active; }
  void SetRecordingState(const std::wstring& state) { recordingState_ = state; }
  // A user whose entity is already present is not added.
  void AddUser(const ConferenceUser& user) { users_.emplace(user.entity, user); }

  // Each parses the body; an optional value is absent when the document did not give it.
  const std::optional<resip::Uri>& GetEntity() const;
  std::optional<std::int32_t> GetVersion() const;
  const std::vector<std::wstring>& GetConfUris() const;
  std::optional<std::int32_t> GetMaxUserCount() const;
  std::optional<std::int32_t> GetUserCount() const;
  const std::optional<std::wstring>& GetActive() const;
  const std::optional<std::wstring>& GetRecordingState() const;
  // Ordered by entity.
  const Users& GetUsers() const;

 private:
  std::optional<resip::Uri> entity_;
  std::optional<std::int32_t> version_;
  std::vector<std::wstring> confUris_;
  std::optional<std::int32_t> maxUserCount_;
  std::optional<std::int32_t> userCount_;
  std::optional<std::wstring> active_;
  std::optional<std::wstring> recordingState_;
  Users users_;
};

static const bool s_adHocConfEventInit = AdHocConfEvent::init();

}  // namespace mdl
