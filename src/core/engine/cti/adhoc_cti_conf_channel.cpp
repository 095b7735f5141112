/*
 * Presents a conference as a call channel by forwarding to a host call, and keeps the set of
 * participants beside it. While host_ is null the state queries answer idle, empty or false and
 * the call controls do nothing. CreateConference fills the set from the host's party list,
 * UpdateConference compares a new list with it and signals the differences, and
 * TerminateConference clears both.
 */
#include "engine/cti/adhoc_cti_conf_channel.h"

#include "engine/account/iuser_account.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/remote_settings/iremote_settings.h"
#include "sip_manager/bodies/cti_call_info.h"

namespace mdl::adhocconf {

AdHocCTIConfChannel::AdHocCTIConfChannel(IUserAccount& account) : account_(account) {}

AdHocCTIConfChannel::~AdHocCTIConfChannel() = default;

ILocalCallChannel::State AdHocCTIConfChannel::GetState() const {
  return host_ ? host_->GetState() : ILocalCallChannel::StateIdle;
}

std::wstring AdHocCTIConfChannel::GetStateText() const { return host_ ? host_->GetStateText() : std::wstring(); }

bool AdHocCTIConfChannel::IsTalking() const { return host_ && host_->IsTalking(); }

bool AdHocCTIConfChannel::CanHold() const { return host_ && host_->CanHold() == ICallControl::OperationPending; }

void AdHocCTIConfChannel::Hold() {
  if (host_) host_->HoldClick();
}

bool AdHocCTIConfChannel::CanResume() const { return host_ && host_->CanResume(); }

void AdHocCTIConfChannel::Resume() {
  if (host_) host_->UnholdClick();
}

void AdHocCTIConfChannel::Disconnect(bool) {
  if (host_) host_->HangupClick();
}

bool AdHocCTIConfChannel::IsOnOtherDevice() const { return host_ && host_->IsOnOtherDevice(); }

bool AdHocCTIConfChannel::IsMonitored() const { return host_ && host_->IsMonitored(); }

std::wstring AdHocCTIConfChannel::GetConferenceCallId() const {
  return host_ ? host_->GetCTICallId() : std::wstring();
}

bool AdHocCTIConfChannel::IsConferenceCallId(const std::wstring& callId) const {
  return host_ && host_->HasCTICallId(callId);
}

AdHocCTIConfParticipants AdHocCTIConfChannel::HostParticipants() const {
  AdHocCTIConfParticipants parties;
  if (!host_) return parties;
  CTICallInfo::Participants listed;
  host_->GetCTICallInfo().GetParticipants(listed);
  for (const auto& [key, entry] : listed) {
    std::wstring name = entry.party.GetDisplayName();
    // A party without a display name goes by its number, so the list has something to show.
    if (name.empty()) name = entry.party.GetDisplayNumber();
    parties.insert({name, entry.party.GetPartyId(), key});
  }
  return parties;
}

void AdHocCTIConfChannel::CreateConference(boost::shared_ptr<ICTICallChannel> host) {
  host_ = std::move(host);
  const AdHocCTIConfParticipants listed = HostParticipants();
  // A host that lists nobody is kept, but the participants stay as they were and created_ is not
  // raised.
  if (listed.empty()) return;
  participants_.clear();
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  // The user's own entry, which is added here beside the host's parties. Its id "-1" is how
  // UpdateConference recognises it.
  participants_.insert({remote ? remote->GetDisplayName() : std::wstring(),
                        (remote ? remote->GetUserId(L"xxx") : std::wstring(L"xxx")) + L"@" +
                            (remote ? remote->GetDomain(L"unknown.xxx") : std::wstring(L"unknown.xxx")),
                        L"-1"});
  participants_.insert(listed.begin(), listed.end());
  created_(Self());
}

void AdHocCTIConfChannel::UpdateConference(boost::shared_ptr<ICTICallChannel> host) {
  host_ = std::move(host);
  const AdHocCTIConfParticipants listed = HostParticipants();
  // Example: with own, A and B known and B and C listed, B is updated, C added and A removed,
  // leaving own, B and C.
  AdHocCTIConfParticipants working = participants_, added, removed, updated;
  for (const AdHocCTIConfParticipant& party : listed) {
    if (working.erase(party) > 0) {
      updated.insert(party);
    } else {
      added.insert(party);
    }
    // Inserting does not replace an equal entry, so the erase above is what lets the newly listed
    // one take its place.
    working.insert(party);
  }
  // Walks the old set because working is changed inside the loop. The user's own entry is spared
  // although the host does not list it.
  for (const AdHocCTIConfParticipant& party : participants_) {
    if (!listed.count(party) && party.id != L"-1") {
      removed.insert(party);
      working.erase(party);
    }
  }
  // Stored before the signals, so listeners that ask the channel see the new set.
  participants_ = std::move(working);
  participantsUpdated_(Self(), added, removed, updated);
  stateChanged_(Self());
}

void AdHocCTIConfChannel::TerminateConference() {
  // Cleared before the signal, so a listener already finds the channel idle and empty.
  participants_.clear();
  host_.reset();
  terminated_(Self());
}

void AdHocCTIConfChannel::AddCallToConference(boost::shared_ptr<ICTICallChannel> call) {
  if (!call) return;
  // The first call becomes the host, so the next line never meets a null host_.
  if (!host_) host_ = call;
  host_->AddToConference({std::wstring(), call->GetDeviceCallId()});
}

void AdHocCTIConfChannel::RemoveParticipant(std::wstring participantId) {
  // Only asks the host; participants_ changes when a later UpdateConference brings the new list.
  if (host_) host_->RemoveFromConference(std::move(participantId));
}

void AdHocCTIConfChannel::LeaveConference() {
  if (host_) host_->LeaveConference();
}

}  // namespace mdl::adhocconf
