/*
 * Runs call-log updates through a queue whose front entry is the one being sent or waiting for its
 * timer. Update appends and, if the queue was empty, sends at once; SendUpdate turns the front
 * entry into a query and a request. A readable answer to any kind of update is merged into the
 * held events and reported through the signals. Success and failure both end in OnUpdateDone,
 * which schedules the next entry. The ids gathered during the merge go into later queries.
 */
#include "engine/eventlog/event_log_manager.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/eventlog/event_log_request.h"
#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

namespace {

const auto& channel = brisol::log_channel::engine;

// The id of an event as a number; nothing for one that is no decimal
// number within the signed 32-bit range.
std::optional<int> NumericId(const std::wstring& text) {
  std::string digits;
  for (const wchar_t c : text) {
    // Refused before the narrowing cast, which could otherwise turn a wide character into an ASCII
    // digit.
    if (c > 0x7f) return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // "12x" parses as 12 but leaves end short of the text, so it gives nothing; "2147483648" fails
  // with a range error.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

EventLogManager::EventLogManager(IUserAccount& account, ITimerSource& timers) : account_(account), timers_(timers) {}

EventLogManager::~EventLogManager() {
  nextUpdate_.reset();
  request_.reset();
}

EventLogManager::EventsSignal::Connection EventLogManager::ConnectOnEventsAdded(const EventsSignal::Slot& slot) {
  return added_.Connect(slot);
}

EventLogManager::EventsSignal::Connection EventLogManager::ConnectOnEventsRemoved(const EventsSignal::Slot& slot) {
  return removed_.Connect(slot);
}

bool EventLogManager::Update(int kind) {
  if (!IsRunning()) return false;
  updates_.push_back(kind);
  // With an entry already ahead, OnUpdateDone gets to this one later; true here means queued, not
  // sent.
  if (updates_.size() > 1) return true;
  return SendUpdate();
}

bool EventLogManager::SendUpdate() {
  if (updates_.empty()) return false;
  const boost::shared_ptr<IRemoteSettings> settings = account_.GetRemoteSettings();
  const std::wstring address = settings ? settings->GetHistoryUrl() : std::wstring();
  if (address.empty()) {
    BLOG_WARNING(channel) << L"EventLogManager: no call-log address; update " << updates_.front() << L" dropped";
    OnUpdateDone();
    return false;
  }
  url_builder url(address);
  const std::wstring id = brisol::UrlEscape(lastId_, true);
  switch (updates_.front()) {
    case UpdateNewer:
      url.add_parameter(L"update_type", L"UPDATE_TYPE_GET_AFTER");
      // With no id held, this is the same query as the one for the whole log.
      if (!lastId_.empty()) url.add_parameter(L"id", id);
      break;
    case UpdateRead:
      url.add_parameter(L"update_type", L"UPDATE_TYPE_READ");
      url.add_parameter(L"id", id);
      break;
    case UpdateRemoved:
      url.add_parameter(L"update_type", L"UPDATE_TYPE_REMOVED");
      url.add_parameter(L"id", id);
      break;
    default:
      url.add_parameter(L"update_type", L"UPDATE_TYPE_GET_AFTER");
  }
  request_.reset();
  request_ = std::make_unique<eventlog::EventLogRequest>(
      account_, url.str(), std::wstring(), [this](long status) { HandleDownloadSuccess(status); },
      [this](int code, long status) { HandleDownloadFailure(code, status); });
  return true;
}

void EventLogManager::OnUpdateDone() {
  // The finished update is still at the front here, so a size above 1 means another waits. The
  // timer runs after the pop below, and SendUpdate then finds the waiting one in front.
  if (updates_.size() > 1) nextUpdate_ = timers_.StartOneShot(0, [this] { SendUpdate(); });
  if (!updates_.empty()) updates_.pop_front();
}

void EventLogManager::HandleDownloadSuccess(long status) {
  BLOG_TRACE(channel) << L"responseCode: " << status;
  // A copy, because the request that holds the answer is destroyed before this method ends.
  const eventlog::LogEvents result = request_->GetLogEvents();
  if (!result.read) {
    BLOG_WARNING(channel) << L"EventLogManager: the answer is no readable call log; the log stays as it was";
    request_.reset();
    OnUpdateDone();
    return;
  }
  complete_ = result.complete;
  LogEventList removed, added;
  if (complete_) {
    for (const LogEvent& held : events_) {
      // Whole entries are compared, so an event whose isRead alone changed lands in both removed
      // and added.
      if (std::find(result.events.begin(), result.events.end(), held) == result.events.end()) removed.push_back(held);
    }
    for (const LogEvent& got : result.events) {
      if (std::find(events_.begin(), events_.end(), got) == events_.end()) added.push_back(got);
    }
    events_ = result.events;
    // Start over, so that the newest id comes from the new list alone and an empty log leaves
    // none.
    lastId_.clear();
    highestId_ = 0;
  } else {
    for (const LogEvent& got : result.events) {
      const auto same = std::find_if(events_.begin(), events_.end(), [&got](const LogEvent& held) {
        // An entry without an id has nothing to be matched by, so it counts as held when every
        // field is equal.
        return got.id.empty() ? held == got : held.id == got.id;
      });
      if (same == events_.end()) {
        events_.push_back(got);
        added.push_back(got);
      } else if (!(*same == got)) {
        removed.push_back(*same);
        *same = got;
        added.push_back(got);
      }
    }
  }
  for (const LogEvent& got : result.events) {
    const std::optional<int> number = NumericId(got.id);
    // The newest is chosen by number, not by position: ids 3, 12, 7 leave lastId_ at "12". Ids
    // that are no number or not above 0 are passed over.
    if (number && *number > highestId_) {
      highestId_ = *number;
      lastId_ = got.id;
    }
  }
  // This update is still in the queue while the slots run, so a slot that calls Update queues
  // behind it instead of replacing request_.
  if (!removed.empty()) removed_(removed);
  if (!added.empty()) added_(added);
  request_.reset();
  OnUpdateDone();
}

void EventLogManager::HandleDownloadFailure(int code, long status) {
  BLOG_WARNING(channel) << L"EventLogManager: the download failed, status " << status << L", code " << code;
  request_.reset();
  OnUpdateDone();
}

void EventLogManager::DoStop() {
  nextUpdate_.reset();
  request_.reset();
  updates_.clear();
  // The list is copied and emptied before the signal, so a slot that asks for the events already
  // finds none.
  const LogEventList removed = events_;
  events_.clear();
  lastId_.clear();
  highestId_ = 0;
  complete_ = false;
  if (!removed.empty()) removed_(removed);
}

}  // namespace mdl
