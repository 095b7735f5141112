/*
 * Merges the dialogs reported for one call into a single picture of it and builds the outgoing
 * call that takes it over. Add, update and remove calls change the dialog map, then Update picks
 * one dialog as current, sorts its two sides into calling and called party, and derives the state
 * text, the pick-up record and the local-call flag before it signals listeners. PickUp works from
 * that stored record, so it acts on the state of the last Update. The loss of the last dialog
 * signals the end instead of an update.
 */
#include "engine/mycalls/remote_call_channel.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/icall_media_source.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/name_addr.h"

namespace mdl {

namespace {

#define REMOTECALL_LOG BLOG_DEBUG(brisol::log_channel::remotecall)

std::atomic<unsigned> liveChannels{0};

// An absent parameter and one present with no text look the same to callers, as both give an empty
// string.
std::wstring Param(const DialogInfo::Participant& side, const wchar_t* name) {
  const auto found = side.targetParameters.find(name);
  return found == side.targetParameters.end() ? std::wstring() : found->second;
}

RemoteCallChannel::Party PartyOf(const DialogInfo::Participant& side, const std::optional<std::wstring>& tag) {
  RemoteCallChannel::Party party;
  // The id needs an identity. A side that has only a target keeps no id but can still be called,
  // since ComputePickup then builds the party from the target.
  if (side.identity) party.id.emplace(*side.identity, side.displayName.value_or(std::wstring()));
  party.internal = Param(side, L"brisol-user-type") == L"internal";
  party.target = side.target;
  party.identity = side.identity;
  party.tag = tag.value_or(std::wstring());
  party.answerPlaceType = Param(side, L"aptype");
  // Both flags come from one parameter, so a party is queued or parked but not both. The two sides
  // of a call can still differ.
  const std::wstring media = Param(side, L"brisol-media-service");
  party.queued = media == L"queued";
  party.parked = media == L"parked";
  return party;
}

// The dialog the call is shown by: a ringing fork first (the user may still
// take it), then a running one, else any.
const DialogInfo& ChooseCurrent(const std::map<std::wstring, DialogInfo>& dialogs) {
  // Several ringing dialogs are settled by map order: with early dialogs "a" and "b", "a" is
  // taken. The result refers into the map, so the caller has to copy it before the map changes.
  for (const auto& [id, dialog] : dialogs) {
    if (dialog.state == DialogInfo::early) return dialog;
  }
  for (const auto& [id, dialog] : dialogs) {
    if (!dialog.state || *dialog.state == DialogInfo::confirmed) return dialog;
  }
  // Needs at least one dialog. Update returns early on an empty map for this reason.
  return dialogs.begin()->second;
}

std::wstring StateTextOf(const DialogInfo& dialog, const RemoteCallChannel::Party& a,
                         const RemoteCallChannel::Party& b) {
  if (!dialog.state) return L"Disconnected";
  switch (*dialog.state) {
    case DialogInfo::trying:
    case DialogInfo::proceeding:
    case DialogInfo::early:
      return L"Ringing";
    case DialogInfo::confirmed:
      // One waiting side is enough to name the whole call, and queued wins over parked: a parked
      // caller and a queued called party give "Queued".
      if (a.queued || b.queued) return L"Queued";
      if (a.parked || b.parked) return L"Parked";
      return L"Connected";
    case DialogInfo::terminated:
      break;
  }
  return L"Disconnected";
}

// A whole decimal number with nothing after it.
std::optional<long long> WholeNumber(const std::wstring& text) {
  // stoll throws for text that has no number at its start and for a value out of range. Both end
  // as no value.
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    // stoll stops at the first character that does not belong to the number, so "12s" uses 2 of 3
    // characters and is refused. Leading blanks and a sign are accepted.
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

// Fills gaps and nothing else: a tag or target that fresh does carry wins over the known one.
// State, identities and target parameters are not carried over.
void KeepWhatTheDialogNamedBefore(DialogInfo& fresh, const DialogInfo& known) {
  if (!fresh.localTag) fresh.localTag = known.localTag;
  if (!fresh.remoteTag) fresh.remoteTag = known.remoteTag;
  if (!fresh.local.target) fresh.local.target = known.local.target;
  if (!fresh.remote.target) fresh.remote.target = known.remote.target;
}

RemoteCallChannel::RemoteCallChannel(IUserAccount& account, const DialogInfo& first)
    : account_(account), current_(first.id), lastUpdate_(std::chrono::steady_clock::now()) {
  const unsigned live = ++liveChannels;
  REMOTECALL_LOG << L"Created remote call " << first.id << L" Nb remoteCallChannel: " << live;
  AddDialog(first);
  if (ILocalCallManager* calls = Calls()) {
    // Whether a call id is local depends on the client's present calls, so each added or removed
    // call can change the device call id, the local flag and the pick-up record. All are computed
    // again.
    callAdded_ = calls->ConnectOnChannelAdded([this](ILocalCallChannel::Ptr) { Update(); });
    callRemoved_ = calls->ConnectOnChannelRemoved([this](ILocalCallChannel::Ptr) { Update(); });
  }
  lastUpdate_ = std::chrono::steady_clock::now();
}

RemoteCallChannel::~RemoteCallChannel() {
  // The slots hold a plain pointer to this object, so the connections go before anything else is
  // torn down.
  callAdded_.reset();
  callRemoved_.reset();
  const unsigned live = --liveChannels;
  REMOTECALL_LOG << L"Delete remote call " << GetCallId() << L" Nb remoteCallChannel: " << live;
}

unsigned RemoteCallChannel::LiveCount() { return liveChannels; }

ILocalCallManager* RemoteCallChannel::Calls() const { return account_.GetLocalCallManager(); }

resip::Uri RemoteCallChannel::UserUri() const {
  try {
    // A failure to read the address gives a default Uri, so that the exception does not break off
    // an Update in progress.
    return account_.GetAddressOfRecord().uri();
  } catch (const std::exception&) {
    return resip::Uri();
  }
}

std::wstring RemoteCallChannel::GetId() const {
  // The device call id is preferred because it names a call of this client; otherwise the Call-ID
  // of the current dialog stands in. The pick-up record takes its callId from here too.
  const std::wstring device = GetDeviceCallId();
  return device.empty() ? GetCallId() : device;
}

bool RemoteCallChannel::GetDialogState(unsigned& out) const {
  if (!current_.state) return false;
  out = static_cast<unsigned>(*current_.state);
  return true;
}

bool RemoteCallChannel::GetDialogEvent(unsigned& out) const {
  if (!current_.event) return false;
  out = static_cast<unsigned>(*current_.event);
  return true;
}

bool RemoteCallChannel::GetDialogCode(int& out) const { return Copy(current_.code, out); }
bool RemoteCallChannel::GetDialogDuration(int& out) const { return Copy(current_.duration, out); }
std::wstring RemoteCallChannel::GetInfo() const { return Param(current_.remote, L"subject"); }

std::wstring RemoteCallChannel::GetMediaService() const { return Param(current_.remote, L"brisol-media-service"); }
std::wstring RemoteCallChannel::GetQueuedTimestamp() const {
  return Param(current_.remote, L"brisol-queued-timestamp");
}

bool RemoteCallChannel::GetHistoryReason(int& out) const {
  if (!current_.history || current_.history->entries.empty()) return false;
  out = static_cast<int>(current_.history->entries.front().kind);
  return true;
}

bool RemoteCallChannel::GetReferredBy(resip::Uri& out) const {
  if (!current_.referredBy) return false;
  out = *current_.referredBy;
  return true;
}

bool RemoteCallChannel::GetHistoryNote(HistoryNote& out) const {
  if (!current_.history || current_.history->entries.empty()) return false;
  const auto& entry = current_.history->entries.front();
  // Cleared first, so that names from an earlier use of the caller's object do not stay when this
  // entry has no usable party.
  out = HistoryNote();
  out.kind = static_cast<int>(entry.kind);
  if (entry.party) {
    try {
      const RemoteId party(*entry.party, false);
      out.partyName = party.GetDisplayName();
      out.partyNumber = party.GetNumberOrAddress();
    } catch (const std::invalid_argument&) {
      // A party with neither number nor address: the note names nobody.
    }
  }
  return true;
}

void RemoteCallChannel::AddDialog(const DialogInfo& dialog) {
  // An entry with the same id is left as it is, because emplace does not overwrite. New content
  // for a known dialog goes through UpdateDialog.
  dialogs_.emplace(dialog.id, dialog);
  Update();
}

void RemoteCallChannel::UpdateDialog(const DialogInfo& dialog) {
  const auto found = dialogs_.find(dialog.id);
  // An unknown id is not added here, though Update still runs and signals.
  if (found != dialogs_.end()) {
    // Without what the ringing dialog named, the call could no longer be
    // picked up once it talks.
    DialogInfo merged = dialog;
    KeepWhatTheDialogNamedBefore(merged, found->second);
    found->second = std::move(merged);
  }
  Update();
}

void RemoteCallChannel::RemoveDialog(const DialogInfo& dialog) {
  dialogs_.erase(dialog.id);
  // Without dialogs Update would have nothing to choose from, so the end is announced instead. The
  // current dialog is left untouched, and GetCallId still answers for listeners of the end signal.
  if (dialogs_.empty()) {
    Terminate();
  } else {
    Update();
  }
}

void RemoteCallChannel::Terminate() {
  REMOTECALL_LOG << L"RemoteCallChannel::Terminate: " << GetCallId();
  ended_();
}

bool RemoteCallChannel::GetTargetParameters(const resip::Uri& identity, Params& out) const {
  // The local side is tried first and wins when both sides have the same identity. On false, out
  // is left unchanged.
  if (current_.local.identity && *current_.local.identity == identity) {
    out = current_.local.targetParameters;
    return true;
  }
  if (current_.remote.identity && *current_.remote.identity == identity) {
    out = current_.remote.targetParameters;
    return true;
  }
  return false;
}

bool RemoteCallChannel::IsCallingPartyUser() const {
  if (!calling_.id) return false;
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  const std::wstring user = remote ? remote->GetUserId(L"") + L"@" + remote->GetDomain(L"") : L"@";
  return calling_.id->GetAddress() == user;
}

std::wstring RemoteCallChannel::GetDeviceCallId() const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  if (!remote || !remote->IsB2buaModeEnabled()) return std::wstring();
  const ILocalCallManager* calls = Calls();
  if (!calls) return std::wstring();
  // Dialogs are tried in id order, the local side before the remote, and an id counts only if the
  // local call manager knows it. A device id that belongs to a call elsewhere is passed over and
  // the search goes on.
  for (const auto& [id, dialog] : dialogs_) {
    if (!dialog.callId) continue;
    const std::wstring local = Param(dialog.local, L"device-call-id");
    if (!local.empty() && calls->IsLocalCallId(local)) {
      REMOTECALL_LOG << L"Local device call id is the actual call id :  " << local;
      return local;
    }
    const std::wstring other = Param(dialog.remote, L"device-call-id");
    if (!other.empty() && calls->IsLocalCallId(other)) {
      REMOTECALL_LOG << L"Remote device call id is the actual call id :  " << other;
      return other;
    }
  }
  return std::wstring();
}

bool RemoteCallChannel::CheckLocalCall() const {
  const ILocalCallManager* calls = Calls();
  if (!calls) return false;
  // The initial call id of either side is enough to make the call local. The call's present id is
  // tried after both.
  for (const DialogInfo::Participant* side : {&current_.local, &current_.remote}) {
    const std::wstring initial = Param(*side, L"initial-call-id");
    if (!initial.empty() && calls->IsLocalCallId(initial)) return true;
  }
  const std::wstring id = GetId();
  return !id.empty() && calls->IsLocalCallId(id);
}

bool RemoteCallChannel::CheckOwnAnswerPlace() const {
  Params params;
  if (!GetTargetParameters(UserUri(), params)) return false;
  const auto type = params.find(L"aptype");
  if (type == params.end()) return false;
  // This type counts as the user's own without a look at the settings, so it holds even when there
  // are none.
  if (type->second == L"mobile_voip") return true;
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  if (!remote) return false;
  // Places are matched by type alone: true means that the user has some place of this type, not
  // that it is the same device.
  for (const IRemoteSettings::AnswerPlace& place : remote->GetAnswerPlaces()) {
    if (place.type == type->second) return true;
  }
  return false;
}

void RemoteCallChannel::ComputePickup() {
  // Runs inside Update after the parties are set, since it reads both of them. Side 0 calls the
  // calling party and is the default when no case below applies.
  pickupSide_ = 0;
  ownAnswerPlace_ = CheckOwnAnswerPlace();
  if (ownAnswerPlace_) {
    // The user's own device keeps no part in the call: the pick-up calls
    // the other side.
    const resip::Uri user = UserUri();
    if (calling_.identity) {
      // If the user placed the call, the called party stays and is called, side 1; if someone else
      // did, the calling party is called, side 0. The called identity is consulted only when the
      // calling one is absent.
      pickupSide_ = *calling_.identity == user ? 1 : 0;
    } else if (called_.identity) {
      pickupSide_ = *called_.identity == user ? 0 : 1;
    }
  } else if (called_.parked) {
    // The pick-up calls the side opposite the parked or queued one. Parking on either side is
    // tested before queueing, so a parked caller with a queued called party gives side 1.
    pickupSide_ = 0;
  } else if (calling_.parked) {
    pickupSide_ = 1;
  } else if (called_.queued) {
    pickupSide_ = 0;
  } else if (calling_.queued) {
    pickupSide_ = 1;
  }

  // Dropped before the checks, so that a call which can no longer be picked up does not keep a
  // record from an earlier state.
  pickup_.reset();
  const std::wstring id = GetId();
  // A replaced dialog is identified by its call id and both tags, so without any one of them there
  // is no record and CanPickUp is false.
  if (id.empty() || calling_.tag.empty() || called_.tag.empty()) return;
  const bool early = current_.state == DialogInfo::early;
  const auto record = [&](const Party& target, const Party& other) {
    // Reads the target's address without a test, so each use below checks first that the target is
    // present.
    PickupRecord made;
    made.callId = id;
    made.targetTag = target.tag;
    made.otherTag = other.tag;
    made.target = *target.target;
    // A side known only by its target is called by that address.
    made.party = target.id ? *target.id : RemoteId(*target.target, std::wstring());
    made.earlyOnly = early;
    pickup_ = std::move(made);
  };
  if (pickupSide_ == 0 && calling_.target) {
    record(calling_, called_);
  } else if (called_.target) {
    record(called_, calling_);
  }
}

void RemoteCallChannel::Update() {
  if (dialogs_.empty()) return;
  // A copy, so the getters do not depend on the map entry, which may be erased later.
  current_ = ChooseCurrent(dialogs_);
  const bool receiver = current_.direction == DialogInfo::receiver;
  Party local = PartyOf(current_.local, current_.localTag);
  Party remote = PartyOf(current_.remote, current_.remoteTag);
  // Local and remote are seen from the device that reports the dialog. If it receives the call,
  // the remote side is the caller; with any other direction the local side is.
  calling_ = receiver ? std::move(remote) : std::move(local);
  called_ = receiver ? std::move(local) : std::move(remote);
  if (!receiver && calling_.target) {
    const std::wstring conference = Param(current_.local, L"ad-hoc-conf-id");
    if (!conference.empty()) {
      // Written to the party's own copy of the target, not to the dialog. It has to come before
      // ComputePickup, which copies this target into the record that PickUp calls.
      calling_.target->param(resip::ExtensionParameter("ad-hoc-conf-id")) =
          resip::Data(brisol::WideToUtf8(conference));
    }
  }
  stateText_ = StateTextOf(current_, calling_, called_);
  ComputePickup();
  // PickUp measures from this moment how long a waiting call has gone on waiting since.
  lastUpdate_ = std::chrono::steady_clock::now();
  localCall_ = CheckLocalCall();
  REMOTECALL_LOG << L"RemoteCallChannel::Update: " << GetId() << L" " << stateText_;
  // Signalled last, so that listeners read parties, state text, pick-up record and local flag that
  // belong together.
  updated_();
}

void RemoteCallChannel::GetPickupTags(std::wstring& toTag, std::wstring& fromTag) const {
  toTag = pickup_ ? pickup_->targetTag : std::wstring();
  fromTag = pickup_ ? pickup_->otherTag : std::wstring();
}

void RemoteCallChannel::PickUp() {
  if (!pickup_) return;
  ILocalCallManager* calls = Calls();
  if (!calls) return;
  const PickupRecord record = *pickup_;
  OutgoingCallRequest request;
  request.target = resip::NameAddr(record.target);
  request.target.displayName() = resip::Data(brisol::WideToUtf8(record.party.GetDisplayName()));
  // The INVITE goes to the far end's contact; the call is with its party.
  request.party = record.party;
  request.direction = SendRecv;
  request.holdOthers = true;
  ReplaceDialogInfo replaces;
  replaces.callId = brisol::WideToUtf8(record.callId);
  // The party that receives the INVITE finds its own dialog by its own tag
  // in to-tag (RFC 3891).
  replaces.toTag = brisol::WideToUtf8(record.targetTag);
  replaces.fromTag = brisol::WideToUtf8(record.otherTag);
  // True if the shown dialog was ringing at the last Update. The flag asks that the dialog be
  // replaced only while it is still ringing, so a call answered in the meantime is not taken over.
  replaces.earlyOnly = record.earlyOnly;
  request.replaces = std::move(replaces);
  // The party of the replaced dialog goes with the new call, with its
  // target parameters: a camped-on call keeps how long it has waited.
  const Party& replaced = pickupSide_ == 1 ? calling_ : called_;
  if (replaced.id) {
    request.replacedParty = *replaced.id;
    Params params;
    if (GetTargetParameters(replaced.id->GetNameAddr().uri(), params)) {
      if (const auto received = params.find(L"x-initial-received"); received != params.end()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                               lastUpdate_);
        const std::optional<long long> value = WholeNumber(received->second);
        if (value) {
          // The reported number is moved on by the whole seconds since the last Update: 40 with
          // 5.9 seconds passed becomes 45.
          received->second = std::to_wstring(*value + elapsed.count());
        } else {
          REMOTECALL_LOG << L"RemoteCallChannel::PickUp: x-initial-received is no number: "
                         << received->second;
          // A value that is no number cannot be moved on, so it is left out while the other
          // parameters still go with the call.
          params.erase(received);
        }
      }
      request.replacedProperties = std::move(params);
    }
  }
  REMOTECALL_LOG << L"RemoteCallChannel::PickUp: " << record.callId << L" (early only: "
                 << (record.earlyOnly ? L"yes" : L"no") << L")";
  calls->CreateOutgoing(request);
}

}  // namespace mdl
