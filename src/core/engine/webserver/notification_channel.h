#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/weak_ptr.hpp>

namespace mdl::notifchannel {

// A receiver of the JSON events the engine pushes to outside web clients.
class INotificationChannel {
 public:
  virtual ~INotificationChannel() = default;
  // Whether the channel wants events of this type.
  virtual bool Accepts(const std::string& eventType) = 0;
  // One event's UTF-8 JSON text, delivered as it was broadcast.
  virtual void Notify(const std::string& message) = 0;
};

class INotificationChannelManager {
 public:
  virtual ~INotificationChannelManager() = default;
  virtual void AddChannel(const boost::weak_ptr<INotificationChannel>& channel) = 0;
  virtual void RemoveChannel(const boost::weak_ptr<INotificationChannel>& channel) = 0;
  virtual void Broadcast(const std::string& eventType, const std::string& message) = 0;
};

// The process-wide registry of channels. It never keeps a channel alive: a
// channel leaves the broadcasts when its owner lets it go (or through
// RemoveChannel). Broadcast runs on the sender's thread and returns once
// every accepting channel's Notify has returned; a channel's exception
// reaches the sender. Any thread; a channel must not register another from
// inside Accepts or Notify.
class NotificationChannelManager : public INotificationChannelManager, private boost::noncopyable {
 public:
  // Made by the first call, never destroyed.
  static NotificationChannelManager* Instance();

  // A channel added twice receives each event twice.
  void AddChannel(const boost::weak_ptr<INotificationChannel>& channel) override;
  void RemoveChannel(const boost::weak_ptr<INotificationChannel>& channel) override;
  void Broadcast(const std::string& eventType, const std::string& message) override;

 private:
  std::mutex mutex_;
  std::vector<boost::weak_ptr<INotificationChannel>> channels_;
};

}  // namespace mdl::notifchannel
