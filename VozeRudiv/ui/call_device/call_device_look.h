#pragma once

#include <string>

#include "ui/call_device/call_control_status.h"

class wxBitmapButtonEx;

namespace mdl {
class ICTIDeviceInfoManager;
class ISettingsManager;
}  // namespace mdl

namespace gui {

// How a dial button shows the device the user calls with now: its picture
// (normal), the base name of its other looks (base + "_o.png", "_p.png",
// "_f.png") and its label ("Call Using Desktop phone").
struct CallDeviceLook {
  std::wstring normal = L"phone_small_n.png";
  std::wstring hoverBase = L"phone_small";
  std::wstring label;
  bool operator==(const CallDeviceLook&) const = default;
};
// With CTI version 5 the chosen device ("/advanced-call-options/
// device-info-device-id", its type from the device list), otherwise the
// answer place ("/advanced-call-options/answer-place-type", "soft" when
// unset). Without settings: this program.
CallDeviceLook LookOfCallDevice(const mdl::ISettingsManager* settings, bool ctiv5,
                                const mdl::ICTIDeviceInfoManager* devices);
// Gives a dial button the look's pictures; a device without pictures of
// its own shows the handset.
void ShowCallDevice(wxBitmapButtonEx& button, const CallDeviceLook& look);

// Labels and pictures by type, shared by the rows that show a device.
std::wstring GetDeviceLabelForType(CallControlStatus::CallControlStatusID type);
std::wstring GetDeviceHoverIconForType(CallControlStatus::CallControlStatusID type);
std::wstring GetDeviceShadowIconForType(CallControlStatus::CallControlStatusID type);

}  // namespace gui
