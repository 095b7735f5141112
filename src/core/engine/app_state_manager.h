#pragma once

#include "engine/iapp_state_manager.h"
#include "engine/icall_control.h"

namespace mdl {

// Owned by the user account; GUI thread only.
class AppStateManager : public IAppStateManager {
 public:
  bool SetTransferStarted(ICallControl* channel) override;
  void SetTransferInProgress() override;
  void SetTransferFinished() override;
  ICallControl* GetTransferChannel() override { return channel_; }

  StateSignal::Connection ConnectOnTransferStart(const StateSignal::Slot& slot) override;
  StateSignal::Connection ConnectOnTransferProgress(const StateSignal::Slot& slot) override;
  StateSignal::Connection ConnectOnTransferReserved(const StateSignal::Slot& slot) override;
  StateSignal::Connection ConnectOnTransferFinished(const StateSignal::Slot& slot) override;

 private:
  // Kept after the transfer ends, until the next one starts: a late
  // termination of the old call then reports the end once more.
  ICallControl::TerminatedSignal::Connection channelConnection_;
  StateSignal transferStart_;
  StateSignal transferProgress_;
  StateSignal transferReserved_;
  StateSignal transferFinished_;
  ICallControl* channel_ = nullptr;  // not owned
};

}  // namespace mdl
