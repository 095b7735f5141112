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
  // Whether calls taken at that answer place can be controlled
  // (IsControllableAnswerPlace).
  virtual bool IsSupportedDeviceType(const std::wstring& answerPlace) const = 0;
  // This client's own device, as the server knows it.
  virtual std::wstring GetCurrentDeviceId() const = 0;
};

// The answer places whose calls the server's call control can act on.
inline bool IsControllableAnswerPlace(const std::wstring& answerPlace) {
  for (const wchar_t* type : {L"desktop", L"mobile", L"soft", L"mobile_voip", L"external_pbx", L"VOZERUDIV",
                              L"DESKPHONE", L"TABLET", L"MOBILE", L"DECT", L"THIRD_PARTY", L"PBX"}) {
    if (answerPlace == type) return true;
  }
  return false;
}

// The device type the CTI call-control requests name.
class ICTICallControlManager {
 public:
  virtual ~ICTICallControlManager() = default;
  virtual void SetDeviceType(const std::wstring& type) = 0;
};

}  // namespace mdl::callcontrol
