#pragma once

#include <memory>

class wxFrame;

namespace mdl {
class ISettingsManager;
}

namespace gui {

class AcceleratorHelper;

// The main window's key bindings over its menu bar: key_bindings.dat in the
// configuration folder, the default table with the transfer-bypass row when
// "/configuration/transferDiversionBypass" is on. Loaded and applied before
// it returns. The frame keeps the result (and must outlive it), replacing it
// each time it rebuilds its menus: create the new one first, then drop the
// old one.
std::unique_ptr<AcceleratorHelper> CreateMainWindowKeyBindings(wxFrame& frame, const mdl::ISettingsManager& settings);

}  // namespace gui
