#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/call/imy_calls_manager.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/service_manager.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IRemoteCallManager;
class IRemoteSettings;
class IUserAccount;
struct RemoteSettingsAction;

namespace callcontrol {
class ICallControlManager;
}

struct MyCallsManagerParts {
  IUserAccount& account;
  // The dialog-list subscription; outlives the manager.
  IRemoteCallManager& remoteCalls;
  IHttpCallFactory& httpCalls;
  // The server's call control: which answer places it controls. Null: no
  // device can be controlled.
  callcontrol::ICallControlManager* callControl = nullptr;
};

// The user's calls the server controls: it pairs each call of the dialog
// list with the HTTP call it belongs to, or makes an HTTP call for a call
// this client may control, and keeps them in creation order. Started and
// stopped with the account's services. GUI thread.
class MyCallsManager : public IMyCallsManager, public Network::ServiceManager {
 public:
  explicit MyCallsManager(const MyCallsManagerParts& parts);
  ~MyCallsManager() override;

  // The dialog list, as the subscription has it.
  const RemoteCalls& GetRemoteCalls() const override;
  RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) override;
  RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) override;
  RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) override;

  IHttpCallChannel::Ptr CreateHttpChannel(const resip::NameAddr& target, const std::wstring& deviceId,
                                          const std::wstring& answerPlace) override;
  bool RequestRemoteCall(const resip::NameAddr& place, const resip::NameAddr& target) override;
  SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) override;
  IHttpCallChannel::Ptr CreateHttpChannel(const IRemoteCallChannel::Ptr& remoteCall, const std::wstring& callId);
  IHttpCallChannel::Ptr CreateHttpChannel(const std::wstring& target, const std::shared_ptr<Contact>& contact,
                                          const std::wstring& deviceId, const std::wstring& answerPlace);
  HttpCallSignal::Connection ConnectOnHttpCallCreated(const HttpCallSignal::Slot& slot) override;
  // For a call whose dialog ended, and for one that ended before any dialog
  // was bound (hung up, or refused and closed); a stop drops the calls
  // silently.
  HttpCallSignal::Connection ConnectOnHttpCallRemoved(const HttpCallSignal::Slot& slot) override;
  unsigned GetHttpCallCount() const { return static_cast<unsigned>(httpCalls_.size()); }
  HttpCalls GetHttpCalls() const override { return httpCalls_; }

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  void OnRemoteCallCreated(const IRemoteCallChannel::Ptr& remoteCall);
  void OnRemoteCallTerminated(const IRemoteCallChannel::Ptr& remoteCall);
  void OnRemoteSettingsChanged(const IRemoteSettings& before, const IRemoteSettings& after);
  IHttpCallChannel::Ptr RemoveHttpChannel(const std::wstring& callId);
  void Add(const IHttpCallChannel::Ptr& call, const wchar_t* where);
  void OnHttpCallTerminated(IHttpCallChannel* call);
  // The server named the call: a dialog reported before its answer is the
  // call's now.
  void OnHttpCallIdKnown(IHttpCallChannel* call);
  bool IsBound(const IRemoteCallChannel::Ptr& remoteCall) const;
  void Forget(IHttpCallChannel* call);
  bool IsCallControlEnabled() const;
  std::wstring UserAddress() const;
  std::wstring OwnDeviceId() const;

  MyCallsManagerParts parts_;
  Signal<void(const IRemoteSettings&, const IRemoteSettings&, RemoteSettingsAction*)>::Connection settingsConnection_;
  std::vector<IHttpCallChannel::Ptr> httpCalls_;
  std::map<IHttpCallChannel*, ICallControl::TerminatedSignal::Connection> terminatedConnections_;
  std::map<IHttpCallChannel*, boost::shared_ptr<boost::signals2::scoped_connection>> idConnections_;
  RemoteCallSignal::Connection remoteCallCreatedConnection_;
  RemoteCallSignal::Connection remoteCallTerminatedConnection_;
  HttpCallSignal onHttpCallCreated_;
  HttpCallSignal onHttpCallRemoved_;
};

}  // namespace mdl
