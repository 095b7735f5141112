#pragma once
// The two vendors' headset libraries, as the connectors call them
// (platform/headset/), made over the program's own HID telephony layer.
// Headsets are split by USB vendor id, so that each vendor's built-in
// support can be switched off alone.

#include <functional>
#include <memory>

#include "platform/headset/jabra_library.h"
#include "platform/headset/spokes_runtime.h"
#include "platform/hid/hid_node.h"

namespace hid {

constexpr std::uint16_t kJabraVendorId = 0x0B0E;
constexpr std::uint16_t kPlantronicsVendorId = 0x047F;

// Where the libraries find their headsets: udev's hidraw nodes in the
// program, a replay bus in tests. Called at every start of a library.
using EnumeratorFactory = std::function<std::unique_ptr<IHidEnumerator>()>;
EnumeratorFactory UdevEnumerators();

std::shared_ptr<jabra::IJabraLibrary> CreateHidJabraLibrary(EnumeratorFactory enumerators = UdevEnumerators());
std::shared_ptr<plantronics::spokes::ISpokesRuntime> CreateHidSpokesRuntime(
    EnumeratorFactory enumerators = UdevEnumerators());

}  // namespace hid
