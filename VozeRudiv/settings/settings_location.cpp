#include "platform/user_folders.h"
#include "settings/settings_manager.h"

namespace mdl {

SettingsLocation DefaultSettingsLocation() {
  return SettingsLocation{platform::ConfigFolder() / "config.dat", platform::DataFolder()};
}

}  // namespace mdl
