#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace mdl {

// One CTI device of the user.
struct CTIDeviceInfo {
  std::wstring deviceId;
  // "VOZERUDIV", "DESKPHONE", "MOBILE", "TABLET", "DECT", "PBX",
  // "THIRD_PARTY" or another text.
  std::wstring deviceType;
  std::wstring name;
  // "TYPE_1", "TYPE_2" or another text.
  std::wstring subType;

  // The picture-name suffix of the sub type.
  std::wstring GetSubTypeIconSuffix() const {
    if (subType == L"TYPE_1") return L"_02";
    if (subType == L"TYPE_2") return L"_03";
    return L"_01";
  }
  bool operator==(const CTIDeviceInfo&) const = default;
};

// The user's CTI devices and the one chosen for call control. GUI thread.
class CTIDeviceInfoManager {
 public:
  typedef Signal<void()> UpdatedSignal;
  typedef std::vector<boost::shared_ptr<CTIDeviceInfo>> DeviceList;

  virtual ~CTIDeviceInfoManager() = default;
  // The list fetched anew.
  virtual UpdatedSignal::Connection ConnectOnDeviceInfoUpdated(const UpdatedSignal::Slot& slot) = 0;
  virtual CTIDeviceInfo GetSelectedDeviceInfo() const = 0;
  virtual void SetSelectedDeviceInfo(const CTIDeviceInfo& device) = 0;
  // In the server's order; empty before the first answer.
  virtual DeviceList GetCTIDeviceInfoList() const = 0;
  // False for an empty id or one the list does not hold.
  virtual bool GetCTIDeviceInfoByDeviceId(const std::wstring& id, CTIDeviceInfo& out) const = 0;
};

}  // namespace mdl
