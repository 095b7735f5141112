#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

namespace mdl {

class NotificationBase;

// The process-wide bus on which components announce named events without
// knowing who listens.
class INotificationCentre {
 public:
  typedef boost::signals2::slot<void(const boost::shared_ptr<NotificationBase>&)> Slot;

  virtual ~INotificationCentre() = default;

  // The slot gets every notification posted from now on, after the slots
  // connected before it. The centre never disconnects it by itself: the caller
  // keeps the connection (a scoped one, usually) and disconnects through it.
  virtual boost::signals2::connection Connect(const Slot& slot) = 0;

  // Calls the connected slots one after another on the calling thread. An
  // exception from a slot reaches the caller and the remaining slots miss
  // this notification.
  virtual void Post(const boost::shared_ptr<NotificationBase>& notification) = 0;
};

}  // namespace mdl
