/*
 * Stands in for a call whose one working path is its end: a listener connects through
 * ConnectOnTerminated, and Terminate then runs that slot. Hold and transfer listeners get an empty
 * connection and their slots are dropped, so nothing can report such an outcome.
 */
#pragma once
// A call as other calls and managers see it, that only ends.

#include "engine/icall_control.h"

namespace doubles {

// A call that only ends; every other action is refused.
struct EndingCallDouble : mdl::ICallControl {
  void Intrude(int) override {}
  void InitOutgoing() override {}
  void AnswerClick() override {}
  // This answer does not depend on any earlier call, so code under test must cope with a refusal
  // the first time it asks.
  OperationResult Hold() override { return OperationNotPossible; }
  OperationResult CanHold() override { return OperationNotPossible; }
  OperationResult Unhold() override { return OperationNotPossible; }
  void Hangup() override {}
  bool IsHeld() const override { return false; }
  bool IsAlerting() const override { return false; }
  bool IsTerminated() const override { return false; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot&) override { return {}; }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot&) override { return {}; }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot&) override { return {}; }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot&) override { return {}; }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot&) override { return {}; }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot&) override { return {}; }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  // Raises the signal and changes nothing else, so IsTerminated still answers false inside the
  // slots and afterwards.
  void Terminate() { terminated_(*this, 0, 0); }

  TerminatedSignal terminated_;
};

}  // namespace doubles
