#pragma once

#include <string>

namespace mdl {

// The wave device ids the audio manager resolved for the current profile.
struct SoundDeviceIds {
  int input = 0;
  int output = 0;
  int ringer = 0;

  bool operator==(const SoundDeviceIds&) const = default;
};

// The product names of those devices (empty when a device is not present).
struct SoundDeviceNames {
  std::wstring input;
  std::wstring output;
  std::wstring ringer;

  bool operator==(const SoundDeviceNames&) const = default;
};

}  // namespace mdl
