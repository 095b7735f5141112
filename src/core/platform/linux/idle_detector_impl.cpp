#include "platform/linux/idle_detector_impl.h"

#include <algorithm>

#include "platform/linux/x11_idle_clock.h"

std::unique_ptr<IdleDetector> IdleDetector::Create(int pollIntervalMs, int idleThresholdMs) {
  return std::make_unique<IdleDetectorImpl>(pollIntervalMs, idleThresholdMs, std::make_unique<X11IdleClock>(),
                                            mdl::GlibTimerSource());
}

IdleDetectorImpl::IdleDetectorImpl(int pollIntervalMs, int idleThresholdMs, std::unique_ptr<IIdleClock> clock,
                                   mdl::ITimerSource& timers)
    : clock_(std::move(clock)),
      timers_(timers),
      pollIntervalMs_(static_cast<std::uint32_t>(std::max(pollIntervalMs, kMinPollIntervalMs))),
      idleThresholdMs_(static_cast<std::uint32_t>(std::max(idleThresholdMs, 0))) {
  LookIn(pollIntervalMs_);
}

IdleDetectorImpl::~IdleDetectorImpl() { nextLook_.reset(); }

void IdleDetectorImpl::LookIn(std::uint32_t delayMs) {
  nextLook_ = timers_.StartOneShot(delayMs, [this] { Look(); });
}

void IdleDetectorImpl::Look() {
  std::uint32_t lastInput = 0;
  const bool known = clock_->LastInputTime(lastInput);
  const std::uint32_t now = clock_->TickCount();
  // The counter wrapped since that input: the difference would mean nothing.
  if (!known || now < lastInput) {
    LookIn(pollIntervalMs_);
    return;
  }
  const std::uint32_t inputFree = now - lastInput;
  const bool idle = inputFree >= idleThresholdMs_;
  // Armed before the slots run: a slot may destroy the detector.
  LookIn(idle ? pollIntervalMs_
              : std::max(idleThresholdMs_ - inputFree, static_cast<std::uint32_t>(kMinPollIntervalMs)));
  if (idle == isIdle_) return;
  isIdle_ = idle;
  idleStateChanged_(idle);
}
