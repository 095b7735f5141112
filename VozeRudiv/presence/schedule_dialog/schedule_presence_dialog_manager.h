#pragma once

#include <functional>
#include <memory>

#include "presence/schedule_dialog/schedule_dialog_services.h"

namespace mdl {
class ISettingsManager;
}

namespace gui {

class SchedulePresenceDialog;

// Owns the two scheduled-presence dialogs that may be open: the user's own
// and one contact's. Both close when "/server/address" or
// "/server/user-name" changes. GUI thread.
class ISchedulePresenceDialogManager {
 public:
  virtual ~ISchedulePresenceDialogManager() = default;
  // Opens the contact's dialog, or binds the open one to this contact.
  virtual void ShowForContact(const ScheduleContact& contact, const SchedulePresenceRights& rights) = 0;
  // Opens the user's own dialog, or raises the open one.
  virtual void Show() = 0;
  virtual void CloseAll() = 0;
  // For tests.
  virtual SchedulePresenceDialog* GetOwnDialog() const = 0;
  virtual SchedulePresenceDialog* GetContactDialog() const = 0;
};

// `services` is asked at each opening; a dialog opens only with a schedule
// service (signed in).
std::unique_ptr<ISchedulePresenceDialogManager> CreateSchedulePresenceDialogManager(
    mdl::ISettingsManager* settings, std::function<ScheduleDialogServices()> services);

}  // namespace gui
