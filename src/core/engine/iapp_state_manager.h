#pragma once

#include "brisolutils/signal.h"

namespace mdl {

class ICallControl;

// Whether a call transfer is under way, and of which call. Only one runs at
// a time; rows all over the window show their transfer-to button while it
// lasts.
class IAppStateManager {
 public:
  typedef Signal<void()> StateSignal;

  virtual ~IAppStateManager() = default;

  // False, and nothing changes, while another transfer is under way.
  virtual bool SetTransferStarted(ICallControl* channel) = 0;
  virtual void SetTransferInProgress() = 0;
  virtual void SetTransferFinished() = 0;
  // Null when no transfer is under way.
  virtual ICallControl* GetTransferChannel() = 0;

  virtual StateSignal::Connection ConnectOnTransferStart(const StateSignal::Slot& slot) = 0;
  virtual StateSignal::Connection ConnectOnTransferProgress(const StateSignal::Slot& slot) = 0;
  // A signal that nothing raises yet; listeners may connect to it.
  virtual StateSignal::Connection ConnectOnTransferReserved(const StateSignal::Slot& slot) = 0;
  virtual StateSignal::Connection ConnectOnTransferFinished(const StateSignal::Slot& slot) = 0;
};

}  // namespace mdl
