#pragma once

#include <boost/noncopyable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "platform/ipower_monitor.h"

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

// What a source of the system's power events tells its monitor, on the GUI
// thread. For the events the system can be made to wait for, the sink calls
// `ready` once, when the program may let it go on (to sleep, say): inside the
// call or later, but within IPowerMonitor::kReadyTimeoutMs.
class IPowerEventSink {
 public:
  typedef std::function<void()> Ready;

  virtual ~IPowerEventSink() = default;

  virtual void OnSuspending(Ready ready) = 0;
  virtual void OnResumed() = 0;
  virtual void OnSessionEnding(Ready ready) = 0;
};

class IPowerEventSource {
 public:
  virtual ~IPowerEventSource() = default;
};

// Turns the system's power events into the engine's suspend, resume and
// query-end-session signals. A resume is signalled only after a suspend, so
// one sleep gives at most one resume. The system is let go on once the
// subscribers of suspend or query end session have returned and dropped the
// delays they took (DelayUntilReady), or kReadyTimeoutMs after the event.
class PowerMonitor : public IPowerMonitor, public IPowerEventSink, private boost::noncopyable {
 public:
  typedef std::function<std::unique_ptr<IPowerEventSource>(IPowerEventSink&)> SourceFactory;

  // Listens to systemd-logind on the system bus. Create on the GUI thread.
  static std::unique_ptr<IPowerMonitor> Create();
  // The same on the bus at the given D-Bus address, waiting for delays on the
  // given timers.
  static std::unique_ptr<IPowerMonitor> Create(const std::string& busAddress);
  static std::unique_ptr<IPowerMonitor> Create(const std::string& busAddress, mdl::ITimerSource& timers);

  PowerMonitor(const SourceFactory& makeSource, mdl::ITimerSource& timers);
  explicit PowerMonitor(const SourceFactory& makeSource);
  ~PowerMonitor() override;

  ReadyDelay DelayUntilReady() override;

  void OnSuspending(Ready ready) override;
  void OnResumed() override;
  void OnSessionEnding(Ready ready) override;

 private:
  class Announcement;

  void OnResume();
  // Fires the signal with delays to be had meanwhile, and has `ready` called
  // once they have all been dropped or the time is up.
  void Announce(void (IPowerMonitor::*fire)(), Ready ready);

  mdl::ITimerSource& timers_;
  bool isSuspended_ = false;
  // The event whose subscribers may take delays now.
  std::weak_ptr<Announcement> announcement_;
  std::unique_ptr<mdl::IOneShotTimer> readyTimeout_;
  // A subscriber may destroy the monitor while it is told.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last member: it goes first, so no event arrives at a half-destroyed monitor.
  std::unique_ptr<IPowerEventSource> source_;
};
