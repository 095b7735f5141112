#include "engine/call/local_call_manager.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace mdl {

LocalCallManager::LocalCallManager(std::function<int()> inputLevel) : inputLevel_(std::move(inputLevel)) {}

LocalCallManager::~LocalCallManager() {
  // The calls may outlive the manager in other hands: they must not call back.
  for (auto& entry : channels_) entry.stopped.reset();
}

void LocalCallManager::AddChannel(const ILocalCallChannel::Ptr& channel) {
  if (!channel) return;
  Entry entry{channel, channel->ConnectOnStopped([this](IStoppable& s) { OnStopped(s); })};
  channels_.push_back(std::move(entry));
  added_(channel);
}

void LocalCallManager::OnStopped(IStoppable& stopped) {
  const auto found = std::find_if(channels_.begin(), channels_.end(), [&](const Entry& e) {
    return static_cast<IStoppable*>(e.channel.get()) == &stopped;
  });
  if (found == channels_.end()) return;
  // The call raises its stopped signal from inside the slot list being run:
  // the connection goes with the entry, which is safe for signals2.
  ILocalCallChannel::Ptr channel = found->channel;
  channels_.erase(found);
  removed_(channel);
}

std::vector<ILocalCallChannel::Ptr> LocalCallManager::GetChannels() const {
  std::vector<ILocalCallChannel::Ptr> out;
  out.reserve(channels_.size());
  for (const auto& entry : channels_) out.push_back(entry.channel);
  return out;
}

int LocalCallManager::GetNonHoldedCallsCount() const {
  const int count = static_cast<int>(std::count_if(channels_.begin(), channels_.end(), [](const Entry& e) {
    return !e.channel->IsTerminated() && !e.channel->IsHeld();
  }));
  BLOG_INFO(brisol::log_channel::localcallmanager) << L"LocalCallManager::GetNonHoldedCallsCount. Ongoing call count: "
                                                   << count;
  return count;
}

int LocalCallManager::GetSpeechInputLevel() const { return inputLevel_ ? inputLevel_() : 0; }

void LocalCallManager::HangupAll() {
  // Hanging up may remove a call from the list at once.
  for (const auto& channel : GetChannels()) channel->Hangup();
}

LocalCallManager::ChannelSignal::Connection LocalCallManager::ConnectOnChannelAdded(const ChannelSignal::Slot& slot) {
  return added_.Connect(slot);
}

LocalCallManager::ChannelSignal::Connection LocalCallManager::ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) {
  return removed_.Connect(slot);
}

}  // namespace mdl
