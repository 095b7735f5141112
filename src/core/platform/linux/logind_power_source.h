#pragma once

#include <memory>
#include <string>

#include "platform/linux/power_monitor.h"

// Listens to systemd-logind's PrepareForSleep and PrepareForShutdown on the
// system bus and hands them to the sink on the thread that made the source
// (the GUI thread), through its GLib main context.
//
// While listening it holds a delay lock on sleep and shutdown, so that the
// system waits until the sink has heard of the sleep or the shutdown; the
// lock goes as soon as the sink returns and is taken again after the wake
// (or a shutdown that was called off). Without logind's lock the events
// still arrive, perhaps too late to sign out first.
//
// Without a bus nothing ever arrives; why is logged once.
class LogindPowerSource : public IPowerEventSource {
 public:
  // An empty address means the system bus.
  LogindPowerSource(IPowerEventSink& sink, const std::string& busAddress);
  ~LogindPowerSource() override;

  LogindPowerSource(const LogindPowerSource&) = delete;
  LogindPowerSource& operator=(const LogindPowerSource&) = delete;

 private:
  struct Core;
  // Shared with the bus callbacks in flight, so that the sink may destroy
  // the source while it handles an event.
  std::shared_ptr<Core> core_;
};
