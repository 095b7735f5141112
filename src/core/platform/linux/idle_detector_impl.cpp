#include "platform/linux/idle_detector_impl.h"

#include <algorithm>
#include <boost/bind/bind.hpp>

#include "platform/linux/x11_idle_clock.h"

std::unique_ptr<IdleDetector> IdleDetector::Create(int pollIntervalMs, int idleThresholdMs) {
  return std::make_unique<IdleDetectorImpl>(pollIntervalMs, idleThresholdMs,
                                            std::make_unique<X11IdleClock>());
}

IdleDetectorImpl::IdleDetectorImpl(int pollIntervalMs, int idleThresholdMs, std::unique_ptr<IIdleClock> clock)
    : clock_(std::move(clock)),
      idleThresholdMs_(static_cast<std::uint32_t>(std::max(idleThresholdMs, 0))),
      pollTimer_(std::make_unique<mdl::AsyncExec>(boost::bind(&IdleDetectorImpl::Poll, this),
                                                  std::max(pollIntervalMs, kMinPollIntervalMs), false)) {}

IdleDetectorImpl::~IdleDetectorImpl() { pollTimer_.reset(); }

void IdleDetectorImpl::Poll() {
  std::uint32_t lastInput = 0;
  if (!clock_->LastInputTime(lastInput)) return;
  const std::uint32_t now = clock_->TickCount();
  // The counter wrapped since that input: the difference would mean nothing.
  if (now < lastInput) return;
  const bool idle = now - lastInput >= idleThresholdMs_;
  if (idle == isIdle_) return;
  isIdle_ = idle;
  idleStateChanged_(idle);
}
