#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/call/ilocal_call_manager.h"

namespace mdl {

// The registry of the account's calls: keeps each until its stopped report.
class LocalCallManager : public ILocalCallManager {
 public:
  // `inputLevel` reads the voice engine's microphone level.
  explicit LocalCallManager(std::function<int()> inputLevel);
  ~LocalCallManager() override;

  LocalCallManager(const LocalCallManager&) = delete;
  LocalCallManager& operator=(const LocalCallManager&) = delete;

  void AddChannel(const ILocalCallChannel::Ptr& channel) override;
  std::vector<ILocalCallChannel::Ptr> GetChannels() const override;
  int GetNonHoldedCallsCount() const override;
  int GetSpeechInputLevel() const override;
  void HangupAll() override;
  ChannelSignal::Connection ConnectOnChannelAdded(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) override;

 private:
  struct Entry {
    ILocalCallChannel::Ptr channel;
    IStoppable::StoppedSignal::Connection stopped;
  };

  void OnStopped(IStoppable& stopped);

  std::function<int()> inputLevel_;
  std::vector<Entry> channels_;
  ChannelSignal added_;
  ChannelSignal removed_;
};

}  // namespace mdl
