#include "engine/cti/cti_device_info_manager.h"

#include <exception>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace {

constexpr wchar_t kOwnType[] = L"VOZERUDIV";

std::wstring Trimmed(const std::wstring& text) {
  const std::wstring cut = L"<> ";
  const std::size_t first = text.find_first_not_of(cut);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(cut) - first + 1);
}

}  // namespace

ICTIDeviceInfoManager::DeviceList ParseDeviceInfoListJson(const std::wstring& text, const std::wstring& configuredId,
                                                           CTIDeviceInfo& own, CTIDeviceInfo& selected) {
  ICTIDeviceInfoManager::DeviceList list;
  std::size_t position = 0;
  for (const auto& element : brisol::ReadJsonTree(text)) {
    ++position;
    CTIDeviceInfo device;
    for (const auto& [key, value] : element.second) {
      // An object or array gives the empty text.
      const std::wstring member = value.empty() ? value.data() : std::wstring();
      if (!value.empty() &&
          (key == L"deviceId" || key == L"deviceType" || key == L"deviceName" || key == L"deviceIcon")) {
        BLOG_WARNING(brisol::log_channel::engine)
            << L"Device list: entry " << position << L" has no text as its " << key;
      }
      if (key == L"deviceId") device.deviceId = member;
      if (key == L"deviceType") device.deviceType = member;
      if (key == L"deviceName") device.deviceName = member;
      if (key == L"deviceIcon") device.deviceIcon = member;
    }
    // Every look-up and the saved choice go by the id: an entry without
    // one (a text, a number or an array in the list, a member of an object
    // where the list should be, an id that is no text) names no device the
    // user could pick, and several of them would all answer to "".
    if (!element.first.empty() || device.deviceId.empty()) {
      BLOG_WARNING(brisol::log_channel::engine)
          << L"Device list: entry " << position << L" is no device with an id; left out";
      continue;
    }
    if (device.deviceType == kOwnType && configuredId.empty()) continue;
    if (device.deviceType == kOwnType && device.deviceId == own.deviceId) {
      own = device;
      continue;
    }
    if (!selected.deviceId.empty() && selected.deviceId == device.deviceId) selected = device;
    list.push_back(boost::make_shared<CTIDeviceInfo>(device));
  }
  return list;
}

CTIDeviceInfoManager::CTIDeviceInfoManager(IUserAccount& account) : CTIDeviceInfoManager(account, GlibTimerSource()) {}

CTIDeviceInfoManager::CTIDeviceInfoManager(IUserAccount& account, ITimerSource& timers)
    : account_(account), timers_(timers) {}

CTIDeviceInfoManager::~CTIDeviceInfoManager() {
  succeededConnection_.reset();
  failedConnection_.reset();
  release_.reset();
}

std::wstring CTIDeviceInfoManager::ConfiguredDeviceId() const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  return remote ? remote->GetDeviceId() : std::wstring();
}

void CTIDeviceInfoManager::InitVozerudivDeviceInfo() {
  std::wstring id = ConfiguredDeviceId();
  if (id.empty()) {
    const ISettingsManager* settings = account_.GetSettingsManager();
    id = settings ? Trimmed(settings->GetString(L"/server/instance", L"")) : std::wstring();
  }
  own_ = CTIDeviceInfo{id, kOwnType, L"My Vozerudiv", L"type1"};
}

void CTIDeviceInfoManager::FetchDeviceInfoList() {
  try {
    const ISettingsManager* settings = account_.GetSettingsManager();
    const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
    IUserTicketManager* tickets = account_.GetUserTicketManager();
    if (!settings) return;
    const std::wstring url = settings->GetString(L"/server/address") + L"/api/device/info/v1/shortlist/" +
                             brisol::UrlEscape(remote ? remote->GetDomain(L"") : std::wstring(), true) + L"/" +
                             brisol::UrlEscape(remote ? remote->GetUserId(L"unknown") : std::wstring(L"unknown"), true) +
                             L"?t=" + brisol::UrlEscape(tickets ? tickets->GetTicket(TicketCalls) : std::wstring(), true);
    InitVozerudivDeviceInfo();
    // The request before goes now: its answer never arrives.
    succeededConnection_.reset();
    failedConnection_.reset();
    request_ = boost::make_shared<MemHttpRequest>(account_, url, HttpRequestBase::SuccessCallback(),
                                                  HttpRequestBase::FailureCallback());
    succeededConnection_ = request_->ConnectOnSuccess([this](long) { OnDeviceInfoRequestSucceeded(); });
    failedConnection_ = request_->ConnectOnFailure([this](int, long) { OnDeviceInfoRequestFailed(); });
    request_->Get();
  } catch (const std::exception& e) {
    // No server address, or no credentials for it: told like any failed fetch.
    BLOG_ERROR(brisol::log_channel::engine)
        << L"CTIDeviceInfoManager::FetchDeviceInfoList: no request: " << brisol::Utf8ToWide(e.what());
    request_.reset();
    OnDeviceInfoRequestFailed();
  }
}

void CTIDeviceInfoManager::RetireRequest() {
  succeededConnection_.reset();
  failedConnection_.reset();
  retired_ = std::move(request_);
  release_ = timers_.StartOneShot(0, [this] { retired_.reset(); });
}

void CTIDeviceInfoManager::OnDeviceInfoRequestSucceeded() {
  const std::string answer = request_ ? request_->GetResponse() : std::string();
  RetireRequest();
  ParseDeviceInfoListJSON(brisol::Utf8ToWide(answer));
}

void CTIDeviceInfoManager::OnDeviceInfoRequestFailed() {
  fetchStatus_(false);
  if (request_) RetireRequest();
  if (own_.deviceId.empty() && own_.deviceType.empty()) InitVozerudivDeviceInfo();
  SetCTIDeviceInfoList({boost::make_shared<CTIDeviceInfo>(own_)});
  CheckSelectedDevice();
}

void CTIDeviceInfoManager::ParseDeviceInfoListJSON(const std::wstring& text) {
  DeviceList list;
  try {
    list = ParseDeviceInfoListJson(text, ConfiguredDeviceId(), own_, selected_);
    fetchStatus_(true);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"ParseDeviceInfoListJSON: Got JSON Parsing Exception: "
                                            << brisol::Utf8ToWide(e.what());
    list.clear();
    fetchStatus_(false);
  }
  list.insert(list.begin(), boost::make_shared<CTIDeviceInfo>(own_));
  SetCTIDeviceInfoList(std::move(list));
  CheckSelectedDevice();
  listUpdated_();
}

void CTIDeviceInfoManager::CheckSelectedDevice() {
  const ISettingsManager* settings = account_.GetSettingsManager();
  const std::wstring id =
      settings ? settings->GetString(L"/advanced-call-options/device-info-device-id", L"") : std::wstring();
  CTIDeviceInfo scratch;
  if (id.empty() || GetCTIDeviceInfoByDeviceId(id, scratch)) {
    selectionValidity_(true);
    return;
  }
  selectionValidity_(false);
  selectionUnavailable_();
}

void CTIDeviceInfoManager::SetCTIDeviceInfoList(DeviceList list) {
  const std::lock_guard<std::mutex> lock(listMutex_);
  list_ = std::move(list);
}

ICTIDeviceInfoManager::DeviceList CTIDeviceInfoManager::GetCTIDeviceInfoList() const {
  const std::lock_guard<std::mutex> lock(listMutex_);
  return list_;
}

bool CTIDeviceInfoManager::GetCTIDeviceInfoByDeviceId(const std::wstring& id, CTIDeviceInfo& out) const {
  if (!id.empty()) {
    const std::lock_guard<std::mutex> lock(listMutex_);
    for (const auto& device : list_) {
      if (device && device->deviceId == id) {
        out = *device;
        return true;
      }
    }
  }
  BLOG_INFO(brisol::log_channel::engine) << L"Device Id '" << id << L"' is not available.";
  return false;
}

const CTIDeviceInfo& CTIDeviceInfoManager::GetDeviceInfoForId(const std::wstring& id) {
  if (selected_.deviceId == id) return selected_;
  CTIDeviceInfo found;
  if (GetCTIDeviceInfoByDeviceId(id, found)) {
    selected_ = found;
    return selected_;
  }
  return own_;
}

std::wstring CTIDeviceInfoManager::GetDeviceDisplayName(const std::wstring& id) const {
  CTIDeviceInfo found;
  return GetCTIDeviceInfoByDeviceId(id, found) ? found.GetDisplayName() : std::wstring();
}

void CTIDeviceInfoManager::SetSelectedDeviceInfo(const CTIDeviceInfo& device) {
  if (&device == &selected_) return;
  selected_ = device;
}

bool CTIDeviceInfoManager::IsOtherDevice(const std::wstring& id) const { return id != ConfiguredDeviceId(); }

}  // namespace mdl
