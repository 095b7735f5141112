/*
 * Keeps the list of server-placed calls and pairs each with the dialog that the dialog list
 * reports for it. Either half may arrive first, so matching runs both when a dialog appears and
 * when a call's details arrive. A dialog that matches no listed call becomes a new call if the
 * user takes part in it and one of its answer places can be controlled. Bound calls leave the list
 * when their dialog ends, unbound ones when they terminate themselves. Connections are kept per
 * call under its raw pointer and have to be dropped together with the list entry.
 */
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

// The dialog of a placed call carries the server's id as its Call-ID or as
// its own side's "brisol-cti-initial-callid". An empty id matches nothing: a
// placed call whose request has not answered yet is not any dialog's call.
bool BelongsTo(const IHttpCallChannel& call, const IRemoteCallChannel& remoteCall) {
  const std::wstring own = call.GetInitialCallId();
  if (own.empty()) return false;
  if (own == remoteCall.GetId()) return true;
  IRemoteCallChannel::Params local;
  remoteCall.GetLocalTargetParams(local);
  // A dialog with Call-ID "b" still belongs to a call known as "a" when this parameter says "a".
  const auto initial = local.find(L"brisol-cti-initial-callid");
  return initial != local.end() && initial->second == own;
}

// An absent identity becomes an empty text. That never equals UserAddress(), which contains at
// least "@", so a missing party is not taken for the user.
std::wstring AddressOf(const IRemoteCallChannel& call, bool from) {
  RemoteId identity;
  const bool present = from ? call.GetFromIdentity(identity) : call.GetToIdentity(identity);
  return present ? identity.GetAddress() : std::wstring();
}

}  // namespace

// Dialogs are followed from construction on, not from DoStart. The slots capture `this`, so both
// connections have to end before the object does.
MyCallsManager::MyCallsManager(const MyCallsManagerParts& parts) : parts_(parts) {
  remoteCallCreatedConnection_ = parts_.remoteCalls.ConnectRemoteCallCreated(
      [this](IRemoteCallChannel::Ptr call) { OnRemoteCallCreated(call); });
  remoteCallTerminatedConnection_ = parts_.remoteCalls.ConnectRemoteCallTerminated(
      [this](IRemoteCallChannel::Ptr call) { OnRemoteCallTerminated(call); });
}

// The slots hold `this` and raw call pointers, so their connections go before the list releases
// the calls.
MyCallsManager::~MyCallsManager() {
  remoteCallCreatedConnection_.reset();
  remoteCallTerminatedConnection_.reset();
  terminatedConnections_.clear();
  idConnections_.clear();
  httpCalls_.clear();
  settingsConnection_.reset();
}

// Dialog queries and signals go straight to the dialog list, so listeners hear of a dialog even
// when call control is off or no channel is made for it.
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

IMyCallsManager::RemoteCallSignal::Connection MyCallsManager::ConnectRemoteCallUpdated(
    const RemoteCallSignal::Slot& slot) {
  return parts_.remoteCalls.ConnectRemoteCallUpdated(slot);
}

MyCallsManager::HttpCallSignal::Connection MyCallsManager::ConnectOnHttpCallCreated(const HttpCallSignal::Slot& slot) {
  return onHttpCallCreated_.Connect(slot);
}
MyCallsManager::HttpCallSignal::Connection MyCallsManager::ConnectOnHttpCallRemoved(const HttpCallSignal::Slot& slot) {
  return onHttpCallRemoved_.Connect(slot);
}

// Off when the settings or the key are missing. The value is read anew each time, so a change
// counts from the next event on.
bool MyCallsManager::IsCallControlEnabled() const {
  const ISettingsManager* settings = parts_.account.GetSettingsManager();
  return settings && settings->GetInt(L"/general/enable-call-control", 0) != 0;
}

// User id "12" and domain "d" give "12@d"; without remote settings the result is a bare "@". The
// dialog's parties are compared with this text exactly.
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

// Lists the call and follows its end and its details, but announces nothing: the callers fire the
// created signal afterwards, when the call can already be found in the list. The slots capture the
// raw pointer so that they don't keep the call alive.
void MyCallsManager::Add(const IHttpCallChannel::Ptr& call, const wchar_t* where) {
  httpCalls_.push_back(call);
  IHttpCallChannel* raw = call.get();
  terminatedConnections_[raw] = call->ConnectOnTerminated([this, raw](ICallControl&, int, int) {
    OnHttpCallTerminated(raw);
  });
  if (const auto control = call->GetCallControlManager()) {
    // Connected after the call's own slot, so the call has taken the id.
    idConnections_[raw] = control->ConnectOnCallDetailsUpdated(
        [this, raw](const callcontrol::CallDetails&) { OnHttpCallIdKnown(raw); });
  }
  MYCALLS_TRACE << L"MyCallsManager::" << where << L": Number of calls: " << httpCalls_.size();
}

IHttpCallChannel::Ptr MyCallsManager::CreateHttpChannel(const resip::NameAddr& target, const std::wstring& deviceId,
                                                        const std::wstring& answerPlace) {
  const RemoteId identity(target, false);
  return CreateHttpChannel(identity.GetAddress(), std::make_shared<Contact>(identity), deviceId, answerPlace);
}

// Uses the dialog list's own click-to-call request, so no call is added to the list here.
bool MyCallsManager::RequestRemoteCall(const resip::NameAddr& place, const resip::NameAddr& target) {
  return parts_.remoteCalls.SetupRemoteCall(place, target);
}

IMyCallsManager::SetupDoneSignal::Connection MyCallsManager::ConnectOnRemoteCallSetupRequestDone(
    const SetupDoneSignal::Slot& slot) {
  return parts_.remoteCalls.ConnectOnRemoteCallSetupRequestDone(slot);
}

// Makes a call for the dialog's from party, which serves as both target and contact; `remoteCall`
// must be set. With a non-empty `callId` BelongsTo can match from the start, without waiting for
// the server's answer. The dialog itself is not bound here.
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

// The empty id marks a new request. Until the server's answer supplies one, BelongsTo refuses
// every dialog for this call, and OnHttpCallIdKnown makes up for dialogs reported in the meantime.
// If the factory returns null, nothing is listed or announced.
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
  // Listed calls are tried before the party checks, so a call requested here gets its dialog
  // instead of a second entry. Calls that have a dialog are passed over, since a channel refuses a
  // second one.
  for (const IHttpCallChannel::Ptr& call : httpCalls_) {
    if (!call->GetRemoteCallChannel() && BelongsTo(*call, *remoteCall)) {
      call->SetRemoteCallChannel(remoteCall);
      return;
    }
  }
  const std::wstring user = UserAddress();
  const std::wstring from = AddressOf(*remoteCall, true);
  const std::wstring to = AddressOf(*remoteCall, false);
  // One side has to be the user; which one decides the remote party further down.
  if (from != user && to != user) {
    MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallCreated: not my call, to:" << brisol::MaskCredentials(to)
                  << L", from: " << brisol::MaskCredentials(from);
    return;
  }
  const std::wstring fromPlace = remoteCall->GetFromAnswerPlace();
  const std::wstring toPlace = remoteCall->GetToAnswerPlace();
  const callcontrol::ICallControlManager* control = parts_.callControl;
  // One controllable side is enough. This manager only answers the question; the calls are driven
  // through managers of their own.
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
  // The contact is the other side: with user "12@d", a dialog from "12@d" to "34@d" gives "34@d".
  // If both sides are the user, the to side is taken.
  if (from == user) {
    remoteCall->GetToIdentity(party);
  } else {
    remoteCall->GetFromIdentity(party);
  }
  const IHttpCallChannel::Ptr call = parts_.httpCalls.CreateFromRemoteCall(
      parts_.account, party.GetAddress(), std::make_shared<Contact>(party), remoteCall);
  if (!call) return;
  Add(call, L"OnRemoteCallCreated");
  // Bound before the announcement, so listeners of the created signal already find the dialog on
  // the call.
  call->SetRemoteCallChannel(remoteCall);
  onHttpCallCreated_(call);
}

// Compares pointers, not ids. It keeps a dialog that one call holds from being given to another.
bool MyCallsManager::IsBound(const IRemoteCallChannel::Ptr& remoteCall) const {
  return std::any_of(httpCalls_.begin(), httpCalls_.end(),
                     [&](const IHttpCallChannel::Ptr& call) { return call->GetRemoteCallChannel() == remoteCall; });
}

// Runs on every details update, so a call that already has its dialog returns early. The raw
// pointer is only compared with the list entries and never dereferenced; the call is then held by
// a shared pointer while it is being bound.
void MyCallsManager::OnHttpCallIdKnown(IHttpCallChannel* raw) {
  const auto found = std::find_if(httpCalls_.begin(), httpCalls_.end(),
                                  [&](const IHttpCallChannel::Ptr& each) { return each.get() == raw; });
  if (found == httpCalls_.end() || (*found)->GetRemoteCallChannel() || !IsCallControlEnabled()) return;
  // The server may answer after the device's dialog was reported (a server
  // that names the call by the dialog's Call-ID can answer no sooner).
  const IHttpCallChannel::Ptr call = *found;
  for (const IRemoteCallChannel::Ptr& remoteCall : parts_.remoteCalls.GetRemoteCalls()) {
    if (remoteCall && !IsBound(remoteCall) && BelongsTo(*call, *remoteCall)) {
      MYCALLS_TRACE << L"MyCallsManager::OnHttpCallIdKnown: callId=" << remoteCall->GetId();
      call->SetRemoteCallChannel(remoteCall);
      return;
    }
  }
}

// Has to accompany each single removal from the list; otherwise entries would stay behind under an
// address that a later call may reuse.
void MyCallsManager::Forget(IHttpCallChannel* call) {
  terminatedConnections_.erase(call);
  idConnections_.erase(call);
}

void MyCallsManager::OnHttpCallTerminated(IHttpCallChannel* call) {
  // A call with a dialog leaves with its dialog; one without would stay in
  // the list for ever.
  const auto found = std::find_if(httpCalls_.begin(), httpCalls_.end(),
                                  [&](const IHttpCallChannel::Ptr& each) { return each.get() == call; });
  if (found == httpCalls_.end() || (*found)->GetRemoteCallChannel()) return;
  // Keeps the call alive past the erase until the listeners of the removed signal have had it.
  const IHttpCallChannel::Ptr removed = *found;
  httpCalls_.erase(found);
  Forget(call);
  MYCALLS_TRACE << L"MyCallsManager::OnHttpCallTerminated: Number of calls: " << httpCalls_.size();
  onHttpCallRemoved_(removed);
}

// Looks the call up by the bound dialog's Call-ID, or by its own id when no dialog is bound. It
// fires no signal; the caller announces the call it gets back. Null when call control is off or
// nothing matches.
IHttpCallChannel::Ptr MyCallsManager::RemoveHttpChannel(const std::wstring& callId) {
  if (!IsCallControlEnabled() || httpCalls_.empty()) return nullptr;
  const auto found = std::find_if(httpCalls_.begin(), httpCalls_.end(),
                                  [&](const IHttpCallChannel::Ptr& call) { return call->GetCallId() == callId; });
  if (found == httpCalls_.end()) return nullptr;
  IHttpCallChannel::Ptr removed = *found;
  httpCalls_.erase(found);
  Forget(removed.get());
  return removed;
}

void MyCallsManager::OnRemoteCallTerminated(const IRemoteCallChannel::Ptr& remoteCall) {
  if (!remoteCall) return;
  const std::wstring callId = remoteCall->GetId();
  MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallTerminated: callId=" << callId;
  // Dialogs that belong to no listed call end without a removed signal. For the others, the call
  // has already left the list when listeners run.
  if (const IHttpCallChannel::Ptr removed = RemoveHttpChannel(callId)) onHttpCallRemoved_(removed);
  MYCALLS_TRACE << L"MyCallsManager::OnRemoteCallTerminated: Number of calls: " << httpCalls_.size();
}

// DoStart takes only the list's address from these settings, so other changes leave the running
// subscription alone.
void MyCallsManager::OnRemoteSettingsChanged(const IRemoteSettings& before, const IRemoteSettings& after) {
  if (before.GetCallListUri() == after.GetCallListUri()) return;
  if (Network::IServiceManager* services = parts_.account.GetServiceManager()) services->RestartService(*this);
}

// Picks the address to subscribe to in two steps: the account's own address with its user part
// replaced, so user "12" at host "d" becomes "myCalls" at "d", then the configured call list, if
// there is one, in its place.
void MyCallsManager::DoStart() {
  resip::Uri address;
  // A failure to read the account's address does not stop the start: the address stays
  // default-built, gets its user part, and may still be replaced by the configured list.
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
    // Parsing comes before the assignment, so a malformed setting leaves the "myCalls" address in
    // place.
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
  // Dropped first, so a settings change can't ask for a restart while the service is stopping.
  settingsConnection_.reset();
  // The calls and their connections are still in place here, so a dialog reported as ended during
  // this step can take its call out in the usual way.
  parts_.remoteCalls.Stop();
  // The remaining calls move to a local list and lose their connections before they are stopped.
  // Their end therefore no longer reaches OnHttpCallTerminated, which would change the list and
  // fire the removed signal.
  const std::vector<IHttpCallChannel::Ptr> calls = std::move(httpCalls_);
  httpCalls_.clear();
  terminatedConnections_.clear();
  idConnections_.clear();
  for (const IHttpCallChannel::Ptr& call : calls) call->Stop();
}

}  // namespace mdl
