#pragma once

#include "brisolutils/inotification_centre.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

namespace mdl {

class NotificationCentre : public INotificationCentre,
                           public boost::enable_shared_from_this<NotificationCentre>,
                           private boost::noncopyable {
 public:
  // Created by the first call, which the GUI thread makes before any other
  // thread uses the centre; lives until static destruction.
  static boost::shared_ptr<INotificationCentre> Instance();

  ~NotificationCentre() override;

  boost::signals2::connection Connect(const Slot& slot) override;
  void Post(const boost::shared_ptr<NotificationBase>& notification) override;

 private:
  NotificationCentre();

  boost::signals2::signal<void(const boost::shared_ptr<NotificationBase>&)> signal_;
};

}  // namespace mdl
