/*
 * Publishes the progress of a call transfer to whoever connects to its signals. One call at a time
 * can hold the transfer: a second start is refused until the first has finished, either by an
 * explicit finish or by the end of the call itself.
 */
#include "engine/app_state_manager.h"

namespace mdl {

bool AppStateManager::SetTransferStarted(ICallControl* channel) {
  if (channel_ != nullptr) {
    return false;
  }
  channelConnection_ = channel->ConnectOnTerminated([this](ICallControl&, int, int) { SetTransferFinished(); });
  channel_ = channel;
  // Raised after the call is stored, so a slot that asks for the transfer channel gets it.
  transferStart_();
  return true;
}

void AppStateManager::SetTransferInProgress() { transferProgress_(); }

void AppStateManager::SetTransferFinished() {
  // Cleared before the signal, so a slot may start the next transfer at once.
  channel_ = nullptr;
  transferFinished_();
}

IAppStateManager::StateSignal::Connection AppStateManager::ConnectOnTransferStart(const StateSignal::Slot& slot) {
  return transferStart_.Connect(slot);
}

IAppStateManager::StateSignal::Connection AppStateManager::ConnectOnTransferProgress(const StateSignal::Slot& slot) {
  return transferProgress_.Connect(slot);
}

IAppStateManager::StateSignal::Connection AppStateManager::ConnectOnTransferReserved(const StateSignal::Slot& slot) {
  return transferReserved_.Connect(slot);
}

IAppStateManager::StateSignal::Connection AppStateManager::ConnectOnTransferFinished(const StateSignal::Slot& slot) {
  return transferFinished_.Connect(slot);
}

}  // namespace mdl
