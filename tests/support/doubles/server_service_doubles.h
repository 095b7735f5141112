/*
 * Lets a test play the server by hand. A request such as QueryCallRouting is logged and at most
 * reported as sent; its outcome waits until the test calls a Complete method or emits one of the
 * public signals. Answers lie in public fields that getters such as GetCallRoutingTargets return,
 * so a test can also set them beforehand. Where a Complete method or Offer changes such a field,
 * it does so before emitting, so a listener that reads back through the getter finds the new
 * value.
 */
#pragma once
// Test doubles of the server's REST services the frame asks: call routing,
// diversion, call control, CTI devices, the queues and the feature set. Each
// counts and records the requests it was asked for.

#include <cwctype>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/cti/icti_device_info_manager.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/queue_manager_double.h"
#include "engine/callrouting/icall_routing_manager.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/diversion/idiversion_mapping_manager.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/queue/iqueue_manager.h"

namespace doubles {

// "server domain user ticket" of each request, in order.
using RequestLog = std::vector<std::wstring>;

// Joins the five parts with single spaces: "lines", "srv", "example.org", "alice" and "T1" give
// "lines srv example.org alice T1". An empty part still gets its space, so two in a row mark a
// missing value.
inline std::wstring Request(const std::wstring& what, const std::wstring& server, const std::wstring& domain,
                            const std::wstring& user, const std::wstring& ticket) {
  return what + L" " + server + L" " + domain + L" " + user + L" " + ticket;
}

// Answers by hand: Complete* report what a server would have answered.
struct CallRoutingDouble : mdl::callrouting::ICallRoutingManager {
  StatusSignal::Connection ConnectOnQueryCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return queryStatus.Connect(slot);
  }
  TargetsSignal::Connection ConnectOnCallRoutingTargetsChanged(const TargetsSignal::Slot& slot) override {
    return targetsChanged.Connect(slot);
  }
  mdl::callrouting::RequestStatus GetQueryCallRoutingStatus() const override { return queryState; }
  void QueryCallRouting(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                        const std::wstring& t) override {
    log.push_back(Request(L"lines", s, d, u, t));
    queryState = mdl::callrouting::RequestStatus::Sent;
    queryStatus(queryState, {});
  }
  const mdl::callrouting::CallRoutingTargets& GetCallRoutingTargets() const override { return targets; }
  StatusSignal::Connection ConnectOnGetCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return getStatus.Connect(slot);
  }
  CurrentSignal::Connection ConnectOnCurrentCallRoutingChanged(const CurrentSignal::Slot& slot) override {
    return currentChanged.Connect(slot);
  }
  mdl::callrouting::RequestStatus GetGetCallRoutingStatus() const override { return getState; }
  boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> GetCurrentCallRouting() const override {
    return current;
  }
  void GetCallRouting(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                      const std::wstring& t) override {
    // Logged and nothing more: getState stays as it is and getStatus is silent, so a test that
    // wants an answer sets current and emits currentChanged or getStatus itself.
    log.push_back(Request(L"linestatus", s, d, u, t));
  }
  StatusSignal::Connection ConnectOnSetCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return selectLine.Connect(slot);
  }
  mdl::callrouting::RequestStatus GetSetCallRoutingStatus() const override { return setState; }
  void SetCallRouting(const std::wstring& s, const std::wstring& d, const std::wstring& u, const std::wstring& t,
                      boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry) override {
    // The entry's group id ends the log line, or "-" when entry is null. The field current keeps
    // its old value, even after CompleteSet.
    log.push_back(Request(L"setline", s, d, u, t) + L" " + (entry ? entry->GetGroupId() : L"-"));
    setState = mdl::callrouting::RequestStatus::Sent;
    selectLine(setState, {});
  }
  // A list answer: 200 stores the lines and tells them first, as the manager does.
  void CompleteQuery(int httpCode, const mdl::callrouting::CallRoutingTargets& lines = {}) {
    if (httpCode == 200) {
      // Worked out before targets is overwritten, because the old list counts too: only empty
      // replacing empty is silent. The same non-empty list given twice is announced twice, and an
      // empty list after a filled one is announced as well.
      const bool changed = !(lines.empty() && targets.empty());
      targets = lines;
      if (changed) targetsChanged(targets);
    }
    // Reached for failures too, which leave targets untouched: 200 reports {0, 200}, 503 reports
    // {1, 503}. During targetsChanged the query state is still the earlier one, normally Sent.
    queryState = mdl::callrouting::RequestStatus::Completed;
    queryStatus(queryState, {httpCode == 200 ? 0 : 1, httpCode});
  }
  // Unlike in CompleteQuery, the first value stays 0 whatever the code, so CompleteSet(403)
  // reports {0, 403} and only the HTTP code tells it from success.
  void CompleteSet(int httpCode) {
    setState = mdl::callrouting::RequestStatus::Completed;
    selectLine(setState, {0, httpCode});
  }
  RequestLog log;
  StatusSignal queryStatus;
  StatusSignal getStatus;
  StatusSignal selectLine;
  TargetsSignal targetsChanged;
  CurrentSignal currentChanged;
  mdl::callrouting::CallRoutingTargets targets;
  boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> current;
  mdl::callrouting::RequestStatus queryState = mdl::callrouting::RequestStatus::Idle;
  mdl::callrouting::RequestStatus getState = mdl::callrouting::RequestStatus::Idle;
  mdl::callrouting::RequestStatus setState = mdl::callrouting::RequestStatus::Idle;
};

// The table of activity diversions, answered by hand.
struct DiversionMappingsDouble : mdl::diversion::IDiversionMappingManager {
  const mdl::diversion::DiversionMappings& GetDiversionMappings() const override { return mappings; }
  StatusSignal::Connection ConnectOnQueryDiversionMappingsRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return queryStatus.Connect(slot);
  }
  void QueryDiversionMappings(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                              const std::wstring& t) override {
    log.push_back(Request(L"mappings", s, d, u, t));
    queryStatus(mdl::diversion::RequestStatus::Sent, {});
  }
  mdl::diversion::RequestStatus GetQueryDiversionMappingsRequestStatus() const override {
    return mdl::diversion::RequestStatus::Idle;
  }
  StatusSignal::Connection ConnectOnSetDiversionMappingsRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return setStatus.Connect(slot);
  }
  void SetDiversionMappings(const std::wstring& s, const std::wstring& d, const std::wstring& u, const std::wstring& t,
                            const mdl::diversion::DiversionMappings& table) override {
    log.push_back(Request(L"setmappings", s, d, u, t));
    sent.push_back(table);
    setStatus(mdl::diversion::RequestStatus::Sent, {});
  }
  mdl::diversion::RequestStatus GetSetDiversionMappingsRequestStatus() const override {
    return mdl::diversion::RequestStatus::Idle;
  }
  MappingsSignal::Connection ConnectOnDiversionMappingsChanged(const MappingsSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  // 200 takes the table and tells it first when it differs, as the manager does.
  void Complete(StatusSignal& which, int httpCode, const mdl::diversion::DiversionMappings& table) {
    if (httpCode == 200 && table != mappings) {
      mappings = table;
      changed(mappings);
    }
    // Goes out for any code, on whichever signal the caller passed: 200 with an equal table skips
    // the changed signal but still reports Completed, and 500 leaves mappings alone and reports
    // {0, 500}.
    which(mdl::diversion::RequestStatus::Completed, {0, httpCode});
  }
  void CompleteQuery(int httpCode, const mdl::diversion::DiversionMappings& table) {
    Complete(queryStatus, httpCode, httpCode == 200 ? table : mappings);
  }
  // Acts on the latest table sent: after tables A and B, CompleteSet(200) makes B current. With
  // 200, at least one SetDiversionMappings must have come first, as back() on an empty vector is
  // undefined; other codes don't touch sent.
  void CompleteSet(int httpCode) { Complete(setStatus, httpCode, httpCode == 200 ? sent.back() : mappings); }
  RequestLog log;
  std::vector<mdl::diversion::DiversionMappings> sent;
  StatusSignal queryStatus;
  StatusSignal setStatus;
  MappingsSignal changed;
  mdl::diversion::DiversionMappings mappings;
};

// Query and change report on separate signals, and Complete serves the query alone. A test
// finishes a SetDiversion by emitting setStatus itself, and number stays as it was until the test
// or a Complete(200) moves it.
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
  void SetDiversion(const std::wstring& s, const std::wstring& d, const std::wstring& u, const std::wstring& t,
                    const std::wstring& n, bool scoped) override {
    // n and scoped go into the first part of the log line: "123" with scoped true gives "set
    // diversion 123 scoped", followed by server, domain, user and ticket. An empty n leaves two
    // spaces before the next word.
    log.push_back(Request(L"set diversion " + n + (scoped ? L" scoped" : L""), s, d, u, t));
    setStatus(mdl::diversion::RequestStatus::Sent, {});
  }
  StatusSignal::Connection ConnectOnSetDiversionRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return setStatus.Connect(slot);
  }
  NumberSignal::Connection ConnectOnDiversionNumberChanged(const NumberSignal::Slot& slot) override {
    return numberChanged.Connect(slot);
  }
  void Complete(int httpCode, const std::wstring& newNumber) {
    // Stored before status goes out, but numberChanged is not emitted, so its listeners hear
    // nothing unless the test emits it. Any code but 200 keeps the old number.
    if (httpCode == 200) number = newNumber;
    status(mdl::diversion::RequestStatus::Completed, {httpCode == 200 ? 0 : 1, httpCode});
  }
  RequestLog log;
  StatusSignal status;
  StatusSignal setStatus;
  NumberSignal numberChanged;
  std::wstring number;
};

struct CallControlDouble : NullCallControl {
  void QueryDevices(const std::wstring& s, const std::wstring& d, const std::wstring& u,
                    const std::wstring& t) override {
    log.push_back(Request(L"devices", s, d, u, t));
  }
  // Stored lower-cased, as the remote call control does.
  void SetSelectedDevice(const std::wstring& type) override {
    // Rebuilt one wide character at a time, so L"DeskPhone" is kept as L"deskphone"; beyond plain
    // ASCII, what towlower gives depends on the C locale in force. An empty type leaves
    // selectedDevice empty.
    selectedDevice.clear();
    for (wchar_t c : type) selectedDevice.push_back(static_cast<wchar_t>(std::towlower(c)));
  }
  RequestLog log;
};

struct CtiCallControlDouble : NullCallControl {};

// Never produces a channel: both Create overloads and the lookup return null, and removal and
// termination do nothing. Calls exist only as far as the test fills the fields and emits the
// signals.
struct CtiCallManagerDouble : mdl::ICTICallManager {
  ChannelPtr CreateCTICallChannel(std::shared_ptr<mdl::CTICallInfo>) override { return nullptr; }
  ChannelPtr CreateCTICallChannel(const std::wstring&, mdl::Contact&, std::wstring, bool, bool) override {
    return nullptr;
  }
  boost::signals2::connection ConnectOnCTICallCreated(const ChannelSignal::slot_type& s) override {
    return created.connect(s);
  }
  boost::signals2::connection ConnectOnCTICallUpdated(const ChannelSignal::slot_type& s) override {
    return updated.connect(s);
  }
  boost::signals2::connection ConnectOnCTICallTerminated(const ChannelSignal::slot_type& s) override {
    return terminated.connect(s);
  }
  boost::signals2::connection ConnectOnCTICallsChanged(const ChangedSignal::slot_type& s) override {
    return changed.connect(s);
  }
  int GetCTICallsCount() const override { return count; }
  std::vector<ChannelPtr> GetCTICalls() override { return calls; }
  ChannelPtr GetCTICallChannel(const std::wstring&) override { return nullptr; }
  void OnCTICallRemoved(const std::wstring&) override {}
  void StopSubscription() override {}
  void TerminateAll() override {}
  boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel> GetAdHocCTIConfChannel() override { return nullptr; }
  // Independent of calls, so a test that fills one must set the other as well if the code it
  // exercises reads both.
  int count = 0;
  std::vector<ChannelPtr> calls;
  ChannelSignal created, updated, terminated;
  ChangedSignal changed;
};

struct CtiDeviceInfoDouble : mdl::ICTIDeviceInfoManager {
  // Counts and stays silent; the test emits updated or fetchStatus when an answer should arrive.
  void FetchDeviceInfoList() override { ++fetches; }
  NotifySignal::Connection ConnectOnDeviceInfoUpdated(const NotifySignal::Slot& slot) override {
    return updated.Connect(slot);
  }
  FlagSignal::Connection ConnectOnDeviceInfoFetchStatus(const FlagSignal::Slot& slot) override {
    return fetchStatus.Connect(slot);
  }
  FlagSignal::Connection ConnectOnSelectedDeviceValidity(const FlagSignal::Slot& slot) override {
    return validity.Connect(slot);
  }
  NotifySignal::Connection ConnectOnSelectedDeviceUnavailable(const NotifySignal::Slot& slot) override {
    return unavailable.Connect(slot);
  }
  mdl::CTIDeviceInfo GetSelectedDeviceInfo() const override { return selected; }
  void SetSelectedDeviceInfo(const mdl::CTIDeviceInfo& device) override { selected = device; }
  DeviceList GetCTIDeviceInfoList() const override { return list; }
  bool GetCTIDeviceInfoByDeviceId(const std::wstring& id, mdl::CTIDeviceInfo& out) const override {
    // Refused before the search, so a listed device without an id can't be matched. Further down,
    // out is written only on a match, and with duplicate ids the first in the list wins.
    if (id.empty()) return false;
    for (const auto& d : list) {
      if (d->deviceId == id) {
        out = *d;
        return true;
      }
    }
    return false;
  }
  const mdl::CTIDeviceInfo& GetDeviceInfoForId(const std::wstring& id) override {
    // A hit also becomes the selected device, while an unknown or empty id returns the previous
    // selection. The reference is to selected itself, so a later lookup or SetSelectedDeviceInfo
    // changes what the caller sees through it.
    GetCTIDeviceInfoByDeviceId(id, selected);
    return selected;
  }
  std::wstring GetDeviceDisplayName(const std::wstring& id) const override {
    mdl::CTIDeviceInfo found;
    return GetCTIDeviceInfoByDeviceId(id, found) ? found.deviceName : std::wstring();
  }
  bool IsOtherDevice(const std::wstring& id) const override { return id != selected.deviceId; }
  void Add(const mdl::CTIDeviceInfo& device) { list.push_back(boost::make_shared<mdl::CTIDeviceInfo>(device)); }
  NotifySignal updated, unavailable;
  FlagSignal fetchStatus, validity;
  mdl::CTIDeviceInfo selected;
  DeviceList list;
  int fetches = 0;
};

struct FeatureManagerDouble : mdl::IFeatureManager {
  Views GetAvailableViews() const override { return views; }
  bool IsAttendantView() const override { return false; }
  bool KeepBlindTransferredCallsInAttendantViewUntilCompleted() const override { return false; }
  bool GetRefreshFlag(int) const override { return false; }
  void SetRefreshFlag(int, bool) override {}
  FeatureSetSignal::Connection ConnectOnFeatureSetChanged(const FeatureSetSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  void Offer(Views v) {
    views = std::move(v);
    // Emitted even when the views are the same as before.
    changed();
  }
  Views views;
  FeatureSetSignal changed;
};

}  // namespace doubles
