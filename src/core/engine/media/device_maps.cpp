/*
 * Looks up entries of an ordered device map, by key search for an identifier and by a scan in
 * ascending identifier order for a name.
 */
#include "engine/media/device_maps.h"

namespace mdl {

bool ContainsDevice(const DeviceMap& devices, int id) { return devices.count(id) != 0; }

int FindDeviceId(const DeviceMap& devices, const std::wstring& name) {
  for (const auto& [id, deviceName] : devices)
    if (deviceName == name) return id;
  return -1;
}

std::wstring GetDeviceName(const DeviceMap& devices, int id) {
  const auto it = devices.find(id);
  return it == devices.end() ? std::wstring() : it->second;
}

}  // namespace mdl
