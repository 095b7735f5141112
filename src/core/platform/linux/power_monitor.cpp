/*
 * Passes the source's power events on to the engine's subscribers and tells the source when they
 * are done. An event the system waits for becomes one shared Announcement: Announce and the delays
 * from DelayUntilReady own it, while the timeout and the member announcement_ only watch it
 * weakly. Its end, or the timeout before that, runs the source's callback.
 */
#include "platform/linux/power_monitor.h"

#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "platform/linux/logind_power_source.h"

// One event the system waits for: the delays taken on it share it, and the last one to go (or the
// timeout, whichever comes first) tells the source that the system may go on.
class PowerMonitor::Announcement {
 public:
  explicit Announcement(Ready ready) : ready_(std::move(ready)) {}
  ~Announcement() { Finish(); }
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;

  // Runs from the timeout and again from the destructor. ready_ is emptied before the call, by
  // hand because a moved-from std::function may still hold something, so the second run finds
  // nothing to call.
  void Finish() {
    if (ready_) {
      const Ready ready = std::move(ready_);
      ready_ = nullptr;
      ready();
    }
  }

 private:
  Ready ready_;
};

std::unique_ptr<IPowerMonitor> PowerMonitor::Create() { return Create(std::string()); }

std::unique_ptr<IPowerMonitor> PowerMonitor::Create(const std::string& busAddress) {
  return Create(busAddress, mdl::GlibTimerSource());
}

std::unique_ptr<IPowerMonitor> PowerMonitor::Create(const std::string& busAddress, mdl::ITimerSource& timers) {
  return std::make_unique<PowerMonitor>(
      [busAddress](IPowerEventSink& sink) { return std::make_unique<LogindPowerSource>(sink, busAddress); },
      timers);
}

PowerMonitor::PowerMonitor(const SourceFactory& makeSource, mdl::ITimerSource& timers)
    : timers_(timers), source_(makeSource(*this)) {}

PowerMonitor::PowerMonitor(const SourceFactory& makeSource) : PowerMonitor(makeSource, mdl::GlibTimerSource()) {}

// An Announce still on the stack holds its own copy of this flag and, finding it false, leaves the
// members alone.
PowerMonitor::~PowerMonitor() {
  *alive_ = false;
  source_.reset();
}

// Once Announce has returned, the weak pointer is empty and so is the delay.
IPowerMonitor::ReadyDelay PowerMonitor::DelayUntilReady() { return announcement_.lock(); }

void PowerMonitor::Announce(void (IPowerMonitor::*fire)(), Ready ready) {
  auto announcement = std::make_shared<Announcement>(std::move(ready));
  announcement_ = announcement;
  // The timer holds a weak pointer: a strong one would keep the announcement alive and make the
  // system wait out the full time.
  readyTimeout_ = timers_.StartOneShot(kReadyTimeoutMs, [weak = std::weak_ptr<Announcement>(announcement)] {
    if (const std::shared_ptr<Announcement> late = weak.lock()) {
      BLOG_WARNING(brisol::log_channel::power)
          << L"PowerMonitor: not ready after " << kReadyTimeoutMs << L" ms; the system goes on";
      late->Finish();
    }
  });
  // Without a delay taken, the announcement goes with this scope and the system goes on at once,
  // also when a subscriber throws.
  const std::shared_ptr<bool> alive = alive_;
  (this->*fire)();
  if (*alive) {
    announcement_.reset();
  }
}

void PowerMonitor::OnSuspending(Ready ready) {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnPowerBroadcast. PBT_APMSUSPEND";
  // Set before the signal, so a resume that arrives while subscribers are still being told counts.
  isSuspended_ = true;
  Announce(&IPowerMonitor::FireOnSuspend, std::move(ready));
}

void PowerMonitor::OnResumed() {
  BLOG_TRACE(brisol::log_channel::power)
      << L"PowerMonitor::OnPowerBroadcast. PBT_APMRESUMECRITICAL or PBT_APMRESUMESUSPEND";
  OnResume();
}

void PowerMonitor::OnResume() {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnResume. isSuspended : " << isSuspended_;
  if (!isSuspended_) return;
  isSuspended_ = false;
  FireOnResume();
}

void PowerMonitor::OnSessionEnding(Ready ready) {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnQueryEndSession.";
  Announce(&IPowerMonitor::FireOnQueryEndSession, std::move(ready));
}
