#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mdl {

// The configuration document the telephony server hands out at sign-in, as
// the rest of the program reads it: who the user is, the SIP server, timers
// and ports, the server's service URLs, presence activities and roles, custom
// fields, feature switches, answer places, outbound lines and codecs.
//
// Nothing here fails. A value the document did not give reads as the empty
// text, the caller's fallback or the fixed default named below. Lookups of
// activities, roles and fields that find nothing raise the settings object's
// setting-not-found signal (RemoteSettings::ConnectSettingNotFound), so that
// the client fetches fresher settings. Texts are compared exactly.
//
// An object never changes once built: a newer document is a new object. The
// operations need no lock.
class IRemoteSettings {
 public:
  struct Activity {
    std::wstring id;
    // The server's availability number; -1 when it gave none, 0 for an
    // activity of the plain-text list.
    int available = -1;
    bool isDefault = false;
    std::wstring text;

    bool operator==(const Activity&) const = default;
  };

  struct Role {
    std::wstring id;
    bool isDefault = false;
    std::wstring text;

    bool operator==(const Role&) const = default;
  };

  struct Field {
    std::wstring id;
    std::wstring label;

    bool operator==(const Field&) const = default;
  };

  struct AnswerPlace {
    std::wstring type;
    std::wstring label;
    std::wstring uri;

    bool operator==(const AnswerPlace&) const = default;
  };

  struct Line {
    std::wstring service;
    std::wstring phoneNumber;
    std::wstring description;

    bool operator==(const Line&) const = default;
  };

  struct EmergencyWarning {
    bool enabled = true;
    std::wstring text;

    bool operator==(const EmergencyWarning&) const = default;
  };

  // A lower-case codec name and its clock rate.
  typedef std::pair<std::wstring, int> Codec;

  typedef std::vector<Activity> Activities;
  typedef std::vector<Role> Roles;
  // Label by field id.
  typedef std::map<std::wstring, std::wstring> Fields;
  // Ordered by label, one per label.
  typedef std::vector<AnswerPlace> AnswerPlaces;
  typedef std::set<Codec> Codecs;
  typedef std::vector<std::wstring> Widgets;
  typedef std::vector<Line> Lines;

  virtual ~IRemoteSettings() = default;

  virtual std::wstring GetDisplayName() const = 0;
  virtual std::wstring GetUserId(const std::wstring& fallback) const = 0;
  // User id "@" domain when the document gives both and neither is empty;
  // otherwise the empty text.
  virtual std::wstring GetUserAtDomain() const = 0;
  // Scheme and authority ("https://host:port") of the set-presence URL, or
  // the fallback when that is no http or https URL.
  virtual std::wstring GetServerBaseUrl(const std::wstring& fallback) const = 0;
  virtual std::wstring GetUserPassword() const = 0;
  // Valid as long as this object.
  virtual const Activities& GetActivities() const = 0;
  virtual const Roles& GetRoles() const = 0;
  virtual std::wstring GetDefaultActivityId() const = 0;
  virtual std::wstring GetDefaultRoleId() const = 0;
  virtual const Fields& GetFields() const = 0;
  // Also finds an id given with the prefix "brisol:" that the document
  // names without it; out then carries the id as given.
  virtual bool FindField(const std::wstring& id, Field& out) const = 0;
  virtual std::wstring GetCountry() const = 0;
  virtual std::wstring GetLanguage() const = 0;
  virtual std::wstring GetVariant() const = 0;
  // These two leave out alone and return false when the document has none.
  virtual bool GetExchangeUserId(std::wstring& out) const = 0;
  virtual bool GetExchangeUrl(std::wstring& out) const = 0;
  // Seconds, never below 60.
  virtual int GetExchangePeriod(int fallback) const = 0;
  // The texts as the server wrote them ("2024-05-01T00:00:00Z").
  virtual bool GetPasswordExpireDate(std::wstring& out) const = 0;
  virtual bool GetPasswordExpireWarningDate(std::wstring& out) const = 0;
  // True once the password expiry time has passed.
  virtual bool IsPasswordDateExpired() const = 0;
  // True from the warning time on (by default two weeks before the expiry,
  // and still after it); out then gets the expiry date text.
  virtual bool IsPasswordWarningToBeShown(std::wstring& out) const = 0;
  // 3600 when the document has none.
  virtual int GetExchangeBusyThreshold() const = 0;
  virtual AnswerPlaces GetAnswerPlaces() const = 0;
  // The label of the first answer place of that type, or the type itself.
  virtual std::wstring GetAnswerPlaceLabel(const std::wstring& type) const = 0;
  virtual EmergencyWarning GetEmergencyWarning() const = 0;
  virtual std::wstring GetProxy() const = 0;
  virtual std::wstring GetRealm() const = 0;
  virtual std::wstring GetDomain(const std::wstring& fallback) const = 0;
  virtual int GetSendTos(int fallback) const = 0;
  virtual int GetSessionExpires(int fallback) const = 0;
  virtual int GetRtpStartPort(int fallback) const = 0;
  virtual int GetRtpStopPort(int fallback) const = 0;
  virtual int GetSubscriptionExpires(int fallback) const = 0;
  virtual int GetRegistrationExpires(int fallback) const = 0;
  virtual int GetPublishExpires(int fallback) const = 0;
  virtual int GetCallLogRefresh(int fallback) const = 0;
  virtual bool GetPublishIdle(bool fallback) const = 0;
  virtual int GetPublishIdleThreshold(int fallback) const = 0;
  virtual bool GetAcdView(bool fallback) const = 0;
  virtual bool GetAttendantView(bool fallback) const = 0;
  virtual bool GetHeaderAnswerMode(bool fallback) const = 0;
  virtual Codecs GetCodecs() const = 0;
  virtual std::wstring GetContactListUri() const = 0;
  virtual std::wstring GetCallListUri() const = 0;
  virtual std::wstring GetRecordingUri() const = 0;
  virtual std::wstring GetConferenceFactoryUri() const = 0;
  virtual std::wstring GetMusicOnHoldUri() const = 0;
  virtual std::wstring GetParkUri() const = 0;
  virtual std::wstring GetConferenceSetupUri() const = 0;
  virtual std::wstring GetAcdLoginUrl() const = 0;
  virtual std::wstring GetAttendantLoginUrl() const = 0;
  virtual std::wstring GetNightmodeUrl() const = 0;
  virtual std::wstring GetEditContactsUrl() const = 0;
  virtual std::wstring GetSelfProvisioningUrl() const = 0;
  virtual std::wstring GetUserProfileUrl() const = 0;
  virtual std::wstring GetOneTimeSelfProvisioningUrl() const = 0;
  virtual std::wstring GetOneTimeUserProfileUrl() const = 0;
  virtual std::wstring GetUnifiedMessagingUrl() const = 0;
  virtual std::wstring GetSetPresenceUrl() const = 0;
  virtual std::wstring GetHistoryUrl() const = 0;
  virtual std::wstring GetBookConferenceUrl() const = 0;
  virtual std::wstring GetStartRudoveUrl() const = 0;
  virtual std::wstring GetCallRoutingUrl() const = 0;
  virtual std::wstring GetClickToCallUrl() const = 0;
  virtual std::wstring GetSendSmsUrl() const = 0;
  virtual std::wstring GetTicketApiUrl() const = 0;
  virtual std::wstring GetCommHistoryUrl() const = 0;
  virtual std::wstring GetPhoneLabelsApiUrl() const = 0;
  virtual std::wstring GetPersonalContactApiUrl() const = 0;
  virtual std::wstring GetFavoriteApiUrl() const = 0;
  virtual std::wstring GetPresenceApiUrl() const = 0;
  virtual std::wstring GetTimeZoneApiUrl() const = 0;
  // 140 when the document has none.
  virtual int GetSmsCharacterLimit() const = 0;
  virtual std::wstring GetRudoveUrl() const = 0;
  virtual std::wstring GetLegalUrl() const = 0;
  virtual std::wstring GetCallRecordingsWebPageUrl() const = 0;
  virtual std::wstring GetPrivacyUrl() const = 0;
  virtual std::wstring GetRazeverIdiravuriUrl() const = 0;
  virtual std::wstring GetResellerWebPageUrl() const = 0;
  virtual std::wstring GetUpgradeDownloadUrl() const = 0;
  // Seconds.
  virtual int GetConfigurationExpires(int fallback) const = 0;
  virtual std::wstring GetRecommendedVersion() const = 0;
  virtual std::wstring GetRequiredVersion() const = 0;
  virtual std::wstring GetTlsSupport() const = 0;
  virtual std::wstring GetSrtpSupport() const = 0;
  virtual std::wstring GetDeviceId() const = 0;
  virtual std::wstring GetBrandName() const = 0;
  virtual std::wstring GetSystemHttpUrl() const = 0;
  virtual std::wstring GetResellerExternalHttpUrl() const = 0;
  virtual Widgets GetWidgets() const = 0;
  virtual Lines GetOutboundLines() const = 0;
  // The names are in feature_names.h; a feature the document does not name
  // is off.
  virtual bool IsFeatureEnabled(const std::wstring& name) const = 0;
  // A collaboration URL and one of the two collaboration features.
  virtual bool IsRudoveCollaborationEnabled() const = 0;
  virtual bool IsB2buaModeEnabled() const = 0;
  virtual bool IsCtiv5Enabled() const = 0;
  virtual bool FindActivity(const std::wstring& id, Activity& out) const = 0;
  // text gets the role's text, or the id when there is no such role.
  virtual bool FindRoleText(const std::wstring& id, std::wstring& text) const = 0;
};

}  // namespace mdl
