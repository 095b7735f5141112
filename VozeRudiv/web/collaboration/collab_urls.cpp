#include "web/collaboration/collab_urls.h"

#include <sstream>

#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "web/collaboration/collab_services.h"

namespace gui {

namespace {

// Shown when the credentials name no address of their own.
const wchar_t kDefaultApiUrl[] = L"https://api.rudove.invalid/v1";
const wchar_t kDefaultJsUrl[] = L"https://www.rudove.invalid/api/sdk/rudove-sdk.js";
const wchar_t kDefaultAppUrl[] = L"https://www.rudove.invalid/app";

std::wstring Enc(const std::wstring& value) { return brisol::UrlEscape(value, true); }

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::wstring TrimInstance(const std::wstring& text) {
  const std::wstring strip = L"<> ";
  const std::size_t first = text.find_first_not_of(strip);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

std::wstring WithoutQuery(const std::wstring& url) { return url.substr(0, url.find(L'?')); }

CollabUrls::CollabUrls(const CollabServices& services, Flavour flavour) : services_(services), flavour_(flavour) {}

std::wstring CollabUrls::GetBaseUrl() const {
  const std::wstring override = services_.overrideBaseUrl ? services_.overrideBaseUrl() : std::wstring();
  if (!override.empty()) return override;
  const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  std::wstring url = remote ? remote->GetRudoveUrl() : std::wstring();
  if (url.empty() || !(StartsWith(url, L"http://") || StartsWith(url, L"https://"))) return std::wstring();
  if (url.back() == L'/') url.pop_back();
  return url;
}

std::wstring CollabUrls::GetStreamsUrl() const {
  const std::wstring override = services_.overrideBaseUrl ? services_.overrideBaseUrl() : std::wstring();
  if (!override.empty()) return override;
  if (const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr) {
    if (!remote->GetResellerExternalHttpUrl().empty()) return remote->GetResellerExternalHttpUrl() + L"/streams";
    if (!remote->GetSystemHttpUrl().empty()) return remote->GetSystemHttpUrl() + L"/streams";
  }
  return GetBaseUrl();
}

std::wstring CollabUrls::PageUrl(const std::wstring& page, const mdl::moxtra::IMoxtra::Result& result) const {
  std::wstring url = GetBaseUrl() + L"/" + page;
  if (services_.settings) url = services_.settings->GetString(L"/collaboration/" + page, url);
  return url + (url.find(L'?') == std::wstring::npos ? L"?" : L"&") + PageQuery(result);
}

std::wstring CollabUrls::LoadingUrl(const std::wstring& message) const {
  return GetBaseUrl() + L"/loadingcollab.html?message=" + Enc(message) + TicketAndFlags();
}

std::wstring CollabUrls::PageQuery(const mdl::moxtra::IMoxtra::Result& result) const {
  const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  auto text = [remote](std::wstring (mdl::IRemoteSettings::*get)() const) {
    return remote ? (remote->*get)() : std::wstring();
  };
  const std::wstring userId = remote ? remote->GetUserId(L"") : std::wstring();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  std::wstring locale = text(&mdl::IRemoteSettings::GetLanguage);
  if (!text(&mdl::IRemoteSettings::GetCountry).empty()) locale += L"-" + text(&mdl::IRemoteSettings::GetCountry);
  const mdl::moxtra::IMoxtra::Credentials& creds = result.credentials;
  std::wostringstream out;
  out << L"access_token=" << Enc(result.token.accessToken) << L"&client_id=" << Enc(creds.clientId)
      << L"&org_id=" << Enc(creds.orgId) << L"&mode=" << Enc(creds.mode)
      << L"&host=" << Enc(remote ? remote->GetServerBaseUrl(L"") : std::wstring()) << L"&userId=" << Enc(userId)
      << L"&domain=" << Enc(domain) << L"&uniqueId=" << Enc(userId + L"@" + domain) << L"&locale=" << Enc(locale)
      << L"&rudove=" << (remote && remote->IsFeatureEnabled(L"rudoveCollaboration") ? L"1" : L"0")
      << L"&confUrl=" << Enc(text(&mdl::IRemoteSettings::GetStartRudoveUrl))
      << L"&collabApiUrl=" << Enc(creds.apiUrl.empty() ? kDefaultApiUrl : creds.apiUrl)
      << L"&collabJsUrl=" << Enc(creds.scriptUrl.empty() ? kDefaultJsUrl : creds.scriptUrl) << L"&sdkVersion=3"
      << L"&collabAppUrl=" << Enc(creds.appUrl.empty() ? kDefaultAppUrl : creds.appUrl)
      << L"&timezone=" << Enc(services_.timeZoneId ? services_.timeZoneId() : std::wstring())
      << L"&hour12=" << (services_.uses12HourClock && services_.uses12HourClock() ? L"true" : L"false");
  const std::wstring brand = text(&mdl::IRemoteSettings::GetBrandName);
  if (flavour_ == Flavour::Panel && !brand.empty()) out << L"&brandName=" << Enc(brand);
  out << DevicePart() << TicketAndFlags();
  return out.str();
}

std::wstring CollabUrls::DevicePart() const {
  const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  mdl::ISettingsManager* settings = services_.settings;
  const bool ctiv5 = remote && remote->IsCtiv5Enabled();
  if (flavour_ == Flavour::Panel && ctiv5) {
    std::wstring id = settings ? settings->GetString(L"/advanced-call-options/device-info-device-id", L"") : L"";
    if (id.empty() && services_.selectedCtiDeviceId) id = services_.selectedCtiDeviceId();
    return L"&selectedDeviceID=" + Enc(id);
  }
  const std::wstring type =
      settings ? settings->GetString(L"/advanced-call-options/answer-place-type", L"soft") : std::wstring(L"soft");
  std::wstring part = L"&selectedDevice=" + Enc(type);
  const std::wstring instance = TrimInstance(settings ? settings->GetString(L"/server/instance", L"") : L"");
  if (!instance.empty() && type == L"soft") part += L"&instanceId=" + Enc(instance);
  return part;
}

std::wstring CollabUrls::TicketAndFlags() const {
  std::wstring tail = L"&t=" + Enc(services_.callsTicket ? services_.callsTicket() : std::wstring());
  if (flavour_ == Flavour::Panel && services_.developmentEnabled) tail += L"&developmentEnabled=true";
  return tail;
}

}  // namespace gui
