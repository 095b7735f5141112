#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/icall_control.h"
#include "engine/istoppable.h"
#include "engine/call/diversion_info.h"
#include "engine/call/transfer_options.h"
#include "engine/media/rtp_encryption_level.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IContact;
class IUserAccount;
class RemoteId;
class Session;
class VoiceChannel;

// Why an outgoing call failed, from its final failure response.
struct CallFailureInfo {
  std::int32_t statusCode = 0;
  std::wstring reasonPhrase;
  std::wstring warningCode;
  std::wstring warningHost;
  std::wstring warningText;
};

// One call of this device as the call rows, the call manager, the RPC and
// web handlers, the headset code and the call's own state machine see it.
// Actions post an event to the call's machine; questions are answered by
// the machine's current state. GUI thread.
class ILocalCallChannel : public ICallControl,
                          public IStoppable,
                          public boost::enable_shared_from_this<ILocalCallChannel> {
 public:
  // Where the call stands, as reported to its listeners.
  enum State : std::int32_t {
    StateConnecting = 0,
    StateCalling = 1,
    StateEarlyMedia = 2,
    StateRinging = 3,
    StateFailed = 4,
    StateConnected = 5,
    StateOnHold = 6,
    StateHolding = 7,
    StateResuming = 8,
    StateIdle = 9,
    StateDisconnecting = 10,
    StateDisconnected = 11,
    StateDeclining = 12,
    StateRemoteHold = 13,
    StateTransferring = 14,
    StateBlindTransferring = 15,
    StateTerminated = 16,
  };

  using Ptr = boost::shared_ptr<ILocalCallChannel>;
  using ChannelSignal = Signal<void(Ptr)>;
  // Input level, output level, perceived quality.
  using LevelsSignal = Signal<void(Ptr, int, int, int)>;
  using DurationSignal = Signal<void(Ptr, const boost::posix_time::time_duration&)>;
  using TextSignal = Signal<void(Ptr, const std::wstring&)>;
  using FlagSignal = Signal<void(Ptr, bool)>;
  using EncryptionSignal = Signal<void(Ptr, const RTPEncryptionLevel&)>;
  // Status code and the party the call went to.
  using TransferCompletedSignal = Signal<void(Ptr, long, const std::wstring&)>;
  // Whether it went through, whether it was a start, the status code.
  using RecordingSignal = Signal<void(Ptr, bool, bool, long)>;

  virtual std::wstring GetStateText() const = 0;
  virtual bool IsIncoming() const = 0;
  virtual std::wstring GetId() const = 0;
  virtual bool GetFailureInfo(CallFailureInfo& info) const = 0;
  virtual std::int32_t GetTerminatedReason() const = 0;
  virtual std::int32_t GetTerminatedDetail() const = 0;
  virtual resip::NameAddr GetRemoteNameAddr() const = 0;
  // The remote party as the call rows show it (name, number, identity);
  // made on first use from the remote name-address. Never null.
  virtual boost::shared_ptr<IContact> GetContact() const = 0;
  virtual std::int32_t GetRecordState() const = 0;
  virtual bool IsRecording() const = 0;
  virtual void SetRecordState(bool recording) = 0;
  virtual RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& slot) = 0;
  virtual TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& slot) = 0;
  virtual TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& slot) = 0;
  virtual ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& slot) = 0;
  virtual ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& slot) = 0;
  virtual void AnswerClickWithText(std::wstring text) = 0;
  virtual ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& slot) = 0;
  virtual void HangupClick() = 0;
  virtual void HoldClick() = 0;
  virtual void UnholdClick() = 0;
  virtual void TransferClick() = 0;
  virtual void TransferCancelClick() = 0;
  virtual void SilenceRingerClick() = 0;
  virtual void UnsilenceRingerClick() = 0;
  virtual bool IsInitial() const = 0;
  virtual bool CanAnswer() const = 0;
  virtual bool CanHangup() const = 0;
  virtual bool IsTalking() const = 0;
  virtual bool IsOnLocalHold() const = 0;
  virtual bool IsTransferring() const = 0;
  virtual bool CanTransfer() const = 0;
  virtual bool IsPreparingTransferOnHold() const = 0;
  virtual bool IsRinging() const = 0;
  virtual bool IsTransferFailed() const = 0;
  virtual bool IsStateActive() const = 0;
  virtual State GetState() const = 0;
  virtual boost::shared_ptr<Session> GetSession() const = 0;
  virtual bool GetExtraAddress(resip::NameAddr& address) const = 0;
  virtual void SetInputMute(bool mute) = 0;
  virtual bool IsInputMuted() const = 0;
  virtual void HeadsetAcceptCall() = 0;
  virtual void HeadsetTerminateCall() = 0;
  virtual void HeadsetHoldCall() = 0;
  virtual void HeadsetResumeCall() = 0;
  virtual boost::posix_time::ptime GetStartTime() const = 0;
  // Who diverted the call here, first diverter first (the INVITE's
  // Diversion headers); empty for a call that was not diverted, and for a
  // call without SIP signalling of its own here.
  virtual std::vector<DiversionInfo> GetDiversionInfo() const { return {}; }
  virtual boost::posix_time::time_duration GetDuration() const = 0;
  virtual std::wstring GetCallIdText() const = 0;
  virtual std::wstring GetSessionText() const = 0;
  virtual bool MatchesCallId(const std::wstring& callId) const = 0;
  virtual ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& slot) = 0;
  virtual ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& slot) = 0;
  virtual LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& slot) = 0;
  virtual DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& slot) = 0;
  virtual EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& slot) = 0;
  virtual TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& slot) = 0;
  virtual FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& slot) = 0;
  virtual ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& slot) = 0;
  virtual TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& slot) = 0;
  virtual bool GetOutgoingFlag() const = 0;
  // The user's own call into the ad-hoc conference (fixed at creation); the
  // conference row stands for it.
  virtual bool IsAdHocConferenceCall() const { return false; }
  // A call that took over a camped-on call: the party it waits for and the
  // seconds since the call first came in (-1 when unknown). False for any
  // other call.
  virtual bool GetCampOnInfo(RemoteId&, std::int32_t&) const { return false; }
  // The text the call came with: the INVITE's Subject, else the "subject"
  // of the dialog it replaced; empty when neither.
  virtual std::wstring GetCallInformation() const { return {}; }
  // Whether a park would go anywhere now: a readable park server that is
  // not the other party, and a state that takes a transfer.
  virtual bool GetParkState() const { return false; }
  // 2: the call cannot be recorded (no session, or the far end refused
  // recording); 1: the far end records on request; 0: not known.
  virtual std::int32_t GetRecordingAvailability() const { return 2; }
  // The call came through a queue or attendant group that it can be sent
  // back to (CampOnClick), and it takes a transfer now.
  virtual bool CanRequeue() const { return false; }
  // The user the call was first meant for, as the server names it in the
  // INVITE ("X-Brisol-Original-Target-User", UTF-8, a display name in quotes
  // allowed); empty when the call carries none.
  virtual std::string GetInitialTargetUser() const { return {}; }

  // --- transfer, park and camp-on ---
  // Each only hands the request to the call's machine, which holds the call,
  // sends the REFER and reports through transferSucceeded or
  // transferUnsuccessful. OperationNotPossible: nothing was started.
  // An attended transfer to `other`, another call of this device; refused
  // while an earlier partner is still set.
  virtual OperationResult TransferTo(boost::shared_ptr<ICallControl> other) = 0;
  // A transfer to an address; the first two flags add the server's
  // "diversion-bypass" and "transfer-to-voicemail" to the target, the last
  // three are wait for the final NOTIFY, hold first, hold without music.
  virtual OperationResult TransferTo(const RemoteId& target, bool diversionBypass, bool toVoicemail,
                                     bool waitForFinalNotify, bool holdBeforeTransfer, bool holdWithoutMusic) = 0;
  virtual OperationResult TransferToNameAddr(const RemoteId& target, const TransferOptions& options) = 0;
  // A blind transfer to the account's park server.
  virtual void ParkClick() = 0;
  // A blind transfer back to the attendant group the call came from.
  virtual void CampOnClick() = 0;
  // A camp-on of the call at `target` (with "x-camp-on" and, when known, the
  // attendant group and domain the call came through); `holdAndWait` holds
  // the call first and waits for the final NOTIFY. A target that is the
  // call's own queue is CampOnClick (OperationDone).
  virtual OperationResult CampOnTo(const RemoteId& target, bool holdAndWait) = 0;

  // Hooks the call's machine runs as its states are entered and left; a
  // call without a machine of its own (the server's calls) runs none.
  virtual void DoProxyHookA() {}
  virtual void DoProxyHookB() {}
  virtual void DoProxyHookC() {}
  virtual void DoCallingEntry() {}
  virtual void DoFailedEntry() {}
  virtual void DoFailedExit() {}
  virtual void DoInitialEntry() {}
  virtual void StartRejectStep() {}
  virtual void DoDisconnectingOutgoingEntry() {}
  virtual void DoDisconnectingIncomingEntry() {}
  virtual void DoRejectingEntry() {}
  virtual void DoTransferringEntry() {}
  virtual void DoTransferringExit() {}
  virtual void DoBlindTransferringExit() {}
  virtual OperationResult DoHoldingOtherEntry() { return OperationNotPossible; }
  virtual void DoHoldingOtherExit() {}
  virtual void DoAttendedTransferringReplacesExit() {}
  virtual void DoUserInitiatedTransferEntry() {}
  virtual void DoInitOutgoing() {}
  virtual void StartAsyncDelayedRemovalTimer(int ms) = 0;
  virtual void SetStatus(const State& state) = 0;
  virtual IUserAccount& GetUserAccount() = 0;
  virtual void StartDurationTimer() = 0;
  virtual void StopDurationTimer() = 0;

  // --- the call manager's suspension around a change of sound devices ---
  // Stops the call's playout and sending, remembering which ran; the resume
  // restarts only those (a held call stays silent). False when the call has
  // no media leg; throws the media library's exception when it fails.
  virtual bool SuspendMedia() = 0;
  virtual bool ResumeMedia() = 0;

  // Whether a REFER the far end sent is being answered: its subscription is
  // still alive. False for calls that take no REFER.
  virtual bool HasValidHandle() const { return false; }
  // The call's media channel; null without one (released, not made yet, or
  // a call whose media are elsewhere).
  virtual VoiceChannel* GetVoiceChannel() const { return nullptr; }
  // How the call's SDP is handled: 2 for every kind of call of this program.
  virtual std::int32_t GetSdpMode() const { return 2; }
  // The "org-cid" of the Referred-By of the INVITE that brought the call
  // (the call the server moved here); empty without one or without a session.
  virtual std::wstring GetOriginalCallId() const { return {}; }
  // Why the call was diverted here: the first non-empty "reason" of the
  // INVITE's Diversion headers, "unknown" when none carries one, empty
  // without Diversion headers or session.
  virtual std::wstring GetDiversionReason() const { return {}; }
  // The server's call details as they change; only calls the server places
  // have them: the others give an empty connection.
  virtual ChannelSignal::Connection ConnectOnCallDetails(const ChannelSignal::Slot&) { return {}; }
  // Plays the sound file `path` once, heard by the user only (not sent to
  // the far end), in place of a file playing at our side. Nothing without a media
  // channel; throws the media library's exception for a file it cannot play.
  virtual void PlayAlertSound(const std::wstring&) {}

  // --- requests inside a connected call ---
  // Asks the server to start (true) or stop recording the call; the outcome
  // comes through ConnectOnRecordingRequestCompleted. One request at a time:
  // another while one is pending is ignored.
  virtual void RequestRecording(bool start) = 0;
  // One DTMF tone: 0-9 the digits, 10 "*", 11 "#". False, with nothing
  // sent, unless the call is connected (status 5) and the tone went out.
  virtual bool SendDtmf(int tone) = 0;
};

}  // namespace mdl
