#pragma once

#include <cstddef>

#include "brisolutils/signal.h"
#include "engine/eventlog/log_event.h"

namespace mdl {

// The user's call event log (incoming, outgoing and missed calls) as the
// server's call-log service gives it. GUI thread.
class IEventLogManager {
 public:
  enum UpdateKind {
    // The whole log.
    UpdateAll = 0,
    // The events after the newest one held.
    UpdateNewer = 1,
    // Tells the server the user has read the log.
    UpdateRead = 2,
    // Tells the server the user cleared the log.
    UpdateRemoved = 3,
  };
  typedef Signal<void(LogEventList)> EventsSignal;

  virtual ~IEventLogManager() = default;
  virtual EventsSignal::Connection ConnectOnEventsAdded(const EventsSignal::Slot& slot) = 0;
  virtual EventsSignal::Connection ConnectOnEventsRemoved(const EventsSignal::Slot& slot) = 0;
  virtual std::size_t GetEventCount() = 0;
  virtual LogEventList GetEvents() = 0;
  // Queues the update (an UpdateKind) behind the one under way; false when
  // the service is not running, or when it was the only one and could not
  // be sent (no call-log address).
  virtual bool Update(int kind) = 0;
};

}  // namespace mdl
