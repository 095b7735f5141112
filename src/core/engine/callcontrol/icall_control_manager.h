#pragma once

#include <string>
#include <vector>

namespace mdl::callcontrol {

// Server-side call control of the user's devices. GUI thread.
class ICallControlManager {
 public:
  struct RegisteredDevice {
    std::wstring deviceId;
    // A classic answer-place type text.
    std::wstring deviceType;
    std::wstring subType;
  };

  virtual ~ICallControlManager() = default;
  // GET "<server>/api/call/remote/<domain>/<user>/list?t=<ticket>"
  virtual void QueryRemoteCalls(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                const std::wstring& ticket) = 0;
  virtual const std::vector<RegisteredDevice>& GetRegisteredDevices() const = 0;
  // Stored lower-cased; "none" at first.
  virtual void SetDeviceType(const std::wstring& type) = 0;
  virtual std::wstring GetDeviceType() const = 0;
};

// The device type the CTI call-control requests name.
class ICTICallControlManager {
 public:
  virtual ~ICTICallControlManager() = default;
  virtual void SetDeviceType(const std::wstring& type) = 0;
};

}  // namespace mdl::callcontrol
