#pragma once

#include <string>

#include "engine/icall_control.h"

namespace mdl {

// What every state of a call's machine says about itself: its display text
// and which actions it allows now. The channel keeps no copy of these; it
// asks its machine, which asks the innermost state.
class ILocalCallChannelActivityState {
 public:
  virtual ~ILocalCallChannelActivityState() = default;

  virtual std::wstring GetStateText() const { return L"Unknown"; }
  virtual bool IsInitialState() const { return false; }
  virtual bool AllowsAnswer() const { return false; }
  virtual bool AllowsHangup() const { return false; }
  virtual bool IsTalkingState() const { return false; }
  virtual bool IsLocalHoldState() const { return false; }
  virtual bool IsTransferState() const { return false; }
  virtual bool AllowsTransfer() const { return false; }
  virtual bool IsPrepareTransferLocalHoldState() const { return false; }
  virtual bool IsRingingState() const { return false; }
  virtual bool IsLiveState() const { return true; }
  virtual ICallControl::OperationResult HoldAnswer() const { return ICallControl::OperationPending; }
  virtual ICallControl::OperationResult UnholdAnswer() const { return ICallControl::OperationDone; }
  virtual ICallControl::OperationResult TransferToAnswer() const { return ICallControl::OperationPending; }
};

// Two more questions: whether the call alerts here, and whether we hold it.
class ILocalCallChannelState {
 public:
  virtual ~ILocalCallChannelState() = default;

  virtual bool IsIncomingAlertState() const { return false; }
  virtual bool IsHeldState() const { return false; }
};

}  // namespace mdl
