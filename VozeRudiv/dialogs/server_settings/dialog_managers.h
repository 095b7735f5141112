#pragma once

#include <functional>
#include <memory>

#include "dialogs/server_settings/server_dialog_services.h"

namespace mdl {
class ISettingsManager;
}

namespace gui {

// Opens the activity-diversion dialog, one at a time.
class ICallDiversionDialogManager {
 public:
  virtual ~ICallDiversionDialogManager() = default;
  // Shows and raises the open dialog as it is, or makes one.
  virtual void ShowDialog() = 0;
  virtual void CloseDialog() = 0;
};

// Opens the caller-id dialog, one at a time.
class ICallerIdDialogManager {
 public:
  virtual ~ICallerIdDialogManager() = default;
  // Always a new dialog, which fetches the lines afresh.
  virtual void ShowDialog() = 0;
  virtual void CloseDialog() = 0;
};

// The services are asked for at each opening: the account's parts of that
// moment. `settings` is watched for a change of server or user.
std::unique_ptr<ICallDiversionDialogManager> CreateCallDiversionDialogManager(
    mdl::ISettingsManager* settings, std::function<ServerDialogServices()> services);
std::unique_ptr<ICallerIdDialogManager> CreateCallerIdDialogManager(mdl::ISettingsManager* settings,
                                                                    std::function<ServerDialogServices()> services);

}  // namespace gui
