#pragma once
// Test doubles of the server's REST services the frame asks: call routing,
// diversion, call control, CTI devices, the queues and the feature set. Each
// counts and records the requests it was asked for.

#include <cwctype>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/callcontrol/icall_control_manager.h"
#include "engine/callrouting/icall_routing_manager.h"
#include "engine/cti/cti_device_info_manager.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/queue/iqueue_manager.h"

namespace doubles {

// "server domain user ticket" of each request, in order.
using RequestLog = std::vector<std::wstring>;

inline std::wstring Request(const std::wstring& what, const std::wstring& server, const std::wstring& domain,
                            const std::wstring& user, const std::wstring& ticket) {
  return what + L" " + server + L" " + domain + L" " + user + L" " + ticket;
}

struct CallRoutingDouble : mdl::callrouting::ICallRoutingManager {
  void QueryLineStatus(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                       const std::wstring& t) override {
    log.push_back(Request(L"linestatus", s, d, u, t));
  }
  void QueryLines(const std::wstring& s, const std::wstring& d, const std::wstring& u, const std::wstring& t) override {
    log.push_back(Request(L"lines", s, d, u, t));
  }
  StatusSignal::Connection ConnectOnSelectLineStatusChanged(const StatusSignal::Slot& slot) override {
    return selectLine.Connect(slot);
  }
  RequestLog log;
  StatusSignal selectLine;
};

struct DiversionDouble : mdl::diversion::IDiversionManager {
  void QueryDiversion(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                      const std::wstring& t) override {
    log.push_back(Request(L"diversion", s, d, u, t));
    status(mdl::diversion::RequestStatus::Sent, {});
  }
  std::wstring GetDiversionNumber() const override { return number; }
  StatusSignal::Connection ConnectOnRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return status.Connect(slot);
  }
  void Complete(int httpCode, const std::wstring& newNumber) {
    if (httpCode == 200) number = newNumber;
    status(mdl::diversion::RequestStatus::Completed, {httpCode == 200 ? 0 : 1, httpCode});
  }
  RequestLog log;
  StatusSignal status;
  std::wstring number;
};

struct CallControlDouble : mdl::callcontrol::ICallControlManager {
  void QueryRemoteCalls(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                        const std::wstring& t) override {
    log.push_back(Request(L"remotecalls", s, d, u, t));
  }
  const std::vector<RegisteredDevice>& GetRegisteredDevices() const override { return devices; }
  void SetDeviceType(const std::wstring& type) override {
    deviceType.clear();
    for (wchar_t c : type) deviceType.push_back(static_cast<wchar_t>(std::towlower(c)));
  }
  std::wstring GetDeviceType() const override { return deviceType; }
  bool IsSupportedDeviceType(const std::wstring& answerPlace) const override {
    return mdl::callcontrol::IsControllableAnswerPlace(answerPlace);
  }
  std::wstring GetCurrentDeviceId() const override { return currentDeviceId; }
  RequestLog log;
  std::vector<RegisteredDevice> devices;
  std::wstring deviceType = L"none";
  std::wstring currentDeviceId = L"this-device";
};

struct CtiCallControlDouble : mdl::callcontrol::ICTICallControlManager {
  void SetDeviceType(const std::wstring& type) override { deviceType = type; }
  std::wstring deviceType;
};

struct CtiCallManagerDouble : mdl::ICTICallManager {
  int GetCTICallsCount() const override { return count; }
  int count = 0;
};

struct CtiDeviceInfoDouble : mdl::CTIDeviceInfoManager {
  UpdatedSignal::Connection ConnectOnDeviceInfoUpdated(const UpdatedSignal::Slot& slot) override {
    return updated.Connect(slot);
  }
  mdl::CTIDeviceInfo GetSelectedDeviceInfo() const override { return selected; }
  void SetSelectedDeviceInfo(const mdl::CTIDeviceInfo& device) override { selected = device; }
  DeviceList GetCTIDeviceInfoList() const override { return list; }
  bool GetCTIDeviceInfoByDeviceId(const std::wstring& id, mdl::CTIDeviceInfo& out) const override {
    if (id.empty()) return false;
    for (const auto& d : list) {
      if (d->deviceId == id) {
        out = *d;
        return true;
      }
    }
    return false;
  }
  void Add(const mdl::CTIDeviceInfo& device) { list.push_back(boost::make_shared<mdl::CTIDeviceInfo>(device)); }
  UpdatedSignal updated;
  mdl::CTIDeviceInfo selected;
  DeviceList list;
};

struct QueueManagerDouble : mdl::IQueueManager {
  const Queues& GetQueues() const override { return queues; }
  QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  Queues queues;
  QueuesSignal changed;
};

struct FeatureManagerDouble : mdl::IFeatureManager {
  Views GetAvailableViews() const override { return views; }
  FeatureSetSignal::Connection ConnectOnFeatureSetChanged(const FeatureSetSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  void Offer(Views v) {
    views = std::move(v);
    changed();
  }
  Views views;
  FeatureSetSignal changed;
};

}  // namespace doubles
