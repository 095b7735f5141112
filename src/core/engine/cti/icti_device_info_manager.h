#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/cti/cti_device_info.h"

namespace mdl {

// The user's CTI devices: the list the server gives (this client's own
// record first, once a fetch has ended), the device chosen for call control,
// and whether the device the settings name is still offered. GUI thread.
class ICTIDeviceInfoManager {
 public:
  using DeviceList = std::vector<boost::shared_ptr<CTIDeviceInfo>>;
  using FlagSignal = Signal<void(bool)>;
  using NotifySignal = Signal<void()>;
  // The older name of the list-updated signal.
  using UpdatedSignal = NotifySignal;

  virtual ~ICTIDeviceInfoManager() = default;

  // Fetches the list again; a fetch under way is dropped and never reports.
  virtual void FetchDeviceInfoList() = 0;
  // Empty before the first fetch ended.
  virtual DeviceList GetCTIDeviceInfoList() const = 0;
  // False, with `out` unchanged, for an empty id or one the list does not hold.
  virtual bool GetCTIDeviceInfoByDeviceId(const std::wstring& id, CTIDeviceInfo& out) const = 0;
  // The device of that id (then also the selected one), else this client's record.
  virtual const CTIDeviceInfo& GetDeviceInfoForId(const std::wstring& id) = 0;
  // Empty when the id names no device.
  virtual std::wstring GetDeviceDisplayName(const std::wstring& id) const = 0;
  // This client's own record: the default device of call control.
  virtual CTIDeviceInfo GetSelectedDeviceInfo() const = 0;
  virtual void SetSelectedDeviceInfo(const CTIDeviceInfo& device) = 0;
  // Whether the id names another device than this client.
  virtual bool IsOtherDevice(const std::wstring& id) const = 0;

  // true: the list was fetched and read.
  virtual FlagSignal::Connection ConnectOnDeviceInfoFetchStatus(const FlagSignal::Slot& slot) = 0;
  // false: the device the settings name is no longer offered.
  virtual FlagSignal::Connection ConnectOnSelectedDeviceValidity(const FlagSignal::Slot& slot) = 0;
  // Right after a false validity.
  virtual NotifySignal::Connection ConnectOnSelectedDeviceUnavailable(const NotifySignal::Slot& slot) = 0;
  // The list was replaced.
  virtual NotifySignal::Connection ConnectOnDeviceInfoUpdated(const NotifySignal::Slot& slot) = 0;
};

}  // namespace mdl
