#pragma once

#include <map>
#include <string>

namespace mdl {

// Audio devices by identifier.
typedef std::map<int, std::wstring> DeviceMap;

bool ContainsDevice(const DeviceMap& devices, int id);
// The lowest identifier whose name is exactly `name`; -1 when none is.
int FindDeviceId(const DeviceMap& devices, const std::wstring& name);
// The name of `id`; empty when the map has no such device.
std::wstring GetDeviceName(const DeviceMap& devices, int id);

}  // namespace mdl
