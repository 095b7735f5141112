/*
 * Keeps at most one dialog for the user's own schedule and one for a contact's, each made on
 * demand and held by its own ServerDialogOwner. Both show paths test the owner's Get(), ask for
 * services and hand over a new dialog when it is null, then show and raise whatever Get() returns.
 * Without a presence service the request ends quietly and no window appears.
 */
#include "presence/schedule_dialog/schedule_presence_dialog_manager.h"

#include "presence/schedule_dialog/schedule_presence_dialog.h"
#include "ui/base/translate.h"
#include "ui/server_forms/server_dialog_owner.h"

namespace gui {

namespace {

class SchedulePresenceDialogManager : public ISchedulePresenceDialogManager {
 public:
  SchedulePresenceDialogManager(mdl::ISettingsManager* settings, std::function<ScheduleDialogServices()> services)
      : services_(std::move(services)), own_(settings), contact_(settings) {}

  void Show() override {
    if (!own_.Get()) {
      const ScheduleDialogServices services = services_();
      // Signed out: there is no schedule to show.
      if (!services.presences) return;
      own_.Adopt(new SchedulePresenceDialog(nullptr, Tr("Future presences"), services));
    }
    own_.Get()->Show(true);
    own_.Get()->Raise();
  }

  void ShowForContact(const ScheduleContact& contact, const SchedulePresenceRights& rights) override {
    if (contact_.Get()) {
      // An open dialog is bound to the new contact in place, so a second one is never made. It
      // gets just the contact and the rights; services are asked for when a dialog is created.
      contact_.Get()->SetContact(contact, rights);
    } else {
      const ScheduleDialogServices services = services_();
      if (!services.presences) return;
      contact_.Adopt(new SchedulePresenceDialog(nullptr, services, contact, rights));
    }
    contact_.Get()->Show(true);
    contact_.Get()->Raise();
  }

  void CloseAll() override {
    own_.Close();
    contact_.Close();
  }

  SchedulePresenceDialog* GetOwnDialog() const override { return own_.Get(); }
  SchedulePresenceDialog* GetContactDialog() const override { return contact_.Get(); }

 private:
  std::function<ScheduleDialogServices()> services_;
  ServerDialogOwner<SchedulePresenceDialog> own_;
  ServerDialogOwner<SchedulePresenceDialog> contact_;
};

}  // namespace

std::unique_ptr<ISchedulePresenceDialogManager> CreateSchedulePresenceDialogManager(
    mdl::ISettingsManager* settings, std::function<ScheduleDialogServices()> services) {
  return std::make_unique<SchedulePresenceDialogManager>(settings, std::move(services));
}

}  // namespace gui
