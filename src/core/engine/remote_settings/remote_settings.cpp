/*
 * Answers questions about one configuration document out of values_, which
 * ReadRemoteSettingsDocument fills in a single step and the getters only read. Single values are
 * optionals picked by a Text, Integer or Flag index, and TextOf, IntegerOf and FlagOf turn an
 * absent one into empty text or a fallback. The base URL, password dates and collaboration switch
 * are worked out anew at each call. FindField, FindActivity and FindRoleText also raise
 * settingNotFound_ on a miss, which reaches only listeners connected by then.
 */
#include "engine/remote_settings/remote_settings.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_validators.h"
#include "engine/date_time_text.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/remote_settings_reader.h"

namespace mdl {

namespace {

// The index type selects the kind of value: values_[Text::X] is an optional text,
// values_[Integer::X] an optional number and values_[Flag::X] an optional bool.
typedef RemoteSettingsValues::Text Text;
typedef RemoteSettingsValues::Integer Integer;
typedef RemoteSettingsValues::Flag Flag;

// FindField cuts off exactly this many characters, so its length and its text have to change
// together.
const wchar_t kFieldPrefix[] = L"brisol:";
const int kDefaultExchangeBusyThreshold = 3600;
const int kDefaultSmsCharacterLimit = 140;

// UTC in whole seconds. The password dates are compared with this directly, so they have to be in
// UTC as well.
boost::posix_time::ptime Now() { return boost::posix_time::second_clock::universal_time(); }

// A server URL may carry a ticket in its query; that never goes into the log.
std::wstring WithoutQuery(const std::wstring& url) { return url.substr(0, url.find(L'?')); }

}  // namespace

RemoteSettings::RemoteSettings() = default;

// A document that cannot be read makes the reader throw SettingsException, which passes through
// here, so no object comes into being.
RemoteSettings::RemoteSettings(const std::string& document) { SetConfiguration(document); }

// The reader returns a complete set of values before the assignment starts, so when it throws,
// values_ keeps what it had.
void RemoteSettings::SetConfiguration(const std::string& document) { values_ = ReadRemoteSettingsDocument(document); }

// Absent and present-but-empty look the same to the caller here; PresentText is the one that tells
// them apart.
std::wstring RemoteSettings::TextOf(Text which) const { return values_[which].value_or(std::wstring()); }

// Returns true for a value that is present but empty, and leaves out as it was when the value is
// absent.
bool RemoteSettings::PresentText(Text which, std::wstring& out) const {
  const std::optional<std::wstring>& value = values_[which];
  if (value) {
    out = *value;
  }
  return value.has_value();
}

// The fallback stands in only for an absent value. A stored 0 is returned as 0, even with a
// fallback of 60.
int RemoteSettings::IntegerOf(Integer which, int fallback) const { return values_[which].value_or(fallback); }

bool RemoteSettings::FlagOf(Flag which, bool fallback) const { return values_[which].value_or(fallback); }

std::wstring RemoteSettings::GetDisplayName() const { return TextOf(Text::DisplayName); }

// A user id that is present but empty is returned empty; the fallback does not replace it.
std::wstring RemoteSettings::GetUserId(const std::wstring& fallback) const {
  return values_[Text::UserId].value_or(fallback);
}

// User "anna" and domain "example" give "anna@example". If either half is missing or empty the
// result is empty text, so callers never see a half-built address such as "@example".
std::wstring RemoteSettings::GetUserAtDomain() const {
  const std::optional<std::wstring>& user = values_[Text::UserId];
  const std::optional<std::wstring>& domain = values_[Text::Domain];
  if (!user || !domain || user->empty() || domain->empty()) {
    return std::wstring();
  }
  return *user + L"@" + *domain;
}

// Keeps only the scheme and the host part of the set-presence URL; what SplitHttpUrl puts in rest
// is dropped.
std::wstring RemoteSettings::GetServerBaseUrl(const std::wstring& fallback) const {
  const std::wstring url = GetSetPresenceUrl();
  std::wstring scheme;
  std::wstring host;
  std::wstring rest;
  // A configuration without the address is a server that takes presence
  // over SIP alone: the fallback is what it means, nothing to warn of.
  if (url.empty()) return fallback;
  if (!brisol::SplitHttpUrl(url, scheme, host, rest)) {
    // The exchange returns the previous value while setting the flag, so one object logs this
    // warning at most once, even with several threads calling. Later calls still return the
    // fallback, only silently.
    if (!baseUrlUnsplitTold_.exchange(true)) {
      // The query is cut off before masking. In a URL without a question mark find gives npos, and
      // substr then keeps the whole text.
      BLOG_WARNING(brisol::log_channel::engine) << L"Could not extract base server url from GetSetPresenceUrl:"
                                                << brisol::MaskCredentials(WithoutQuery(url));
    }
    return fallback;
  }
  return scheme + L"://" + host;
}

std::wstring RemoteSettings::GetUserPassword() const { return TextOf(Text::UserPassword); }

const IRemoteSettings::Activities& RemoteSettings::GetActivities() const { return values_.activities; }

const IRemoteSettings::Roles& RemoteSettings::GetRoles() const { return values_.roles; }

std::wstring RemoteSettings::GetDefaultActivityId() const { return TextOf(Text::DefaultActivityId); }

std::wstring RemoteSettings::GetDefaultRoleId() const { return TextOf(Text::DefaultRoleId); }

const IRemoteSettings::Fields& RemoteSettings::GetFields() const { return values_.fields; }

// The id is tried as given first and without its prefix only after that, so a field the document
// itself names with the prefix wins. For example, "brisol:mobile" is looked up whole, then as
// "mobile".
bool RemoteSettings::FindField(const std::wstring& id, Field& out) const {
  auto it = values_.fields.find(id);
  if (it == values_.fields.end() && id.starts_with(kFieldPrefix)) {
    it = values_.fields.find(id.substr(std::char_traits<wchar_t>::length(kFieldPrefix)));
  }
  if (it == values_.fields.end()) {
    // Listeners get the id as the caller gave it, prefix included, and out stays untouched.
    settingNotFound_(L"brisolfield", id);
    return false;
  }
  // The caller's spelling goes into out, not the key that matched: a hit on "mobile" for
  // "brisol:mobile" still reports "brisol:mobile".
  out.id = id;
  out.label = it->second;
  return true;
}

std::wstring RemoteSettings::GetCountry() const { return TextOf(Text::Country); }

std::wstring RemoteSettings::GetLanguage() const { return TextOf(Text::Language); }

std::wstring RemoteSettings::GetVariant() const { return TextOf(Text::Variant); }

bool RemoteSettings::GetExchangeUserId(std::wstring& out) const { return PresentText(Text::ExchangeUserId, out); }

bool RemoteSettings::GetExchangeUrl(std::wstring& out) const { return PresentText(Text::ExchangeUrl, out); }

int RemoteSettings::GetExchangePeriod(int fallback) const { return IntegerOf(Integer::ExchangePeriod, fallback); }

bool RemoteSettings::GetPasswordExpireDate(std::wstring& out) const {
  return PresentText(Text::PasswordExpireDate, out);
}

bool RemoteSettings::GetPasswordExpireWarningDate(std::wstring& out) const {
  return PresentText(Text::PasswordExpireWarningDate, out);
}

// Turns the stored expiry text into a time for the two password checks below. A missing, empty or
// unreadable date all give false, which both checks take as a password that does not expire.
bool RemoteSettings::GetPasswordExpireInPTime(boost::posix_time::ptime& out) const {
  std::wstring text;
  if (!GetPasswordExpireDate(text)) {
    BLOG_TRACE(brisol::log_channel::engine) << L"No Password Expire Date, hence password will never expire";
    return false;
  }
  if (text.empty()) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Password Expire Date is empty";
    return false;
  }
  if (!ParseIsoDateTime(text, out)) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Not able to convert the received password expire date to string.";
    return false;
  }
  return true;
}

// With an expiry of 12:00:00, a call at 12:00:00 gives a difference of 0 and returns false; a call
// at 12:00:01 gives -1000 ms and returns true.
bool RemoteSettings::IsPasswordDateExpired() const {
  boost::posix_time::ptime expiry;
  if (!GetPasswordExpireInPTime(expiry)) {
    return false;
  }
  // At the expiry second itself the password still holds.
  if ((expiry - Now()).total_milliseconds() >= 0) {
    return false;
  }
  BLOG_TRACE(brisol::log_channel::engine) << L"Password has expired";
  return true;
}

// The expiry has to be known first, because the default warning time is derived from it. A
// document with a warning date but no usable expiry date therefore shows no warning.
bool RemoteSettings::IsPasswordWarningToBeShown(std::wstring& out) const {
  boost::posix_time::ptime expiry;
  if (!GetPasswordExpireInPTime(expiry)) {
    BLOG_TRACE(brisol::log_channel::engine) << L"GetPasswordExpirePTime failed in gettng password expire date";
    return false;
  }
  boost::posix_time::ptime warning;
  std::wstring warningText;
  // The order matters: the text is parsed only once it is known to be present and not empty. All
  // three failures lead to the same default.
  if (!GetPasswordExpireWarningDate(warningText) || warningText.empty() || !ParseIsoDateTime(warningText, warning)) {
    BLOG_TRACE(brisol::log_channel::engine)
        << L"As password warning date is empty, creating a date, two weeks before the actual password expiring date.";
    // An expiry at noon on the 20th gives a warning from noon on the 6th.
    warning = expiry - boost::gregorian::days(14);
  }
  // There is no upper limit, so the answer stays true after the expiry too; IsPasswordDateExpired
  // tells the two states apart.
  if (Now() < warning) {
    return false;
  }
  // The result needs no check, since the expiry was already read and parsed above. The caller gets
  // the server's own text, not a reformatted time.
  GetPasswordExpireDate(out);
  BLOG_TRACE(brisol::log_channel::engine) << L"Password will expire on : " << out;
  return true;
}

int RemoteSettings::GetExchangeBusyThreshold() const {
  return IntegerOf(Integer::ExchangeBusyThreshold, kDefaultExchangeBusyThreshold);
}

IRemoteSettings::AnswerPlaces RemoteSettings::GetAnswerPlaces() const { return values_.answerPlaces; }

// The places are ordered by label, so with two places of one type the label that sorts first wins:
// "Car" before "Work". An unknown type comes back as its own label and raises no signal.
std::wstring RemoteSettings::GetAnswerPlaceLabel(const std::wstring& type) const {
  for (const AnswerPlace& place : values_.answerPlaces) {
    if (place.type == type) {
      return place.label;
    }
  }
  return type;
}

IRemoteSettings::EmergencyWarning RemoteSettings::GetEmergencyWarning() const { return values_.emergencyWarning; }

std::wstring RemoteSettings::GetProxy() const { return TextOf(Text::Proxy); }

std::wstring RemoteSettings::GetRealm() const { return TextOf(Text::Realm); }

// As with the user id, a domain that is present but empty is returned empty instead of the
// fallback.
std::wstring RemoteSettings::GetDomain(const std::wstring& fallback) const {
  return values_[Text::Domain].value_or(fallback);
}

int RemoteSettings::GetSendTos(int fallback) const { return IntegerOf(Integer::SendTos, fallback); }

int RemoteSettings::GetSessionExpires(int fallback) const { return IntegerOf(Integer::SessionExpires, fallback); }

int RemoteSettings::GetRtpStartPort(int fallback) const { return IntegerOf(Integer::RtpStartPort, fallback); }

int RemoteSettings::GetRtpStopPort(int fallback) const { return IntegerOf(Integer::RtpStopPort, fallback); }

int RemoteSettings::GetSubscriptionExpires(int fallback) const {
  return IntegerOf(Integer::SubscriptionExpires, fallback);
}

int RemoteSettings::GetRegistrationExpires(int fallback) const {
  return IntegerOf(Integer::RegistrationExpires, fallback);
}

int RemoteSettings::GetPublishExpires(int fallback) const { return IntegerOf(Integer::PublishExpires, fallback); }

int RemoteSettings::GetCallLogRefresh(int fallback) const { return IntegerOf(Integer::CallLogRefresh, fallback); }

bool RemoteSettings::GetPublishIdle(bool fallback) const { return FlagOf(Flag::PublishIdle, fallback); }

int RemoteSettings::GetPublishIdleThreshold(int fallback) const {
  return IntegerOf(Integer::PublishIdleThreshold, fallback);
}

bool RemoteSettings::GetAcdView(bool fallback) const { return FlagOf(Flag::AcdView, fallback); }

bool RemoteSettings::GetAttendantView(bool fallback) const { return FlagOf(Flag::AttendantView, fallback); }

bool RemoteSettings::GetHeaderAnswerMode(bool fallback) const { return FlagOf(Flag::HeaderAnswerMode, fallback); }

// Returned as a copy, which stays valid after this object is gone, unlike the references from
// GetActivities, GetRoles and GetFields.
IRemoteSettings::Codecs RemoteSettings::GetCodecs() const { return values_.codecs; }

std::wstring RemoteSettings::GetContactListUri() const { return TextOf(Text::ContactListUri); }
std::wstring RemoteSettings::GetCallListUri() const { return TextOf(Text::CallListUri); }
std::wstring RemoteSettings::GetRecordingUri() const { return TextOf(Text::RecordingUri); }
std::wstring RemoteSettings::GetConferenceFactoryUri() const { return TextOf(Text::ConferenceFactoryUri); }
std::wstring RemoteSettings::GetMusicOnHoldUri() const { return TextOf(Text::MusicOnHoldUri); }
std::wstring RemoteSettings::GetParkUri() const { return TextOf(Text::ParkUri); }
std::wstring RemoteSettings::GetConferenceSetupUri() const { return TextOf(Text::ConferenceSetupUri); }
std::wstring RemoteSettings::GetAcdLoginUrl() const { return TextOf(Text::AcdLoginUrl); }
std::wstring RemoteSettings::GetAttendantLoginUrl() const { return TextOf(Text::AttendantLoginUrl); }
std::wstring RemoteSettings::GetNightmodeUrl() const { return TextOf(Text::NightmodeUrl); }
std::wstring RemoteSettings::GetEditContactsUrl() const { return TextOf(Text::EditContactsUrl); }
std::wstring RemoteSettings::GetSelfProvisioningUrl() const { return TextOf(Text::SelfProvisioningUrl); }
std::wstring RemoteSettings::GetUserProfileUrl() const { return TextOf(Text::UserProfileUrl); }
std::wstring RemoteSettings::GetOneTimeSelfProvisioningUrl() const { return TextOf(Text::OneTimeSelfProvisioningUrl); }
std::wstring RemoteSettings::GetOneTimeUserProfileUrl() const { return TextOf(Text::OneTimeUserProfileUrl); }
std::wstring RemoteSettings::GetUnifiedMessagingUrl() const { return TextOf(Text::UnifiedMessagingUrl); }
// GetServerBaseUrl derives the server's base address from this value, so a change here affects
// that too.
std::wstring RemoteSettings::GetSetPresenceUrl() const { return TextOf(Text::SetPresenceUrl); }
std::wstring RemoteSettings::GetHistoryUrl() const { return TextOf(Text::HistoryUrl); }
std::wstring RemoteSettings::GetBookConferenceUrl() const { return TextOf(Text::BookConferenceUrl); }
std::wstring RemoteSettings::GetStartRudoveUrl() const { return TextOf(Text::StartRudoveUrl); }
std::wstring RemoteSettings::GetCallRoutingUrl() const { return TextOf(Text::CallRoutingUrl); }
std::wstring RemoteSettings::GetClickToCallUrl() const { return TextOf(Text::ClickToCallUrl); }
std::wstring RemoteSettings::GetSendSmsUrl() const { return TextOf(Text::SendSmsUrl); }
std::wstring RemoteSettings::GetTicketApiUrl() const { return TextOf(Text::TicketApiUrl); }
std::wstring RemoteSettings::GetCommHistoryUrl() const { return TextOf(Text::CommHistoryUrl); }
std::wstring RemoteSettings::GetPhoneLabelsApiUrl() const { return TextOf(Text::PhoneLabelsApiUrl); }
std::wstring RemoteSettings::GetPersonalContactApiUrl() const { return TextOf(Text::PersonalContactApiUrl); }
std::wstring RemoteSettings::GetFavoriteApiUrl() const { return TextOf(Text::FavoriteApiUrl); }
std::wstring RemoteSettings::GetPresenceApiUrl() const { return TextOf(Text::PresenceApiUrl); }
std::wstring RemoteSettings::GetTimeZoneApiUrl() const { return TextOf(Text::TimeZoneApiUrl); }

// The default applies only when the document gives no limit at all.
int RemoteSettings::GetSmsCharacterLimit() const {
  return IntegerOf(Integer::SmsCharacterLimit, kDefaultSmsCharacterLimit);
}

std::wstring RemoteSettings::GetRudoveUrl() const { return TextOf(Text::RudoveUrl); }
std::wstring RemoteSettings::GetLegalUrl() const { return TextOf(Text::LegalUrl); }
std::wstring RemoteSettings::GetCallRecordingsWebPageUrl() const { return TextOf(Text::CallRecordingsWebPageUrl); }
std::wstring RemoteSettings::GetPrivacyUrl() const { return TextOf(Text::PrivacyUrl); }
std::wstring RemoteSettings::GetRazeverIdiravuriUrl() const { return TextOf(Text::RazeverIdiravuriUrl); }
std::wstring RemoteSettings::GetResellerWebPageUrl() const { return TextOf(Text::ResellerWebPageUrl); }
std::wstring RemoteSettings::GetUpgradeDownloadUrl() const { return TextOf(Text::UpgradeDownloadUrl); }

int RemoteSettings::GetConfigurationExpires(int fallback) const {
  return IntegerOf(Integer::ConfigurationExpires, fallback);
}

std::wstring RemoteSettings::GetRecommendedVersion() const { return TextOf(Text::RecommendedVersion); }
std::wstring RemoteSettings::GetRequiredVersion() const { return TextOf(Text::RequiredVersion); }
std::wstring RemoteSettings::GetTlsSupport() const { return TextOf(Text::TlsSupport); }
std::wstring RemoteSettings::GetSrtpSupport() const { return TextOf(Text::SrtpSupport); }
std::wstring RemoteSettings::GetDeviceId() const { return TextOf(Text::DeviceId); }
std::wstring RemoteSettings::GetBrandName() const { return TextOf(Text::BrandName); }
std::wstring RemoteSettings::GetSystemHttpUrl() const { return TextOf(Text::SystemHttpUrl); }
std::wstring RemoteSettings::GetResellerExternalHttpUrl() const { return TextOf(Text::ResellerExternalHttpUrl); }

IRemoteSettings::Widgets RemoteSettings::GetWidgets() const { return values_.widgets; }

IRemoteSettings::Lines RemoteSettings::GetOutboundLines() const { return values_.outboundLines; }

// A feature that is listed but switched off and one that is not listed read the same, and neither
// raises settingNotFound_.
bool RemoteSettings::IsFeatureEnabled(const std::wstring& name) const {
  const auto it = values_.features.find(name);
  return it != values_.features.end() && it->second.enabled;
}

// The URL is a condition of its own: with either feature on but no URL the answer is false, and
// with a URL one of the two features is enough.
bool RemoteSettings::IsRudoveCollaborationEnabled() const {
  return !GetRudoveUrl().empty() &&
         (IsFeatureEnabled(feature::kCollaboration) || IsFeatureEnabled(feature::kRudoveCollaboration));
}

bool RemoteSettings::IsB2buaModeEnabled() const { return IsFeatureEnabled(feature::kB2buaMode); }

// Independent of the kCti switch: a document that enables only "cti" still gives false here.
bool RemoteSettings::IsCtiv5Enabled() const { return IsFeatureEnabled(feature::kCtiv5); }

// An empty id returns before the search, so it raises no signal and causes no fetch of fresher
// settings. On each false return out keeps its old content.
bool RemoteSettings::FindActivity(const std::wstring& id, Activity& out) const {
  if (id.empty()) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Activity id is empty. Wont search for that";
    return false;
  }
  for (const Activity& activity : values_.activities) {
    if (activity.id == id) {
      // The first activity with the id wins if the list holds duplicates.
      out = activity;
      return true;
    }
  }
  BLOG_WARNING(brisol::log_channel::engine) << L"Did not find activity with ID " << id;
  settingNotFound_(L"activity", id);
  return false;
}

// The id is written to text before the search, so the caller has something to show even when the
// result is false. An empty id is searched like any other here, so a miss on it raises the signal,
// unlike in FindActivity.
bool RemoteSettings::FindRoleText(const std::wstring& id, std::wstring& text) const {
  text = id;
  for (const Role& role : values_.roles) {
    if (role.id == id) {
      text = role.text;
      return true;
    }
  }
  settingNotFound_(L"role", id);
  return false;
}

// Not part of IRemoteSettings, so it can be asked only through the concrete class.
std::wstring RemoteSettings::GetReconfigServerAddress() const { return TextOf(Text::ReconfigServerAddress); }

// A slot receives the kind of setting, which is "brisolfield", "activity" or "role", and then the
// id that was not found. It runs out of const lookups, so a plain read can trigger it.
RemoteSettings::SettingNotFoundSignal::Connection RemoteSettings::ConnectSettingNotFound(
    const SettingNotFoundSignal::Slot& slot) {
  return settingNotFound_.Connect(slot);
}

}  // namespace mdl
