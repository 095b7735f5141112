#pragma once

#include "headset/headset_integration.h"

namespace headset {

// The libraries the program's connectors drive their headsets with: the two
// vendors' libraries over the program's own HID telephony layer, finding
// hidraw nodes through udev (each vendor's headsets by their USB vendor id).
mdl::HeadsetLibraries ProgramHeadsetLibraries();

}  // namespace headset
