#include "engine/webserver/notification_channel.h"

#include <algorithm>

#include <boost/shared_ptr.hpp>

namespace mdl::notifchannel {

NotificationChannelManager* NotificationChannelManager::Instance() {
  static NotificationChannelManager* const instance = new NotificationChannelManager;
  return instance;
}

void NotificationChannelManager::AddChannel(const boost::weak_ptr<INotificationChannel>& channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries of channels that are gone are dropped here, so that a program
  // that makes servers again and again does not grow the list for ever.
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(), [](const auto& entry) { return entry.expired(); }),
                  channels_.end());
  channels_.push_back(channel);
}

void NotificationChannelManager::RemoveChannel(const boost::weak_ptr<INotificationChannel>& channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  const boost::shared_ptr<INotificationChannel> gone = channel.lock();
  if (!gone) return;
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                 [&](const auto& entry) { return entry.lock() == gone; }),
                  channels_.end());
}

void NotificationChannelManager::Broadcast(const std::string& eventType, const std::string& message) {
  // A copy, so that no lock is held while the channels deliver.
  std::vector<boost::weak_ptr<INotificationChannel>> channels;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channels = channels_;
  }
  for (const auto& entry : channels) {
    bool accepted = false;
    if (const boost::shared_ptr<INotificationChannel> channel = entry.lock()) accepted = channel->Accepts(eventType);
    if (!accepted) continue;
    if (const boost::shared_ptr<INotificationChannel> channel = entry.lock()) channel->Notify(message);
  }
}

}  // namespace mdl::notifchannel
