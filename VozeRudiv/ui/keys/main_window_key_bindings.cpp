#include "ui/keys/main_window_key_bindings.h"

#include <boost/filesystem/path.hpp>

#include "engine/settings/isettings_manager.h"
#include "settings/settings_operations.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/default_key_bindings.h"
#include "ui/keys/menu_bar_labels.h"

namespace gui {

std::unique_ptr<AcceleratorHelper> CreateMainWindowKeyBindings(wxFrame& frame, const mdl::ISettingsManager& settings) {
  const boost::filesystem::path file =
      boost::filesystem::path(settings::GetConfigFolder(false)) / "key_bindings.dat";
  return std::make_unique<AcceleratorHelper>(
      std::make_unique<MenuBarLabels>(frame), file.wstring(),
      DefaultKeyBindings(settings.GetBool(L"/configuration/transferDiversionBypass", false)));
}

}  // namespace gui
