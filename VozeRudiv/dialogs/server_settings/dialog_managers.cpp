#include "dialogs/server_settings/dialog_managers.h"

#include "dialogs/call_diversion/call_diversion_dialog.h"
#include "dialogs/caller_id/caller_id_dialog.h"
#include "ui/base/translate.h"
#include "ui/server_forms/server_dialog_owner.h"

namespace gui {

namespace {

class CallDiversionDialogManager : public ICallDiversionDialogManager {
 public:
  CallDiversionDialogManager(mdl::ISettingsManager* settings, std::function<ServerDialogServices()> services)
      : services_(std::move(services)), owner_(settings) {}

  void ShowDialog() override {
    if (!owner_.Get()) {
      const ServerDialogServices services = services_();
      // Signed out: there is no table to show.
      if (!services.diversionMappings || !services.settings) return;
      owner_.Adopt(new CallDiversionDialog(Tr("Activity diversions"), services));
    }
    owner_.Get()->Show(true);
    owner_.Get()->Raise();
  }
  void CloseDialog() override { owner_.Close(); }

 private:
  std::function<ServerDialogServices()> services_;
  ServerDialogOwner<CallDiversionDialog> owner_;
};

class CallerIdDialogManager : public ICallerIdDialogManager {
 public:
  CallerIdDialogManager(mdl::ISettingsManager* settings, std::function<ServerDialogServices()> services)
      : services_(std::move(services)), owner_(settings) {}

  void ShowDialog() override {
    // The old one goes first: a failure to build the new one leaves none.
    owner_.Close();
    const ServerDialogServices services = services_();
    if (!services.callRouting || !services.settings) return;
    owner_.Adopt(new CallerIdDialog(nullptr, Tr("Caller Id"), services));
    owner_.Get()->Show(true);
    owner_.Get()->Raise();
  }
  void CloseDialog() override { owner_.Close(); }

 private:
  std::function<ServerDialogServices()> services_;
  ServerDialogOwner<CallerIdDialog> owner_;
};

}  // namespace

std::unique_ptr<ICallDiversionDialogManager> CreateCallDiversionDialogManager(
    mdl::ISettingsManager* settings, std::function<ServerDialogServices()> services) {
  return std::make_unique<CallDiversionDialogManager>(settings, std::move(services));
}

std::unique_ptr<ICallerIdDialogManager> CreateCallerIdDialogManager(mdl::ISettingsManager* settings,
                                                                    std::function<ServerDialogServices()> services) {
  return std::make_unique<CallerIdDialogManager>(settings, std::move(services));
}

}  // namespace gui
