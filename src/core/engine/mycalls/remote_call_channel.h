#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/call/ilocal_call_manager.h"
#include "engine/call/iremote_call_channel.h"
#include "engine/contact/remote_id.h"
#include "resip/uri.h"
#include "sip_manager/bodies/dialog_info.h"

namespace mdl {

class IUserAccount;

// One call of the user on any device, built from every dialog the server
// reports under its SIP Call-ID (forks and legs): who calls whom, what the
// user sees of it, whether it is this client's own, and how it is taken
// over here (an INVITE with Replaces to the party that stays). GUI thread.
class RemoteCallChannel : public IRemoteCallChannel {
 public:
  // One side of the call as the dialog shown describes it.
  struct Party {
    std::optional<RemoteId> id;
    bool internal = false;
    std::optional<resip::Uri> target;
    std::optional<resip::Uri> identity;
    std::wstring tag;
    std::wstring answerPlaceType;
    bool queued = false;
    bool parked = false;
  };
  // Who a pick-up calls and which dialog it replaces.
  struct PickupRecord {
    std::wstring callId;
    std::wstring targetTag;
    std::wstring otherTag;
    resip::Uri target;
    RemoteId party;
    bool earlyOnly = false;
  };

  RemoteCallChannel(IUserAccount& account, const DialogInfo& first);
  ~RemoteCallChannel() override;

  // IRemoteCallChannel
  std::wstring GetId() const override;
  bool GetDialogState(unsigned& out) const override;
  bool GetDialogEvent(unsigned& out) const override;
  bool GetDialogCode(int& out) const override;
  bool GetDialogDuration(int& out) const override;
  bool GetFromIdentity(RemoteId& out) const override { return Copy(calling_.id, out); }
  bool GetToIdentity(RemoteId& out) const override { return Copy(called_.id, out); }
  bool IsFromInternal() const override { return calling_.id && calling_.internal; }
  bool IsToInternal() const override { return called_.id && called_.internal; }
  std::wstring GetInfo() const override;
  bool GetHistoryNote(HistoryNote& out) const override;
  bool GetReferredBy(resip::Uri& out) const override;
  std::wstring GetFromAnswerPlace() const override { return calling_.answerPlaceType; }
  std::wstring GetToAnswerPlace() const override { return called_.answerPlaceType; }
  void GetLocalTargetParams(Params& out) const override { out = current_.local.targetParameters; }
  void GetRemoteTargetParams(Params& out) const override { out = current_.remote.targetParameters; }
  std::wstring GetStateText() const override { return stateText_; }
  std::wstring GetCallId() const override { return current_.callId.value_or(std::wstring()); }
  bool IsLocalCall() const override { return localCall_; }
  bool IsOnOwnAnswerPlace() const override { return ownAnswerPlace_; }
  bool CanPickUp() const override { return pickup_.has_value(); }
  bool IsPickupEarlyOnly() const override { return pickup_ && pickup_->earlyOnly; }
  void PickUp() override;
  NotifySignal::Connection ConnectOnUpdated(const NotifySignal::Slot& slot) override { return updated_.Connect(slot); }
  NotifySignal::Connection ConnectOnEnded(const NotifySignal::Slot& slot) override { return ended_.Connect(slot); }

  // The server's id of the call on a device (only in back-to-back mode):
  // the first dialog's "device-call-id" that names a call of this client.
  std::wstring GetDeviceCallId() const override;
  // The current dialog's remote "brisol-media-service" and
  // "brisol-queued-timestamp", empty when absent.
  std::wstring GetMediaService() const;
  std::wstring GetQueuedTimestamp() const;
  // 0: a pick-up calls the calling party; 1: the called party.
  int GetPickupSide() const { return pickupSide_; }
  const std::optional<PickupRecord>& GetPickupRecord() const { return pickup_; }
  const Party& GetCallingParty() const { return calling_; }
  const Party& GetCalledParty() const { return called_; }
  void GetPickupTags(std::wstring& toTag, std::wstring& fromTag) const override;
  std::wstring GetCallingPartyTag() const { return pickup_ ? calling_.tag : std::wstring(); }
  std::wstring GetCalledPartyTag() const { return pickup_ ? called_.tag : std::wstring(); }
  // The target parameters of the side whose identity is `identity`.
  bool GetTargetParameters(const resip::Uri& identity, Params& out) const;
  // The calling party is the signed-in user (user-id@domain).
  bool IsCallingPartyUser() const override;
  // The history's first entry (its kind, its party).
  bool GetHistoryReason(int& out) const;
  std::size_t GetDialogCount() const { return dialogs_.size(); }
  // The Call-ID's dialogs as known now, by dialog id.
  const std::map<std::wstring, DialogInfo>& GetDialogs() const { return dialogs_; }

  // The manager's intake of the Call-ID's dialogs.
  void AddDialog(const DialogInfo& dialog);
  void UpdateDialog(const DialogInfo& dialog);
  void RemoveDialog(const DialogInfo& dialog);
  // Announces the end; the manager lets the call go after it.
  void Terminate();

  static unsigned LiveCount();

 private:
  template <class T>
  static bool Copy(const std::optional<T>& value, T& out) {
    if (value) out = *value;
    return value.has_value();
  }
  void Update();
  void ComputePickup();
  bool CheckLocalCall() const;
  bool CheckOwnAnswerPlace() const;
  ILocalCallManager* Calls() const;
  resip::Uri UserUri() const;

  IUserAccount& account_;
  DialogInfo current_;
  bool ownAnswerPlace_ = false;
  bool localCall_ = false;
  NotifySignal updated_;
  NotifySignal ended_;
  Party calling_;
  Party called_;
  int pickupSide_ = 0;
  std::wstring stateText_;
  std::optional<PickupRecord> pickup_;
  std::map<std::wstring, DialogInfo> dialogs_;
  std::chrono::steady_clock::time_point lastUpdate_;
  ILocalCallManager::ChannelSignal::Connection callAdded_;
  ILocalCallManager::ChannelSignal::Connection callRemoved_;
};

// A dialog's tags and its sides' targets never change, but a server may
// say them only while the call rings (kamailio): what `fresh` leaves out
// is taken from what was `known` of the same dialog.
void KeepWhatTheDialogNamedBefore(DialogInfo& fresh, const DialogInfo& known);

}  // namespace mdl
