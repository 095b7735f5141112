/*
 * Holds the settings read from one configuration document in plain containers, and does no parsing
 * or defaulting itself. Three enumerations name the single texts, integers and flags, and the
 * subscript operator picks the matching array from the enumerator's type, so writer and reader
 * address the same slots. Settings that can occur more than once are kept in lists, or in a map,
 * beside those arrays.
 */
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

// What a configuration document gave, as the reader fills it and
// RemoteSettings answers from it. A single value is empty until its element
// was read; a repeated element replaces it.
struct RemoteSettingsValues {
  // The enumerators run from zero without gaps and serve as array positions. Count must stay last,
  // because it sizes the array; a new name goes before it and needs no other change here.
  enum class Text {
    DisplayName,
    UserId,
    UserPassword,
    ExchangeUserId,
    ExchangeUrl,
    DefaultActivityId,
    DefaultRoleId,
    Country,
    Language,
    Variant,
    RecordingUri,
    ConferenceFactoryUri,
    ContactListUri,
    CallListUri,
    MusicOnHoldUri,
    ConferenceSetupUri,
    Proxy,
    Realm,
    Domain,
    AcdLoginUrl,
    AttendantLoginUrl,
    NightmodeUrl,
    UpgradeDownloadUrl,
    SendSmsUrl,
    HistoryUrl,
    ParkUri,
    EditContactsUrl,
    SelfProvisioningUrl,
    UserProfileUrl,
    OneTimeSelfProvisioningUrl,
    OneTimeUserProfileUrl,
    UnifiedMessagingUrl,
    SetPresenceUrl,
    BookConferenceUrl,
    StartRudoveUrl,
    CallRoutingUrl,
    ClickToCallUrl,
    TicketApiUrl,
    CommHistoryUrl,
    PersonalContactApiUrl,
    PhoneLabelsApiUrl,
    FavoriteApiUrl,
    PresenceApiUrl,
    TimeZoneApiUrl,
    RudoveUrl,
    RazeverIdiravuriUrl,
    ResellerWebPageUrl,
    LegalUrl,
    CallRecordingsWebPageUrl,
    PrivacyUrl,
    TlsSupport,
    SrtpSupport,
    ReconfigServerAddress,
    RecommendedVersion,
    RequiredVersion,
    PasswordExpireDate,
    PasswordExpireWarningDate,
    DeviceId,
    BrandName,
    SystemHttpUrl,
    ResellerExternalHttpUrl,
    Count
  };

  enum class Integer {
    ExchangePort,
    ExchangePeriod,
    ExchangeBusyThreshold,
    SendTos,
    SessionExpires,
    RtpStartPort,
    RtpStopPort,
    SubscriptionExpires,
    RegistrationExpires,
    PublishExpires,
    CallLogRefresh,
    PublishIdleThreshold,
    SmsCharacterLimit,
    ConfigurationExpires,
    Count
  };

  enum class Flag { PublishIdle, AcdView, AttendantView, HeaderAnswerMode, Count };

  // The flag and the text are independent here: a feature can carry a value while it is disabled,
  // and starts out disabled.
  struct Feature {
    std::wstring name;
    bool enabled = false;
    std::wstring value;
  };

  // Hands out the slot itself, so the reader assigns through it. An empty optional means the
  // element was not read, which stays distinct from an element read as an empty text.
  std::optional<std::wstring>& operator[](Text which) { return texts[Index(which)]; }
  const std::optional<std::wstring>& operator[](Text which) const { return texts[Index(which)]; }
  std::optional<int>& operator[](Integer which) { return integers[Index(which)]; }
  const std::optional<int>& operator[](Integer which) const { return integers[Index(which)]; }
  std::optional<bool>& operator[](Flag which) { return flags[Index(which)]; }
  const std::optional<bool>& operator[](Flag which) const { return flags[Index(which)]; }

  // Each slot starts empty. The size follows the enumeration, so a cast enumerator other than
  // Count stays inside the array.
  std::array<std::optional<std::wstring>, static_cast<std::size_t>(Text::Count)> texts;
  std::array<std::optional<int>, static_cast<std::size_t>(Integer::Count)> integers;
  std::array<std::optional<bool>, static_cast<std::size_t>(Flag::Count)> flags;

  // In document order; the plain-text lists after the elements.
  IRemoteSettings::Activities activities;
  IRemoteSettings::Roles roles;
  IRemoteSettings::Fields fields;
  // Ordered by label once the document has ended.
  IRemoteSettings::AnswerPlaces answerPlaces;
  IRemoteSettings::EmergencyWarning emergencyWarning;
  IRemoteSettings::Codecs codecs;
  IRemoteSettings::Widgets widgets;
  IRemoteSettings::Lines outboundLines;
  // By name.
  std::map<std::wstring, Feature> features;

 private:
  // Scoped enumerations do not convert to integers by themselves; this is the one place where an
  // enumerator becomes a position. Passing Count would give a position one past the end.
  template <typename E>
  static constexpr std::size_t Index(E which) {
    return static_cast<std::size_t>(which);
  }
};

}  // namespace mdl
