#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {

// The account's calls of this device. The manager holds every call it was
// given until the call reports it has stopped. GUI thread.
class ILocalCallManager {
 public:
  using ChannelSignal = Signal<void(ILocalCallChannel::Ptr)>;

  virtual ~ILocalCallManager() = default;

  // Keeps the call and announces it.
  virtual void AddChannel(const ILocalCallChannel::Ptr& channel) = 0;
  virtual std::vector<ILocalCallChannel::Ptr> GetChannels() const = 0;
  // The calls not on hold (ended ones do not count).
  virtual int GetNonHoldedCallsCount() const = 0;
  // The microphone level of the voice engine; throws the media library's
  // exception when it cannot be read.
  virtual int GetSpeechInputLevel() const = 0;
  // Asks every call to hang up; each goes when it has stopped.
  virtual void HangupAll() = 0;

  virtual ChannelSignal::Connection ConnectOnChannelAdded(const ChannelSignal::Slot& slot) = 0;
  // After the call stopped and was let go; the slot gets the last reference
  // the manager held.
  virtual ChannelSignal::Connection ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) = 0;
};

}  // namespace mdl
