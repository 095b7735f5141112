#pragma once

#include <atomic>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/signal.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/remote_settings_values.h"

namespace mdl {

// One configuration document, read once by the constructor and never changed
// afterwards.
class RemoteSettings : public IRemoteSettings {
 public:
  // kind ("activity", "role" or "brisolfield") and the key looked up.
  typedef Signal<void(const std::wstring& kind, const std::wstring& key)> SettingNotFoundSignal;

  // Settings without a document: every value absent.
  RemoteSettings();
  // Reads the document (bytes; UTF-8 unless its declaration or a byte order
  // mark says otherwise) with SetConfiguration. Throws SettingsException when
  // it cannot be read, so that no half-read settings are ever handed out.
  explicit RemoteSettings(const std::string& document);

  std::wstring GetDisplayName() const override;
  std::wstring GetUserId(const std::wstring& fallback) const override;
  std::wstring GetUserAtDomain() const override;
  std::wstring GetServerBaseUrl(const std::wstring& fallback) const override;
  std::wstring GetUserPassword() const override;
  const Activities& GetActivities() const override;
  const Roles& GetRoles() const override;
  std::wstring GetDefaultActivityId() const override;
  std::wstring GetDefaultRoleId() const override;
  const Fields& GetFields() const override;
  bool FindField(const std::wstring& id, Field& out) const override;
  std::wstring GetCountry() const override;
  std::wstring GetLanguage() const override;
  std::wstring GetVariant() const override;
  bool GetExchangeUserId(std::wstring& out) const override;
  bool GetExchangeUrl(std::wstring& out) const override;
  int GetExchangePeriod(int fallback) const override;
  bool GetPasswordExpireDate(std::wstring& out) const override;
  bool GetPasswordExpireWarningDate(std::wstring& out) const override;
  bool IsPasswordDateExpired() const override;
  bool IsPasswordWarningToBeShown(std::wstring& out) const override;
  int GetExchangeBusyThreshold() const override;
  AnswerPlaces GetAnswerPlaces() const override;
  std::wstring GetAnswerPlaceLabel(const std::wstring& type) const override;
  EmergencyWarning GetEmergencyWarning() const override;
  std::wstring GetProxy() const override;
  std::wstring GetRealm() const override;
  std::wstring GetDomain(const std::wstring& fallback) const override;
  int GetSendTos(int fallback) const override;
  int GetSessionExpires(int fallback) const override;
  int GetRtpStartPort(int fallback) const override;
  int GetRtpStopPort(int fallback) const override;
  int GetSubscriptionExpires(int fallback) const override;
  int GetRegistrationExpires(int fallback) const override;
  int GetPublishExpires(int fallback) const override;
  int GetCallLogRefresh(int fallback) const override;
  bool GetPublishIdle(bool fallback) const override;
  int GetPublishIdleThreshold(int fallback) const override;
  bool GetAcdView(bool fallback) const override;
  bool GetAttendantView(bool fallback) const override;
  bool GetHeaderAnswerMode(bool fallback) const override;
  Codecs GetCodecs() const override;
  std::wstring GetContactListUri() const override;
  std::wstring GetCallListUri() const override;
  std::wstring GetRecordingUri() const override;
  std::wstring GetConferenceFactoryUri() const override;
  std::wstring GetMusicOnHoldUri() const override;
  std::wstring GetParkUri() const override;
  std::wstring GetConferenceSetupUri() const override;
  std::wstring GetAcdLoginUrl() const override;
  std::wstring GetAttendantLoginUrl() const override;
  std::wstring GetNightmodeUrl() const override;
  std::wstring GetEditContactsUrl() const override;
  std::wstring GetSelfProvisioningUrl() const override;
  std::wstring GetUserProfileUrl() const override;
  std::wstring GetOneTimeSelfProvisioningUrl() const override;
  std::wstring GetOneTimeUserProfileUrl() const override;
  std::wstring GetUnifiedMessagingUrl() const override;
  std::wstring GetSetPresenceUrl() const override;
  std::wstring GetHistoryUrl() const override;
  std::wstring GetBookConferenceUrl() const override;
  std::wstring GetStartRudoveUrl() const override;
  std::wstring GetCallRoutingUrl() const override;
  std::wstring GetClickToCallUrl() const override;
  std::wstring GetSendSmsUrl() const override;
  std::wstring GetTicketApiUrl() const override;
  std::wstring GetCommHistoryUrl() const override;
  std::wstring GetPhoneLabelsApiUrl() const override;
  std::wstring GetPersonalContactApiUrl() const override;
  std::wstring GetFavoriteApiUrl() const override;
  std::wstring GetPresenceApiUrl() const override;
  std::wstring GetTimeZoneApiUrl() const override;
  int GetSmsCharacterLimit() const override;
  std::wstring GetRudoveUrl() const override;
  std::wstring GetLegalUrl() const override;
  std::wstring GetCallRecordingsWebPageUrl() const override;
  std::wstring GetPrivacyUrl() const override;
  std::wstring GetRazeverIdiravuriUrl() const override;
  std::wstring GetResellerWebPageUrl() const override;
  std::wstring GetUpgradeDownloadUrl() const override;
  int GetConfigurationExpires(int fallback) const override;
  std::wstring GetRecommendedVersion() const override;
  std::wstring GetRequiredVersion() const override;
  std::wstring GetTlsSupport() const override;
  std::wstring GetSrtpSupport() const override;
  std::wstring GetDeviceId() const override;
  std::wstring GetBrandName() const override;
  std::wstring GetSystemHttpUrl() const override;
  std::wstring GetResellerExternalHttpUrl() const override;
  Widgets GetWidgets() const override;
  Lines GetOutboundLines() const override;
  bool IsFeatureEnabled(const std::wstring& name) const override;
  bool IsRudoveCollaborationEnabled() const override;
  bool IsB2buaModeEnabled() const override;
  bool IsCtiv5Enabled() const override;
  bool FindActivity(const std::wstring& id, Activity& out) const override;
  bool FindRoleText(const std::wstring& id, std::wstring& text) const override;

  // The password expiry as a UTC time; false without a readable expiry date.
  bool GetPasswordExpireInPTime(boost::posix_time::ptime& out) const;
  // Where the server wants the client to fetch its next configuration; empty
  // when the document names no such place.
  std::wstring GetReconfigServerAddress() const;

  // The slot runs inside the failing lookup, on its thread.
  SettingNotFoundSignal::Connection ConnectSettingNotFound(const SettingNotFoundSignal::Slot& slot);

 private:
  // Fills the settings from the document, or throws SettingsException and
  // leaves them as they were. Only the constructor calls it: the settings
  // never change once made, so they are read without a lock.
  void SetConfiguration(const std::string& document);

  std::wstring TextOf(RemoteSettingsValues::Text which) const;
  bool PresentText(RemoteSettingsValues::Text which, std::wstring& out) const;
  int IntegerOf(RemoteSettingsValues::Integer which, int fallback) const;
  bool FlagOf(RemoteSettingsValues::Flag which, bool fallback) const;

  RemoteSettingsValues values_;
  // Lookups are const; raising the signal is no change of the settings.
  mutable SettingNotFoundSignal settingNotFound_;
  // The set-presence URL could not be split and the log has been told: the
  // document does not change, and every REST request the program builds
  // asks again (each presence change among them).
  mutable std::atomic<bool> baseUrlUnsplitTold_{false};
};

}  // namespace mdl
