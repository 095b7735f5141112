#include "engine/mycalls/my_calls_manager.h"

#include <algorithm>
#include <sstream>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/iservice_manager.h"
#include "engine/mycalls/iremote_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"
#include "resip/uri.h"

namespace mdl {

namespace {

#define MYCALLS_TRACE BLOG_TRACE(brisol::log_channel::remotecall)

std::wstring AddressOf(const IRemoteCallChannel& call, bool from) {
  RemoteId identity;
  const bool present = from ? call.GetFromIdentity(identity) : call.GetToIdentity(identity);
  return present ? identity.GetAddress() : std::wstring();
}

}  // namespace

MyCallsManager::MyCallsManager(const MyCallsManagerParts& parts) : parts_(parts) {
  remoteCallCreatedConnection_ = parts_.remoteCalls.ConnectRemoteCallCreated(
      [this](IRemoteCallChannel::Ptr call) { OnRemoteCallCreated(call); });
  remoteCallTerminatedConnection_ = parts_.remoteCalls.ConnectRemoteCallTerminated(
      [this](IRemoteCallChannel::Ptr call) { OnRemoteCallTerminated(call); });
}

MyCallsManager::~MyCallsManager() {
  remoteCallCreatedConnection_.reset();
  remoteCallTerminatedConnection_.reset();
  terminatedConnections_.clear();
  httpCalls_.clear();
  settingsConnection_.reset();
}

const IMyCallsManager::RemoteCalls& MyCallsManager::GetRemoteCalls() const {
  return parts_.remoteCalls.GetRemoteCalls();
}
IMyCallsManager::RemoteCallSignal::Connection MyCallsManager::ConnectRemoteCallCreated(
    const RemoteCallSignal::Slot& slot) {
  return parts_.remoteCalls.ConnectRemoteCallCreated(slot);
}
IMyCallsManager::RemoteCallSignal::Connection MyCallsManager::ConnectRemoteCallTerminated(
    const RemoteCallSignal::Slot& slot) {
  return parts_.remoteCalls.ConnectRemoteCallTerminated(slot);
}

MyCallsManager::HttpCallSignal::Connection MyCallsManager::ConnectOnHttpCallCreated(const HttpCallSignal::Slot& slot) {
  return onHttpCallCreated_.Connect(slot);
}
MyCallsManager::HttpCallSignal::Connection MyCallsManager::ConnectOnHttpCallRemoved(const HttpCallSignal::Slot& slot) {
  return onHttpCallRemoved_.Connect(slot);
}

bool MyCallsManager::IsCallControlEnabled() const {
  const ISettingsManager* settings = parts_.account.GetSettingsManager();
  return settings && settings->GetInt(L"/general/enable-call-control", 0) != 0;
}

std::wstring MyCallsManager::UserAddress() const {
  const boost::shared_ptr<IRemoteSettings> remote = parts_.account.GetRemoteSettings();
  if (!remote) return L"@";
  return remote->GetUserId(L"") + L"@" + remote->GetDomain(L"");
}

std::wstring MyCallsManager::OwnDeviceId() const {
  // This client's device as the server knows it: the configuration's device id.
  const boost::shared_ptr<IRemoteSettings> remote = parts_.account.GetRemoteSettings();
  return remote ? remote->GetDeviceId() : std::wstring();
}

void MyCallsManager::Add(const IHttpCallChannel::Ptr& call, const wchar_t* where) {
  httpCalls_.push_back(call);
  IHttpCallChannel* raw = call.get();
  terminatedConnections_[raw] = call->ConnectOnTerminated([this, raw](ICallControl&, int, int) {
    OnHttpCallTerminated(raw);
  });
  MYCALLS_TRACE << L"MyCallsManager::" << where << L": Number of calls: " << httpCalls_.size();
}

IHttpCallChannel::Ptr MyCallsManager::CreateHttpChannel(const resip::NameAddr& target, const std::wstring& deviceId,
                                                        const std::wstring& answerPlace) {
  const RemoteId identity(target, false);
  return CreateHttpChannel(identity.GetAddress(), std::make_shared<Contact>(identity), deviceId, answerPlace);
}

IHttpCallChannel::Ptr MyCallsManager::CreateHttpChannel(const IRemoteCallChannel::Ptr& remoteCall,
                                                        const std::wstring& callId) {
  RemoteId identity;
  remoteCall->GetFromIdentity(identity);
  const IHttpCallChannel::Ptr call =
      parts_.httpCalls.CreatePlacedCall(parts_.account, identity.GetAddress(), std::make_shared<Contact>(identity),
                                        OwnDeviceId(), remoteCall->GetFromAnswerPlace(), callId);
  if (!call) return call;
  Add(call, L"CreateHttpChannel");
  onHttpCallCreated_(call);
  return call;
}

IHttpCallChannel::Ptr MyCallsManager::CreateHttpChannel(const std::wstring& target,
                                                        const std::shared_ptr<Contact>& contact,
                                                        const std::wstring& deviceId, const std::wstring& answerPlace) {
  const IHttpCallChannel::Ptr call =
      parts_.httpCalls.CreatePlacedCall(parts_.account, target, contact, deviceId, answerPlace, std::wstring());
  if (!call) return call;
  Add(call, L"CreateHttpChannel");
  onHttpCallCreated_(call);
  return call;
}

void MyCallsManager::OnRemoteCallCreated(const IRemoteCallChannel::Ptr& remoteCall) {
  if (!remoteCall) return;
  const std::wstring callId = remoteCall->GetId();
  MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallCreated: callId=" << callId;
  if (!IsCallControlEnabled()) {
    MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallCreated: CTI not enabled";
    return;
  }
  IRemoteCallChannel::Params local;
  remoteCall->GetLocalTargetParams(local);
  const auto initial = local.find(L"brisol-cti-initial-callid");
  const std::wstring initialId = initial == local.end() ? std::wstring() : initial->second;
  for (const IHttpCallChannel::Ptr& call : httpCalls_) {
    const std::wstring own = call->GetInitialCallId();
    // An empty id matches only a dialog that carries one: a placed call
    // whose request has not answered yet is not any dialog's call.
    const bool matches = !own.empty() && (own == callId || own == initialId);
    if (matches && !call->GetRemoteCallChannel()) {
      call->SetRemoteCallChannel(remoteCall);
      return;
    }
  }
  const std::wstring user = UserAddress();
  const std::wstring from = AddressOf(*remoteCall, true);
  const std::wstring to = AddressOf(*remoteCall, false);
  if (from != user && to != user) {
    MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallCreated: not my call, to:" << brisol::MaskCredentials(to)
                  << L", from: " << brisol::MaskCredentials(from);
    return;
  }
  const std::wstring fromPlace = remoteCall->GetFromAnswerPlace();
  const std::wstring toPlace = remoteCall->GetToAnswerPlace();
  const callcontrol::ICallControlManager* control = parts_.callControl;
  if (!control || (!control->IsCallControlSupported(fromPlace) && !control->IsCallControlSupported(toPlace))) {
    MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallCreated: Cannot control any of these answer places: " << fromPlace
                  << L", " << toPlace;
    return;
  }
  // A dialog without a state is taken as running: the list reports the end
  // of a dialog in its own notification.
  unsigned state = 0;
  if (remoteCall->GetDialogState(state) && state == IRemoteCallChannel::Terminated) return;
  RemoteId party;
  if (from == user) {
    remoteCall->GetToIdentity(party);
  } else {
    remoteCall->GetFromIdentity(party);
  }
  const IHttpCallChannel::Ptr call = parts_.httpCalls.CreateFromRemoteCall(
      parts_.account, party.GetAddress(), std::make_shared<Contact>(party), remoteCall);
  if (!call) return;
  Add(call, L"OnRemoteCallCreated");
  call->SetRemoteCallChannel(remoteCall);
  onHttpCallCreated_(call);
}

void MyCallsManager::OnHttpCallTerminated(IHttpCallChannel* call) {
  // A call with a dialog leaves with its dialog; one without would stay in
  // the list for ever.
  const auto found = std::find_if(httpCalls_.begin(), httpCalls_.end(),
                                  [&](const IHttpCallChannel::Ptr& each) { return each.get() == call; });
  if (found == httpCalls_.end() || (*found)->GetRemoteCallChannel()) return;
  const IHttpCallChannel::Ptr removed = *found;
  httpCalls_.erase(found);
  terminatedConnections_.erase(call);
  MYCALLS_TRACE << L"MyCallsManager::OnHttpCallTerminated: Number of calls: " << httpCalls_.size();
  onHttpCallRemoved_(removed);
}

IHttpCallChannel::Ptr MyCallsManager::RemoveHttpChannel(const std::wstring& callId) {
  if (!IsCallControlEnabled() || httpCalls_.empty()) return nullptr;
  const auto found = std::find_if(httpCalls_.begin(), httpCalls_.end(),
                                  [&](const IHttpCallChannel::Ptr& call) { return call->GetCallId() == callId; });
  if (found == httpCalls_.end()) return nullptr;
  IHttpCallChannel::Ptr removed = *found;
  httpCalls_.erase(found);
  terminatedConnections_.erase(removed.get());
  return removed;
}

void MyCallsManager::OnRemoteCallTerminated(const IRemoteCallChannel::Ptr& remoteCall) {
  if (!remoteCall) return;
  const std::wstring callId = remoteCall->GetId();
  MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallTerminated: callId=" << callId;
  if (const IHttpCallChannel::Ptr removed = RemoveHttpChannel(callId)) onHttpCallRemoved_(removed);
  MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallTerminated: Number of calls: " << httpCalls_.size();
}

void MyCallsManager::OnRemoteSettingsChanged(const IRemoteSettings& before, const IRemoteSettings& after) {
  if (before.GetCallListUri() == after.GetCallListUri()) return;
  if (Network::IServiceManager* services = parts_.account.GetServiceManager()) services->RestartService(*this);
}

void MyCallsManager::DoStart() {
  resip::Uri address;
  try {
    address = parts_.account.GetAddressOfRecord().uri();
  } catch (const std::exception&) {
  }
  address.user() = "myCalls";
  const boost::shared_ptr<IRemoteSettings> remote = parts_.account.GetRemoteSettings();
  const std::wstring callList = remote ? remote->GetCallListUri() : std::wstring();
  if (IRemoteSettingsManager* settings = parts_.account.GetRemoteSettingsManager()) {
    settingsConnection_ = settings->ConnectSettingsChanged(
        [this](const IRemoteSettings& before, const IRemoteSettings& after, RemoteSettingsAction*) {
          OnRemoteSettingsChanged(before, after);
        });
  }
  if (!callList.empty()) {
    try {
      address = resip::Uri(resip::Data(brisol::WideToUtf8(callList)));
    } catch (const resip::ParseException&) {
    }
  }
  std::ostringstream text;
  address.encode(text);
  MYCALLS_TRACE << L"RemoteCallManager::Start, using uri " << brisol::MaskCredentials(brisol::Utf8ToWide(text.str()));
  parts_.remoteCalls.Start(address);
}

void MyCallsManager::DoStop() {
  MYCALLS_TRACE << L"MyCallsManager::DoStop: Number of calls: " << httpCalls_.size();
  settingsConnection_.reset();
  parts_.remoteCalls.Stop();
  const std::vector<IHttpCallChannel::Ptr> calls = std::move(httpCalls_);
  httpCalls_.clear();
  terminatedConnections_.clear();
  for (const IHttpCallChannel::Ptr& call : calls) call->Stop();
}

}  // namespace mdl
