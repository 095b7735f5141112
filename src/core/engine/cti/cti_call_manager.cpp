/*
 * Mirrors the server's list of the account's calls as a map from call id to channel and tells
 * listeners when calls are created, updated or terminated. Reports from the call-state
 * subscription enter through ProcessCTICallInfo, which adds, fills or updates an entry; removals
 * go through OnCTICallRemoved. Conference calls are handed to one conference channel and taken out
 * of the map. When the subscription ends, the map is kept and checked against the next full state.
 * Signals fire synchronously in the middle of these steps, so the map is changed before listeners
 * are called.
 */
#include "engine/cti/cti_call_manager.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/cti/adhoc_cti_conf_channel.h"
#include "engine/cti/cti_call_channel.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/sip/iua_services.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

namespace mdl {

namespace {

// Must equal the id a client-placed channel returns from GetCTICallId: such a channel is stored
// under its own id, but looked up and skipped under this one.
constexpr wchar_t kPendingCall[] = L"-1";

// One value for the whole process, not one per manager: the latest DoStart of any manager sets it,
// and each manager compares devices against it.
std::wstring& CachedDeviceId() {
  static std::wstring id;
  return id;
}

}  // namespace

#define CTI_LOG BLOG_DEBUG(brisol::log_channel::cticallmanager)

CTICallManager::CTICallManager(IUserAccount& account, ITimerSource& timers)
    : account_(account),
      timers_(timers),
      retry_(timers),
      conference_(boost::make_shared<adhocconf::AdHocCTIConfChannel>(account)) {}

CTICallManager::CTICallManager(IUserAccount& account) : CTICallManager(account, GlibTimerSource()) {}

// The retry callback and the signal slots capture a bare `this`, so both are cut before the
// members go.
CTICallManager::~CTICallManager() {
  retry_.Cancel();
  DisconnectSubscription();
}

std::wstring CTICallManager::GetCachedSettingValue() { return CachedDeviceId(); }

// The device id is read before subscribing, because the first reports are already compared with
// it. Without remote settings it is empty, and an active call that names a device then counts as
// being elsewhere.
void CTICallManager::DoStart() {
  if (subscription_) DoStop();
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  CachedDeviceId() = remote ? remote->GetDeviceId() : std::wstring();
  retry_.Reset();
  Subscribe();
}

// Serves both the first start and each retry. Without a factory it returns before touching the
// subscription in place.
void CTICallManager::Subscribe() {
  IEngine* engine = account_.GetEngine();
  IUAServices* agent = engine ? engine->GetUserAgent() : nullptr;
  ICTICallUac* factory = agent ? agent->GetCTICallUac() : nullptr;
  if (!factory) {
    CTI_LOG << L"No call-state subscriptions: the user agent has no factory of them";
    return;
  }
  // Keeps the old subscription alive until its Stop at the end, while its slots are cut now so
  // that its last signals cannot be taken for the new one's.
  const boost::shared_ptr<ICTICallSubscription> ended = std::move(subscription_);
  DisconnectSubscription();
  subscription_ = boost::shared_ptr<ICTICallSubscription>(
      factory->CreateCTICallSubscription(account_.GetAddressOfRecord().uri(), account_.GetUserProfile()).release());
  // Added and changed reports share one handler: whether the id is in the map decides, so a change
  // for an unknown id adds the call and a repeated add updates it.
  addedConnection_ =
      subscription_->ConnectOnCallAdded([this](std::shared_ptr<CTICallInfo> info) { ProcessCTICallInfo(info); });
  changedConnection_ =
      subscription_->ConnectOnCallUpdated([this](std::shared_ptr<CTICallInfo> info) { ProcessCTICallInfo(info); });
  removedConnection_ = subscription_->ConnectOnCallRemoved([this](const std::wstring& id) { OnCTICallRemoved(id); });
  answeredConnection_ =
      subscription_->ConnectOnUpdated([this](const resip::Contents* body) { OnSubscriptionAnswered(body); });
  terminatedConnection_ = subscription_->ConnectOnTerminated(
      [this](long code, const std::wstring& reason) { OnSubscriptionTerminated(code, reason); });
  // Tracked before the ended one reports its stop: the service's own stop
  // waits for the subscription in place.
  AddStoppable(subscription_);
  if (ended) ended->Stop();
}

void CTICallManager::OnSubscriptionTerminated(long code, const std::wstring& reason) {
  CTI_LOG << L"The call-state subscription ended: " << code << L" " << reason;
  // The calls known stay until the next subscription's full state says
  // which of them are still there. Whatever ended it, the list is
  // subscribed again by itself, on growing steps: without it the calls of
  // the user's other devices (and their "Move here") stayed as they were
  // until the next sign-in.
  unconfirmed_.clear();
  for (const auto& [id, channel] : channels_) {
    // The server does not know a call by the pending id, so no full state could confirm it and it
    // would be ended by mistake.
    if (id != kPendingCall) unconfirmed_.insert(id);
  }
  // The wait comes back in milliseconds; the log line divides in whole numbers, so 2500 is shown
  // as 2 s.
  const unsigned delay = retry_.Ended([this] { Subscribe(); });
  BLOG_INFO(brisol::log_channel::cticallmanager)
      << L"The server's list of calls ended (" << code << L"); asked for again in " << delay / 1000 << L" s";
}

// Ends the calls that vanished while no subscription ran. With A and B known at the break and a
// full state naming only A, ProcessCTICallInfo has already struck A out, so B is left and removed.
// A partial state or another body proves nothing about absent calls, so the set waits for a later
// answer.
void CTICallManager::OnSubscriptionAnswered(const resip::Contents* body) {
  retry_.Answered();
  if (unconfirmed_.empty()) return;
  const auto* document = dynamic_cast<const CTICallInfoContents*>(body);
  bool full = false;
  if (!document || !document->GetFullState(full) || !full) return;
  // The calls the full state named were told before this signal.
  const std::set<std::wstring> gone = std::move(unconfirmed_);
  // A moved-from set has no guaranteed content, hence the explicit clear. The loop walks its own
  // copy because the removals call listeners, which may change the member.
  unconfirmed_.clear();
  for (const std::wstring& id : gone) {
    // The id may have left the map since the break, by a removal report or by becoming a
    // conference; nothing takes it out of the set then.
    if (channels_.count(id) != 0) {
      CTI_LOG << L"Not in the server's list any more: " << id;
      OnCTICallRemoved(id);
    }
  }
}

void CTICallManager::DisconnectSubscription() {
  addedConnection_.reset();
  changedConnection_.reset();
  removedConnection_.reset();
  answeredConnection_.reset();
  terminatedConnection_.reset();
}

// Leaves the known calls and the conference alone; ending those is TerminateAll's work.
void CTICallManager::DoStop() {
  retry_.Reset();
  unconfirmed_.clear();
  DisconnectSubscription();
  subscription_.reset();
}

// Stop runs while the slots are still connected, so what it signals is still handled; DoStop then
// clears the state that handling may have left.
void CTICallManager::StopSubscription() {
  if (!subscription_) return;
  subscription_->Stop();
  DoStop();
}

// An id can be unknown, mapped to a channel, or mapped to null. Null marks a call reported without
// a remote party; it stays so until a report brings one.
void CTICallManager::ProcessCTICallInfo(const std::shared_ptr<CTICallInfo>& info) {
  std::wstring id;
  if (!info || !info->GetCallId(id)) {
    CTI_LOG << L"No CTICallid information available";
    return;
  }
  // Done before any branch, since even a report too thin to build a channel proves that the call
  // still exists.
  unconfirmed_.erase(id);
  const auto found = channels_.find(id);
  if (found == channels_.end()) {
    CTI_LOG << L"CTICallid not available in the channel map : " << id;
    AddChannel(info);
    return;
  }
  if (found->second) {
    CTI_LOG << L"CTIChannel is updated with latest cticallinfo";
    UpdateChannel(found->second, info);
    return;
  }
  if (!info->HasRemotePartyIdentity()) return;
  const ChannelPtr channel = CTICallChannel::Create(info, account_, timers_);
  // Stored before the update so that listeners can find the channel. The iterator must not be used
  // afterwards: a conference report erases this entry.
  found->second = channel;
  if (channel) {
    CTI_LOG << L"CTIChannel is updated with latest cticallinfo";
    UpdateChannel(channel, info);
  }
}

// While a client-placed call is pending, a report without a party is dropped without a
// placeholder, so the same id arrives here again as unknown.
void CTICallManager::AddChannel(const std::shared_ptr<CTICallInfo>& info) {
  std::wstring id;
  if (!info->GetCallId(id)) {
    CTI_LOG << L"No CTICallid information available";
    return;
  }
  const auto pending = channels_.find(kPendingCall);
  if (pending != channels_.end()) {
    // The first new call with a party is taken as the one this client asked for.
    if (!pending->second || !info->HasRemotePartyIdentity()) return;
    const ChannelPtr channel = CreateCTICallChannel(info);
    if (channel) {
      // Sends later reports of this call down the update branch of UpdateChannel instead of
      // announcing it as new.
      channel->SetCreatedSignalled(true);
      channel->SetIncoming(false);
      ctiCallsChangedSignal_();
    }
    // Swaps the pending entry for the real one: with "-1" pending and "77" reported, 77 enters the
    // map first, then "-1" is terminated, then 77 is announced. The pending call ends even if no
    // channel could be made.
    OnCTICallRemoved(kPendingCall);
    if (channel) NotifyCTICallCreated(channel);
    return;
  }
  CTI_LOG << L"new CTICallid entry is created ";
  if (info->HasRemotePartyIdentity()) {
    if (!channels_.count(id)) CreateCTICallChannel(info);
  } else if (!channels_.count(id)) {
    channels_.emplace(id, nullptr);
  }
}

ICTICallManager::ChannelPtr CTICallManager::CreateCTICallChannel(std::shared_ptr<CTICallInfo> info) {
  if (!info) {
    CTI_LOG << L"ctiCallInfo is not defined";
    return nullptr;
  }
  std::wstring id;
  if (!info->GetCallId(id)) {
    CTI_LOG << L"No Callid information available";
    return nullptr;
  }
  const ChannelPtr channel = CTICallChannel::Create(info, account_, timers_);
  if (!channel) return nullptr;
  // A conference's channel is returned but not entered in the map.
  if (info->IsConference()) {
    UpdateConferenceChannel(channel, info);
    return channel;
  }
  CTI_LOG << L"CTICallId to be Added : " << id;
  channels_.emplace(id, channel);
  UpdateChannel(channel, info);
  return channel;
}

ICTICallManager::ChannelPtr CTICallManager::CreateCTICallChannel(const std::wstring& address, Contact& contact,
                                                                 std::wstring deviceType, bool diversionBypass,
                                                                 bool intrusion) {
  const ChannelPtr channel =
      CTICallChannel::Create(account_, timers_, address, contact, std::move(deviceType), diversionBypass, intrusion);
  if (!channel) return nullptr;
  CTI_LOG << L"CTICallId with callid --1 is added";
  channels_.emplace(channel->GetCTICallId(), channel);
  NotifyCTICallCreated(channel);
  return channel;
}

// A call is announced as created once it is active or held on another device; until then, as while
// it only rings, its reports go out as updates. With this device "A", a first active report from
// "B" gives created, the next one updated.
void CTICallManager::UpdateChannel(const ChannelPtr& channel, const std::shared_ptr<CTICallInfo>& info) {
  if (info->IsConference()) {
    UpdateConferenceChannel(channel, info);
    return;
  }
  if (!channel->IsCreatedSignalled() && IsActiveOnOtherDevice(*info)) {
    channel->SetCreatedSignalled(true);
    channel->SetCTICallInfo(info);
    CTI_LOG << L"ctiCallCreatedSignal_ is invoked " << channel->GetId();
    NotifyCTICallCreated(channel);
  } else {
    channel->UpdateCTICallInfo(info);
    CTI_LOG << L"ctiCallUpdatedSignal_ is invoked " << channel->GetId();
    ctiCallUpdatedSignal_(channel);
  }
  ctiCallsChangedSignal_();
}

bool CTICallManager::IsActiveOnOtherDevice(const CTICallInfo& info) const {
  return info.IsActiveOrHeld() && info.GetSingleDeviceId() != CachedDeviceId();
}

// Since the id then leaves the map, the next report of the same conference looks unknown; with no
// call pending it gets a fresh channel and ends up here again, in the update branch.
void CTICallManager::UpdateConferenceChannel(const ChannelPtr& channel, const std::shared_ptr<CTICallInfo>& info) {
  channel->UpdateCTICallInfo(info);
  if (conference_->GetCTIParticipantCount() == 0) {
    conference_->CreateConference(channel);
  } else {
    conference_->UpdateConference(channel);
  }
  RemoveAdHocConferenceFromMap(*info);
  ctiCallUpdatedSignal_(channel);
}

void CTICallManager::RemoveAdHocConferenceFromMap(const CTICallInfo& info) {
  if (!info.IsConference()) return;
  std::wstring id;
  info.GetCallId(id);
  CTI_LOG << L"Removing AdHoc conference call id from cti channel list. Callid : " << id;
  // Does nothing for a conference that was never entered, as when its first report already said
  // so.
  channels_.erase(id);
  ctiCallsChangedSignal_();
}

// `callId` is still read after the erase, so it must not refer to the map's own key. A null
// placeholder goes without a terminated signal; listeners only learn that the calls changed.
void CTICallManager::OnCTICallRemoved(const std::wstring& callId) {
  const auto found = channels_.find(callId);
  if (found == channels_.end()) {
    if (conference_->GetConferenceCallId() == callId) {
      conference_->TerminateConference();
    } else {
      CTI_LOG << L"CTICallid : " << callId << L", is not available.";
    }
  } else {
    // This copy keeps the channel alive through the signals once the map has let go of it.
    const ChannelPtr channel = found->second;
    channels_.erase(found);
    if (channel) {
      channel->NotifyTerminated();
      ctiCallTerminatedSignal_(channel);
    }
    if (conference_->GetConferenceCallId() == callId) conference_->TerminateConference();
    CTI_LOG << L"Removed CTICallId : " << callId;
  }
  ctiCallsChangedSignal_();
}

void CTICallManager::TerminateAll() {
  CTI_LOG << L"Remove all calls";
  // Taken out first: a listener may ask for the calls while they go.
  std::map<std::wstring, ChannelPtr> channels;
  channels.swap(channels_);
  for (const auto& [id, channel] : channels) {
    if (channel) {
      channel->NotifyTerminated();
      ctiCallTerminatedSignal_(channel);
    }
    CTI_LOG << L"Removed CTICallId : " << id;
  }
  conference_->TerminateConference();
}

void CTICallManager::NotifyCTICallCreated(const ChannelPtr& channel) { ctiCallCreatedSignal_(channel); }

// Zero when call control is switched off or unset. Placeholders, and calls not on another device,
// are not counted.
int CTICallManager::GetCTICallsCount() const {
  const ISettingsManager* settings = account_.GetSettingsManager();
  if (!settings || !settings->GetBool(L"/general/enable-call-control", false)) {
    CTI_LOG << L"CTI is not enabled";
    return 0;
  }
  int count = 0;
  for (const auto& [id, channel] : channels_) {
    if (channel && channel->IsOnOtherDevice()) ++count;
  }
  return count;
}

std::vector<ICTICallManager::ChannelPtr> CTICallManager::GetCTICalls() {
  std::vector<ChannelPtr> calls;
  for (const auto& [id, channel] : channels_) {
    if (channel && channel->IsOnOtherDevice()) calls.push_back(channel);
  }
  return calls;
}

// Null for an unknown id and for a placeholder alike. Conference calls are not found here either,
// but through GetAdHocCTIConfChannel.
ICTICallManager::ChannelPtr CTICallManager::GetCTICallChannel(const std::wstring& callId) {
  const auto found = channels_.find(callId);
  return found == channels_.end() ? nullptr : found->second;
}

boost::shared_ptr<adhocconf::IAdHocCTIConfChannel> CTICallManager::GetAdHocCTIConfChannel() { return conference_; }

#undef CTI_LOG

}  // namespace mdl
