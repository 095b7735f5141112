#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace resip {
class Uri;
}

namespace mdl {

class RemoteId;

// A call of the user on any device, as the server's dialog list reports it.
// GUI thread.
class IRemoteCallChannel {
 public:
  typedef boost::shared_ptr<IRemoteCallChannel> Ptr;
  using Params = std::map<std::wstring, std::wstring>;
  using NotifySignal = Signal<void()>;
  // The first entry of the call's history: what happened to it before and
  // through whom (the party's name and number may be empty).
  struct HistoryNote {
    enum Kind : int { NoAnswer = 0, Diverted = 1, PickedUp = 2, Parked = 3 };
    int kind = NoAnswer;
    std::wstring partyName;
    std::wstring partyNumber;
  };

  // The dialog states of the list.
  enum DialogState : unsigned { Trying = 0, Proceeding = 1, Early = 2, Confirmed = 3, Terminated = 4 };

  virtual ~IRemoteCallChannel() = default;
  // The dialog's call id.
  virtual std::wstring GetId() const = 0;
  // False when the dialog carries no state.
  virtual bool GetDialogState(unsigned& out) const = 0;
  // How the dialog ended (the dialog list's event numbering: cancelled 0 up
  // to cti-remote-early-terminate 9), its status code and its age in
  // seconds; false when the dialog carries none.
  virtual bool GetDialogEvent(unsigned& out) const = 0;
  virtual bool GetDialogCode(int& out) const = 0;
  virtual bool GetDialogDuration(int& out) const = 0;
  // The server's id of the call on a device, in its back-to-back mode;
  // empty otherwise.
  virtual std::wstring GetDeviceCallId() const = 0;
  // The two parties of the dialog; false when absent.
  virtual bool GetFromIdentity(RemoteId& out) const = 0;
  virtual bool GetToIdentity(RemoteId& out) const = 0;
  // Whether the server marks that party as one of the organisation's own
  // ("brisol-user-type" "internal"); false when the party is unknown.
  virtual bool IsFromInternal() const = 0;
  virtual bool IsToInternal() const = 0;
  // The call's subject as the server gives it, empty without one.
  virtual std::wstring GetInfo() const = 0;
  // False when the server sent no history for the call.
  virtual bool GetHistoryNote(HistoryNote& out) const = 0;
  // Who referred the call here (the dialog's referred-by URI); false when
  // the dialog names nobody.
  virtual bool GetReferredBy(resip::Uri&) const { return false; }
  // True when the signed-in user is the calling party (false: the called).
  virtual bool IsCallingPartyUser() const = 0;
  // The kind of device each side takes the call on.
  virtual std::wstring GetFromAnswerPlace() const = 0;
  virtual std::wstring GetToAnswerPlace() const = 0;
  // The target parameters, name to value, of the dialog's local and remote
  // participant.
  virtual void GetLocalTargetParams(Params& out) const = 0;
  virtual void GetRemoteTargetParams(Params& out) const = 0;
  // What the user sees of the call: "Ringing", "Queued", "Parked",
  // "Connected" or "Disconnected".
  virtual std::wstring GetStateText() const = 0;
  // The SIP Call-ID of the dialog shown (GetId may be the server's id of the
  // call on a device instead).
  virtual std::wstring GetCallId() const = 0;
  // The call is this client's own, or sits on one of the user's own answer
  // places: a call list shows it there, not here.
  virtual bool IsLocalCall() const = 0;
  virtual bool IsOnOwnAnswerPlace() const = 0;
  // Whether the call can be taken over here, only while it rings when
  // early-only; PickUp places the call that replaces it (nothing without).
  virtual bool CanPickUp() const = 0;
  virtual bool IsPickupEarlyOnly() const = 0;
  // The tags of the dialog a pick-up takes over, as its INVITE's Replaces
  // names them (to-tag: the tag of the party whose leg is taken); empty when
  // the call cannot be picked up.
  virtual void GetPickupTags(std::wstring& toTag, std::wstring& fromTag) const = 0;
  virtual void PickUp() = 0;
  // The list reported the dialog anew; the dialog ended.
  virtual NotifySignal::Connection ConnectOnUpdated(const NotifySignal::Slot& slot) = 0;
  virtual NotifySignal::Connection ConnectOnEnded(const NotifySignal::Slot& slot) = 0;
};

}  // namespace mdl
