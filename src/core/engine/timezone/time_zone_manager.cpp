#include "engine/timezone/time_zone_manager.h"

#include <algorithm>
#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/date_time_text.h"
#include "engine/iengine.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/timezone/time_zone_requests.h"

namespace mdl {
namespace timezone {

TimeZoneManager::TimeZoneManager(IUserAccount& account, ITimerSource& timers) : account_(account), timers_(timers) {}

TimeZoneManager::~TimeZoneManager() = default;

std::vector<TimeZonePtr> TimeZoneManager::GetTimeZones() const {
  BLOG_INFO(brisol::log_channel::engine) << L"TimeZoneManager::GetTimeZones: running_=" << (running_ ? 1 : 0);
  std::vector<TimeZonePtr> zones;
  zones.reserve(zones_.size());
  for (const auto& [tzid, zone] : zones_) zones.push_back(zone);
  return zones;
}

std::wstring TimeZoneManager::ServiceUrl() const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  if (!remote) return std::wstring();
  const std::wstring configured = remote->GetTimeZoneApiUrl();
  if (!configured.empty()) return configured;
  std::wstring address;
  if (const ISettingsManager* settings = account_.GetSettingsManager()) {
    address = settings->GetString(L"/server/address", L"");
  }
  return remote->GetServerBaseUrl(address) + L"/api/contacts/v1/info/timezones";
}

void TimeZoneManager::FetchTimeZones() {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  url_builder url(ServiceUrl());
  const std::wstring locale = remote ? remote->GetLanguage() + L"_" + remote->GetCountry() : std::wstring(L"_");
  if (locale[0] != L'_') url.add_parameter(L"locale", brisol::UrlEscape(locale, true));
  auto request = std::make_unique<TimeZonesRequest>(*queue_, url.str(), [this](RequestObject* done) { Forget(done); });
  fetchConnection_ = request->Connect(
      [this](long status, boost::shared_ptr<TimeZoneDocument> document) { OnGetTimeZonesDone(status, document); });
  pending_.push_back(std::move(request));
  pending_.back()->Start();
}

TimeZoneManager::OffsetSignal::Connection TimeZoneManager::GetOffsetWhen(const boost::posix_time::ptime& when,
                                                                         const std::wstring& tzid,
                                                                         const OffsetSignal::Slot& slot) {
  url_builder url(ServiceUrl());
  url.add_parameter(L"tzid", brisol::UrlEscape(tzid, true));
  url.add_parameter(L"when", brisol::UrlEscape(when.is_special() ? std::wstring() : ToIsoDateTimeString(when), true));
  if (!queue_) {
    queue_ = orvelapi::ApiRequestQueue::Create(account_.GetEngine()->GetHttpManager(),
                                               account_.GetUserTicketManager(), timers_);
  }
  auto request = std::make_unique<OffsetWhenRequest>(*queue_, url.str(), [this](RequestObject* done) { Forget(done); });
  const OffsetSignal::Connection connection = request->Connect(slot);
  pending_.push_back(std::move(request));
  pending_.back()->Start();
  return connection;
}

void TimeZoneManager::Forget(RequestObject* request) {
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [request](const std::unique_ptr<RequestObject>& each) { return each.get() == request; });
  if (found != pending_.end()) pending_.erase(found);
}

void TimeZoneManager::OnGetTimeZonesDone(long status, const boost::shared_ptr<TimeZoneDocument>& document) {
  BLOG_INFO(brisol::log_channel::engine) << L"TimeZoneManager::OnGetTimeZonesDone: running_=" << (running_ ? 1 : 0)
                                         << L", responseCode=" << status;
  if (!running_) return;
  // A failed fetch keeps the zones there were: a server that is away for a
  // while must not empty the user's choice of zones.
  if (status >= 200 && status <= 299 && document) {
    loaded_ = true;
    zones_.clear();
    for (const TimeZonePtr& zone : document->zones) zones_.emplace(zone->GetTzId(), zone);
  }
  updated_();
}

void TimeZoneManager::DoStart() {
  if (running_) return;
  running_ = true;
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  queue_ = orvelapi::ApiRequestQueue::Create(account_.GetEngine()->GetHttpManager(), tickets, timers_);
  if (tickets) {
    ticketConnection_ = tickets->ConnectTicketsFetched([this](long status, long) {
      if (status >= 200 && status <= 299) FetchTimeZones();
    });
    if (!tickets->GetTicket(TicketContact).empty()) FetchTimeZones();
  }
}

void TimeZoneManager::DoStop() {
  if (!running_) return;
  running_ = false;
  ticketConnection_.reset();
  fetchConnection_.reset();
  if (queue_) queue_->Clear();
  pending_.clear();
  loaded_ = false;
}

}  // namespace timezone
}  // namespace mdl
