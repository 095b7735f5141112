#pragma once

#include <string>

namespace mdl {

// One of the user's devices through which calls can be controlled, as the
// server lists it.
struct CTIDeviceInfo {
  // The server's id of the device; every look-up is by it (exact text).
  std::wstring deviceId{};
  // "VOZERUDIV", "DESKPHONE", "MOBILE", "TABLET", "DECT", "PBX",
  // "THIRD_PARTY" or another text.
  std::wstring deviceType{};
  std::wstring deviceName{};
  // "TYPE_1", "TYPE_2" or another text.
  std::wstring deviceIcon{};

  // The picture-name suffix of the icon variant.
  std::wstring GetSubTypeIconSuffix() const {
    if (deviceIcon == L"TYPE_1") return L"_02";
    if (deviceIcon == L"TYPE_2") return L"_03";
    return L"_01";
  }
  std::wstring GetDisplayName() const { return deviceName; }
  bool operator==(const CTIDeviceInfo&) const = default;
};

}  // namespace mdl
