#pragma once

#include <vector>

#include "ui/keys/key_binding.h"

namespace gui {

// The main window's default shortcuts, in the order the editor lists them
// when the user has no file. The row that starts a transfer bypassing
// diversion rules is there only when the call menu has that entry (setting
// "/configuration/transferDiversionBypass").
std::vector<KeyBinding> DefaultKeyBindings(bool transferDiversionBypass);

}  // namespace gui
