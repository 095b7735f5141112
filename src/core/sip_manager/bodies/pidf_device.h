#pragma once

#include <optional>
#include <string>

#include "sip_manager/bodies/optional_copy.h"

namespace mdl {

// One device of a presentity (RFC 4479) and whether its user is idle.
class PidfDevice {
 public:
  explicit PidfDevice(std::wstring id) : id_(std::move(id)) {}

  const std::wstring& GetId() const { return id_; }
  bool GetDeviceId(std::wstring& out) const { return CopyIfPresent(deviceId_, out); }
  void SetDeviceId(const std::wstring& value) { deviceId_ = value; }
  bool GetIdle(bool& out) const { return CopyIfPresent(idle_, out); }
  void SetIdle(bool value) { idle_ = value; }

 private:
  std::wstring id_;
  std::optional<std::wstring> deviceId_;
  std::optional<bool> idle_;
};

}  // namespace mdl
