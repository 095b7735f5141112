#pragma once

#include <cstdint>

#include "brisolutils/signal.h"

namespace mdl {

// What every kind of call (local, CTI, server-placed) offers the windows and
// managers that act on it, and what one call uses of another in a transfer
// or a hold of the other calls.
class ICallControl {
 public:
  // The answer of a guarded action (hold, resume, transfer).
  enum OperationResult : std::int32_t {
    // Accepted, and nothing further will be reported (the call is already
    // where the action would take it, or has nothing to act on).
    OperationDone = 0,
    // Accepted: the call will report the outcome through its signals.
    OperationPending = 1,
    // Not possible in the call's current state; nothing was done.
    OperationNotPossible = 2,
  };

  // The channel, the reason it ended and a detail code.
  typedef Signal<void(ICallControl&, int, int)> TerminatedSignal;
  typedef Signal<void(ICallControl&)> OutcomeSignal;

  virtual ~ICallControl() = default;

  virtual void Intrude(int mode) = 0;
  virtual void InitOutgoing() = 0;
  virtual void AnswerClick() = 0;
  virtual OperationResult Hold() = 0;
  virtual OperationResult CanHold() = 0;
  virtual OperationResult Unhold() = 0;
  virtual void Hangup() = 0;
  virtual bool IsHeld() const = 0;
  virtual bool IsAlerting() const = 0;
  virtual bool IsTerminated() const = 0;
  virtual OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& slot) = 0;
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
};

}  // namespace mdl
