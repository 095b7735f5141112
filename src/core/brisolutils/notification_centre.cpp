#include "brisolutils/notification_centre.h"

#include "brisolutils/notification_base.h"

namespace mdl {

boost::shared_ptr<INotificationCentre> NotificationCentre::Instance() {
  // There is one centre per process, hence the private constructor.
  static const boost::shared_ptr<INotificationCentre> instance(new NotificationCentre());
  return instance;
}

NotificationCentre::NotificationCentre() = default;

NotificationCentre::~NotificationCentre() = default;

boost::signals2::connection NotificationCentre::Connect(const Slot& slot) {
  return signal_.connect(slot, boost::signals2::at_back);
}

void NotificationCentre::Post(const boost::shared_ptr<NotificationBase>& notification) {
  // The caller's pointer may be one a listener resets (a member of the poster,
  // say); the listeners after it must still get the notification.
  const boost::shared_ptr<NotificationBase> held(notification);
  signal_(held);
}

}  // namespace mdl
