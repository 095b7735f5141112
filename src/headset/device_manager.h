#pragma once

namespace headset {

// What a connection to the engine builds for a vendor's headsets: it lives
// while the connection does.
class DeviceManager {
 public:
  virtual ~DeviceManager() = default;
};

}  // namespace headset
