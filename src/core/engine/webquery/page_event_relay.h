#pragma once

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

namespace mdl {

class INotificationCentre;
class NotificationBase;

// Passes the events meant for the embedded pages ("JAVASCRIPT_EVENT"
// notifications: calls, queues, remote calls) on to the notification
// channels under their "eventType", so that the WebSocket clients of the
// local web server get them too, as its filter lets them. Events run on the
// thread that posts them.
class PageEventRelay : private boost::noncopyable {
 public:
  explicit PageEventRelay(const boost::shared_ptr<INotificationCentre>& centre);
  ~PageEventRelay();

 private:
  void OnNotification(const boost::shared_ptr<NotificationBase>& notification);

  boost::signals2::scoped_connection connection_;
};

}  // namespace mdl
