#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/cti/icti_device_info_manager.h"

namespace mdl {

class IHttpRequest;
class IOneShotTimer;
class ITimerSource;
class IUserAccount;

// The list of {"deviceId", "deviceType", "deviceName", "deviceIcon"}
// objects the server sends, read as the device manager reads it: `own` is
// this client's record (a "VOZERUDIV" device with its id renames it and is
// not listed), `selected` the record of the device chosen for call control
// (a listed device with its id refreshes it), `configuredId` the device id
// of the configuration (without one every "VOZERUDIV" device is dropped).
// An entry that gives no id (no object, an id that is no text, or none) is
// logged and left out; a name, type or icon that is no text reads empty.
// Throws brisol::JsonInputException for a text that is no such list.
ICTIDeviceInfoManager::DeviceList ParseDeviceInfoListJson(const std::wstring& text, const std::wstring& configuredId,
                                                           CTIDeviceInfo& own, CTIDeviceInfo& selected);

// The user's CTI devices from the server's
// "/api/device/info/v1/shortlist/<domain>/<user>" (ticket "CALLS"). One
// fetch at a time: a new one drops the one under way. Once a fetch has
// ended, well or not, the list starts with this client's own record. Its
// failures go to the fetch-status signal, never to the caller. GUI thread;
// the list is also guarded for readers elsewhere.
class CTIDeviceInfoManager : public ICTIDeviceInfoManager {
 public:
  // The account and the timers outlive the manager; the timers release a
  // request after its completion has returned.
  explicit CTIDeviceInfoManager(IUserAccount& account);
  CTIDeviceInfoManager(IUserAccount& account, ITimerSource& timers);
  ~CTIDeviceInfoManager() override;

  void FetchDeviceInfoList() override;
  DeviceList GetCTIDeviceInfoList() const override;
  bool GetCTIDeviceInfoByDeviceId(const std::wstring& id, CTIDeviceInfo& out) const override;
  const CTIDeviceInfo& GetDeviceInfoForId(const std::wstring& id) override;
  std::wstring GetDeviceDisplayName(const std::wstring& id) const override;
  CTIDeviceInfo GetSelectedDeviceInfo() const override { return own_; }
  void SetSelectedDeviceInfo(const CTIDeviceInfo& device) override;
  bool IsOtherDevice(const std::wstring& id) const override;

  FlagSignal::Connection ConnectOnDeviceInfoFetchStatus(const FlagSignal::Slot& slot) override {
    return fetchStatus_.Connect(slot);
  }
  FlagSignal::Connection ConnectOnSelectedDeviceValidity(const FlagSignal::Slot& slot) override {
    return selectionValidity_.Connect(slot);
  }
  NotifySignal::Connection ConnectOnSelectedDeviceUnavailable(const NotifySignal::Slot& slot) override {
    return selectionUnavailable_.Connect(slot);
  }
  NotifySignal::Connection ConnectOnDeviceInfoUpdated(const NotifySignal::Slot& slot) override {
    return listUpdated_.Connect(slot);
  }

 private:
  void InitVozerudivDeviceInfo();
  void OnDeviceInfoRequestSucceeded();
  void OnDeviceInfoRequestFailed();
  void ParseDeviceInfoListJSON(const std::wstring& text);
  void CheckSelectedDevice();
  void SetCTIDeviceInfoList(DeviceList list);
  // Ends the pending request: it is released once its completion returned.
  void RetireRequest();
  std::wstring ConfiguredDeviceId() const;

  IUserAccount& account_;
  ITimerSource& timers_;
  boost::shared_ptr<IHttpRequest> request_;
  boost::shared_ptr<IHttpRequest> retired_;
  std::unique_ptr<IOneShotTimer> release_;
  mutable std::mutex listMutex_;
  DeviceList list_;
  CTIDeviceInfo own_;
  CTIDeviceInfo selected_;
  FlagSignal fetchStatus_;
  FlagSignal selectionValidity_;
  NotifySignal selectionUnavailable_;
  NotifySignal listUpdated_;
  Signal<void(long)>::Connection succeededConnection_;
  Signal<void(int, long)>::Connection failedConnection_;
};

}  // namespace mdl
