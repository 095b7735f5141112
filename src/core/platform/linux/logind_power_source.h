#pragma once

#include <memory>
#include <string>

#include "platform/linux/power_monitor.h"

// Listens to systemd-logind's PrepareForSleep and PrepareForShutdown on the
// system bus and hands them to the sink on the thread that made the source
// (the GUI thread), through its GLib main context. The removal of the login
// session the program belongs to (the user logged out of the desktop) reaches
// the sink as the session's end too.
//
// While listening it holds a delay lock on sleep and shutdown, so that the
// system waits until the sink is ready for the sleep or the shutdown; the
// lock goes when the sink says so and is taken again after the wake (or a
// shutdown that was called off). Without logind's lock the events still
// arrive, perhaps too late to sign out first.
//
// Without a bus nothing ever arrives; why is logged once. Without a login
// session (a program started outside any) only the logout goes unnoticed.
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
