#pragma once
// Test doubles of the GUI-side call manager and the my-calls manager.

#include <algorithm>

#include "engine/call/icall_manager.h"
#include "engine/call/imy_calls_manager.h"

namespace doubles {

struct CallManagerDouble : mdl::ICallManager {
  mdl::NextCallOptions& GetNextCallOptions() override { return options; }
  CallCreatedSignal::Connection ConnectCallCreated(const CallCreatedSignal::Slot& slot) override {
    return created.Connect(slot);
  }
  boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr&) override {
    ++creates;
    return {};
  }
  bool IsCallingWithOtherDevice() const override { return otherDevice; }
  std::vector<std::pair<std::wstring, std::wstring>> GetAnswerPlaces() const override { return {}; }
  mdl::NextCallOptions options;
  CallCreatedSignal created;
  int creates = 0;
  bool otherDevice = false;
};

struct RemoteCallDouble : mdl::IRemoteCallChannel {
  explicit RemoteCallDouble(std::wstring id) : id(std::move(id)) {}
  std::wstring GetId() const override { return id; }
  std::wstring id;
};

struct MyCallsManagerDouble : mdl::IMyCallsManager {
  const RemoteCalls& GetRemoteCalls() const override { return calls; }
  RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) override {
    return created.Connect(slot);
  }
  RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  mdl::IRemoteCallChannel::Ptr Start(const std::wstring& id) {
    auto call = boost::shared_ptr<mdl::IRemoteCallChannel>(new RemoteCallDouble(id));
    calls.push_back(call);
    created(call);
    return call;
  }
  void End(const mdl::IRemoteCallChannel::Ptr& call) {
    calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
    terminated(call);
  }
  RemoteCalls calls;
  RemoteCallSignal created;
  RemoteCallSignal terminated;
};

}  // namespace doubles
