#pragma once

#include <deque>
#include <memory>
#include <string>

#include "brisolutils/timer_source.h"
#include "engine/eventlog/ievent_log_manager.h"
#include "engine/service_manager.h"

namespace eventlog {
class EventLogRequest;
}

namespace mdl {

class IUserAccount;

// The account's call event log: downloads it from the configuration's
// "history-url" ("?update_type=UPDATE_TYPE_GET_AFTER|READ|REMOVED[&id=]"),
// keeps the events and reports what appeared and what went. One download
// is under way at a time; the next starts from a 0 ms timer.
//
// Decisions where the server's answers would mislead the user:
// - A partial answer adds only events not held yet; an event held under
//   the same id with other fields replaces it (reported removed, then the
//   new one added).
// - An answer that is no readable call log changes nothing.
// - An update that cannot be sent (no address) is dropped, not left in
//   front of the others.
// - Stopping cancels the download under way and the next one.
// GUI thread.
class EventLogManager : public IEventLogManager, public Network::ServiceManager {
 public:
  explicit EventLogManager(IUserAccount& account, ITimerSource& timers = GlibTimerSource());
  ~EventLogManager() override;

  EventsSignal::Connection ConnectOnEventsAdded(const EventsSignal::Slot& slot) override;
  EventsSignal::Connection ConnectOnEventsRemoved(const EventsSignal::Slot& slot) override;
  std::size_t GetEventCount() override { return events_.size(); }
  LogEventList GetEvents() override { return events_; }
  bool Update(int kind) override;

 protected:
  void DoStop() override;
  void DoForceStop() override { DoStop(); }

 private:
  bool SendUpdate();
  void OnUpdateDone();
  void HandleDownloadSuccess(long status);
  void HandleDownloadFailure(int code, long status);

  IUserAccount& account_;
  ITimerSource& timers_;
  EventsSignal added_;
  EventsSignal removed_;
  LogEventList events_;
  std::unique_ptr<eventlog::EventLogRequest> request_;
  std::deque<int> updates_;
  std::unique_ptr<IOneShotTimer> nextUpdate_;
  std::wstring lastId_;
  bool complete_ = false;
  int highestId_ = 0;
};

}  // namespace mdl
