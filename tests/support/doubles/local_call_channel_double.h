/*
 * Keeps a call as plain public fields and signals: the getters read the fields, the Connect
 * methods hand slots to the signals, and the click, hold and transfer requests add a line to
 * `actions` without moving the call to another state. The test therefore plays the other side.
 * After a request it calls Move, or raises a signal itself, to let the listener see a result.
 * SetState derives the usual flags from one state, and a test that wants an unusual mix changes
 * single fields after it.
 */
#pragma once
// A call channel without a call: a test sets what its questions answer
// (state, text, what it allows) and raises its signals; every action it is
// asked for is written to `actions` in order ("AnswerClickWithText:",
// "HangupClick", "HoldClick", ...), so a test reads what a window did.

#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "engine/call/diversion_info.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "resip/name_addr.h"

namespace doubles {

// `Base` is ILocalCallChannel, or an interface that extends it (the CTI
// call's): its own operations are then the deriving double's.
template <class Base>
struct LocalCallChannelDoubleOf : Base {
  using typename Base::State;
  using typename Base::Ptr;
  using typename Base::OperationResult;
  using typename Base::OutcomeSignal;
  using typename Base::TerminatedSignal;
  using typename Base::StoppedSignal;
  using typename Base::StoppedSlot;
  using typename Base::RecordingSignal;
  using typename Base::TextSignal;
  using typename Base::ChannelSignal;
  using typename Base::LevelsSignal;
  using typename Base::DurationSignal;
  using typename Base::EncryptionSignal;
  using typename Base::TransferCompletedSignal;
  using typename Base::FlagSignal;
  using Base::StateConnecting;
  using Base::StateRinging;
  using Base::StateConnected;
  using Base::StateOnHold;
  using Base::StateTransferring;
  using Base::StateTerminated;
  using Base::StateDisconnecting;
  using Base::StateDisconnected;
  using Base::OperationDone;
  using Base::OperationPending;
  using Base::OperationNotPossible;

  // The usual answers of a call in `state`, as the real channel gives them.
  void SetState(State s, const std::wstring& text) {
    // Overwrites every flag derived below, so a test's own choice for one of them, such as
    // `canAnswer`, has to be set after this call. `transferring`, `transferFailed`, `muted` and
    // `recordState` are not touched and keep their values.
    state = s;
    stateText = text;
    canAnswer = s == StateRinging;
    // Connecting, ringing, connected, on hold and transferring leave the hangup possible; the
    // three ending states rule it out.
    canHangup = s != StateTerminated && s != StateDisconnecting && s != StateDisconnected;
    ringing = s == StateRinging;
    talking = s == StateConnected;
    // A transfer in preparation counts as held here, so IsHeld and IsOnLocalHold are true in
    // StateTransferring as well. This line has to stay before the next one, which reads
    // `localHold`.
    localHold = s == StateOnHold || s == StateTransferring;
    // For example, StateOnHold gives `localHold` true and so `canTransfer` true, while `talking`
    // is false and `canHold` is OperationNotPossible. StateRinging gives false for both
    // `localHold` and `canTransfer`.
    canTransfer = s == StateConnected || localHold;
    canHold = s == StateConnected ? OperationPending : OperationNotPossible;
    // Cleared for whatever state is given, StateConnecting too. A test that needs a call still in
    // its first state leaves SetState out or sets `initial` again afterwards.
    initial = false;
  }
  // Sets the state and raises the state signal, as the channel does.
  void Move(State s, const std::wstring& text) {
    // The fields change before the signal goes out, because a slot usually asks the channel for
    // its state and flags at once and would otherwise read the old ones.
    SetState(s, text);
    stateChanged(Self());
  }
  // Works only while a boost::shared_ptr owns the double; on a plain local object shared_from_this
  // has no owner to share and throws. The cast brings the pointer to the type that the channel's
  // signals carry, which can be more derived than what shared_from_this returns. Move depends on
  // it, so the same condition holds there.
  Ptr Self() { return boost::static_pointer_cast<typename Ptr::element_type>(this->shared_from_this()); }
  void SetRemote(const std::wstring& displayName, const std::wstring& number) {
    mdl::RemoteId id(number, number.find(L'@') == std::wstring::npos ? L"" : number, displayName, L"", false);
    // Puts a new contact in place of the old one and raises no signal. A listener that has already
    // read the contact sees the new one only when it asks again, for instance after the test
    // raises `channelUpdated`.
    contact = boost::make_shared<mdl::IContact>(boost::make_shared<mdl::Contact>(id));
  }

  // --- ICallControl ---
  void Intrude(int) override {}
  void InitOutgoing() override {}
  void AnswerClick() override { actions.push_back(L"AnswerClick"); }
  // Pending means that the result comes later, and here it comes from the test: neither
  // `localHold` nor `state` changes until it calls Move or sets them.
  OperationResult Hold() override { actions.push_back(L"Hold"); return OperationPending; }
  OperationResult CanHold() override { return canHold; }
  OperationResult Unhold() override { actions.push_back(L"Unhold"); return OperationPending; }
  void Hangup() override { actions.push_back(L"Hangup"); }
  bool IsHeld() const override { return localHold; }
  bool IsAlerting() const override { return ringing; }
  // Looks at StateTerminated alone, so a call in StateDisconnecting or StateDisconnected is not
  // yet terminated by this answer, although SetState has already made `canHangup` false.
  bool IsTerminated() const override { return state == StateTerminated; }
  // This method and the five after it connect to the one `outcome` signal. Raising it runs the
  // slots of success and failure, hold, unhold and transfer alike, so a test that wants a single
  // outcome should have only that slot connected.
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& s) override {
    return outcome.Connect(s);
  }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& s) override {
    return terminated.Connect(s);
  }

  // --- IStoppable ---
  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& s) override { return stopped.Connect(s); }

  // --- ILocalCallChannel ---
  std::wstring GetStateText() const override { return stateText; }
  bool IsIncoming() const override { return incoming; }
  std::wstring GetId() const override { return id; }
  bool GetFailureInfo(mdl::CallFailureInfo& info) const override {
    // Without a failure the caller's `info` is left as it was, so it is meaningful only after a
    // true result.
    if (!hasFailure) return false;
    info = failure;
    return true;
  }
  std::int32_t GetTerminatedReason() const override { return 0; }
  std::int32_t GetTerminatedDetail() const override { return 0; }
  // Parsed from the text at each call, so a test can change the field at any time, but it must
  // hold a well-formed SIP name and address.
  resip::NameAddr GetRemoteNameAddr() const override { return resip::NameAddr(resip::Data(remoteNameAddr)); }
  boost::shared_ptr<mdl::IContact> GetContact() const override { return contact; }
  std::int32_t GetRecordState() const override { return recordState; }
  bool IsRecording() const override { return recordState != 0; }
  void SetRecordState(bool recording) override {
    // The request is written down and `recordState` stays as it is. IsRecording follows only when
    // the test sets that field, as it would after the recording was confirmed.
    actions.push_back(recording ? L"SetRecordState:1" : L"SetRecordState:0");
  }
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& s) override {
    return recordingCompleted.Connect(s);
  }
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& s) override { return moveStatus.Connect(s); }
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& s) override { return parkStatus.Connect(s); }
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& s) override { return talk.Connect(s); }
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& s) override { return hold.Connect(s); }
  // The text follows the colon unchanged: answering with "One moment" adds
  // "AnswerClickWithText:One moment", and an empty text leaves just the name and colon.
  void AnswerClickWithText(std::wstring text) override { actions.push_back(L"AnswerClickWithText:" + text); }
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& s) override {
    return answerRequested.Connect(s);
  }
  void HangupClick() override { actions.push_back(L"HangupClick"); }
  void HoldClick() override { actions.push_back(L"HoldClick"); }
  void UnholdClick() override { actions.push_back(L"UnholdClick"); }
  void TransferClick() override { actions.push_back(L"TransferClick"); }
  void TransferCancelClick() override { actions.push_back(L"TransferCancelClick"); }
  void SilenceRingerClick() override { actions.push_back(L"SilenceRingerClick"); }
  void UnsilenceRingerClick() override { actions.push_back(L"UnsilenceRingerClick"); }
  OperationResult TransferTo(boost::shared_ptr<mdl::ICallControl>) override {
    // The other call is not kept, and `transferTarget` stays as it was. A different name from the
    // overload below lets a test tell a transfer to a call from one to an address.
    actions.push_back(L"TransferToCall");
    return transferResult;
  }
  // "TransferTo:<number or address>:" and the five flags as 0 and 1, in order.
  OperationResult TransferTo(const mdl::RemoteId& target, bool bypass, bool voicemail, bool waitForFinal, bool hold,
                             bool withoutMusic) override {
    std::wstring flags;
    // The list fixes the order of the digits, and tests compare the whole text, so a reordering
    // would break them. With `bypass` and `hold` true and the rest false the flags are "10010",
    // and a target that gives "101" is written as "TransferTo:101:10010". `hold` is the parameter
    // here and hides the signal of the same name.
    for (bool flag : {bypass, voicemail, waitForFinal, hold, withoutMusic}) flags += flag ? L'1' : L'0';
    actions.push_back(L"TransferTo:" + target.GetNumberOrAddress() + L":" + flags);
    // Kept whole because the text above holds only the number or address, not the display name.
    // The next call of this overload replaces it.
    transferTarget = target;
    return transferResult;
  }
  OperationResult TransferToNameAddr(const mdl::RemoteId&, const mdl::TransferOptions&) override {
    actions.push_back(L"TransferToNameAddr");
    return transferResult;
  }
  void ParkClick() override { actions.push_back(L"ParkClick"); }
  void CampOnClick() override { actions.push_back(L"CampOnClick"); }
  // "CampOnTo:<number or address>:" and the hold flag as 0 or 1.
  OperationResult CampOnTo(const mdl::RemoteId& target, bool holdAndWait) override {
    // A target that gives "101" with `holdAndWait` set is written as "CampOnTo:101:1". The answer
    // is shared with the transfers, so setting `transferResult` changes both.
    actions.push_back(L"CampOnTo:" + target.GetNumberOrAddress() + (holdAndWait ? L":1" : L":0"));
    return transferResult;
  }
  // A call that came as a camp-on: `campOnParty` names its party,
  // `campOnCall` alone leaves it unknown; `campOnWaited` seconds.
  bool GetCampOnInfo(mdl::RemoteId& party, std::int32_t& initialReceived) const override {
    // Either field is enough to make this a camp-on call. With neither, both output arguments are
    // left untouched.
    if (!campOnParty && !campOnCall) return false;
    // With `campOnCall` alone the caller's `party` keeps what it held before, which is how an
    // unknown party shows. The waiting time is still written, as -1 unless the test set it.
    if (campOnParty) party = *campOnParty;
    initialReceived = campOnWaited;
    return true;
  }
  void RequestRecording(bool start) override { actions.push_back(start ? L"RequestRecording:1" : L"RequestRecording:0"); }
  bool SendDtmf(int tone) override {
    // Recorded before the state is looked at, so a tone sent to a call that is not connected
    // appears in `actions` even though the answer is false.
    actions.push_back(L"SendDtmf:" + std::to_wstring(tone));
    return state == StateConnected;
  }
  bool IsInitial() const override { return initial; }
  bool CanAnswer() const override { return canAnswer; }
  bool CanHangup() const override { return canHangup; }
  bool IsTalking() const override { return talking; }
  bool IsOnLocalHold() const override { return localHold; }
  bool IsTransferring() const override { return transferring; }
  bool CanTransfer() const override { return canTransfer; }
  // Read from the state, unlike IsTransferring, which has a field of its own that SetState leaves
  // alone. After Move to StateTransferring this is true and IsTransferring is still false unless
  // the test sets it.
  bool IsPreparingTransferOnHold() const override { return state == StateTransferring; }
  bool IsRinging() const override { return ringing; }
  bool IsTransferFailed() const override { return transferFailed; }
  bool IsStateActive() const override { return talking; }
  State GetState() const override { return state; }
  boost::shared_ptr<mdl::Session> GetSession() const override { return {}; }
  bool GetExtraAddress(resip::NameAddr& address) const override {
    // An empty text stands for no address: the result is false and `address` is not written. Any
    // other text is parsed on each call and must be valid SIP.
    if (extraAddress.empty()) return false;
    address = resip::NameAddr(resip::Data(extraAddress));
    return true;
  }
  // Takes effect at once and adds nothing to `actions`; a test reads `muted` to see the last
  // value.
  void SetInputMute(bool mute) override { muted = mute; }
  bool IsInputMuted() const override { return muted; }
  void HeadsetAcceptCall() override {}
  void HeadsetTerminateCall() override {}
  void HeadsetHoldCall() override {}
  void HeadsetResumeCall() override {}
  boost::posix_time::ptime GetStartTime() const override { return startTime; }
  std::vector<mdl::DiversionInfo> GetDiversionInfo() const override { return diversions; }
  boost::posix_time::time_duration GetDuration() const override { return duration; }
  std::wstring GetCallIdText() const override { return sipCallId; }
  std::wstring GetSessionText() const override { return {}; }
  // An exact comparison with the whole text, so case and the part after "@" count: "abc" does not
  // match the default "abc@host".
  bool MatchesCallId(const std::wstring& callId) const override { return callId == sipCallId; }
  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& s) override {
    return stateChanged.Connect(s);
  }
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& s) override {
    return channelUpdated.Connect(s);
  }
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& s) override {
    return levelsChanged.Connect(s);
  }
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& s) override {
    return durationChanged.Connect(s);
  }
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& s) override {
    return encryptionChanged.Connect(s);
  }
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& s) override {
    return transferCompleted.Connect(s);
  }
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& s) override { return micTooLow.Connect(s); }
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& s) override {
    return holdReminder.Connect(s);
  }
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& s) override {
    return incompatibleMedia.Connect(s);
  }
  // The channel's flag marks a hidden auxiliary call.
  bool GetOutgoingFlag() const override { return hidden; }
  bool IsAdHocConferenceCall() const override { return adHocConferenceCall; }
  std::wstring GetCallInformation() const override { return callInformation; }
  bool GetParkState() const override { return parkState; }
  bool CanRequeue() const override { return canRequeue; }
  std::string GetInitialTargetUser() const override { return initialTargetUser; }
  std::int32_t GetRecordingAvailability() const override { return recordingAvailability; }

  // The machine's hooks: nothing to do without a machine.
  void DoProxyHookA() override {}
  void DoProxyHookB() override {}
  void DoProxyHookC() override {}
  void DoCallingEntry() override {}
  void DoFailedEntry() override {}
  void DoFailedExit() override {}
  void DoInitialEntry() override {}
  void StartRejectStep() override {}
  void DoDisconnectingOutgoingEntry() override {}
  void DoDisconnectingIncomingEntry() override {}
  void DoRejectingEntry() override {}
  void DoTransferringEntry() override {}
  void DoTransferringExit() override {}
  void DoBlindTransferringExit() override {}
  OperationResult DoHoldingOtherEntry() override { return OperationDone; }
  void DoHoldingOtherExit() override {}
  void DoAttendedTransferringReplacesExit() override {}
  void DoUserInitiatedTransferEntry() override {}
  void DoInitOutgoing() override {}
  void StartAsyncDelayedRemovalTimer(int) override {}
  // Changes the bare state only. The flags keep the values of the last SetState and no signal is
  // raised, so the answers can disagree: a call set to StateConnected this way still has `talking`
  // false if it was ringing.
  void SetStatus(const State& s) override { state = s; }
  // The result is a reference, so there is no empty value to return. Code that asks for the
  // account stops with this exception instead of going on with a made-up one.
  mdl::IUserAccount& GetUserAccount() override { throw std::logic_error("no account in the channel double"); }
  void StartDurationTimer() override {}
  void StopDurationTimer() override {}
  bool SuspendMedia() override { return true; }
  bool ResumeMedia() override { return true; }

  std::wstring id = L"7";
  std::wstring sipCallId = L"abc@host";
  std::string remoteNameAddr = "<sip:anna@example.com>";
  // The defaults describe an outgoing call being set up. They agree with the flags SetState gives
  // for StateConnecting, except that `initial` is still true.
  State state = StateConnecting;
  std::wstring stateText = L"Calling";
  bool incoming = false;
  bool hidden = false;
  bool adHocConferenceCall = false;
  // The Subject the call came with.
  std::wstring callInformation;
  bool parkState = false;
  bool canRequeue = false;
  // "X-Brisol-Original-Target-User" of the INVITE.
  std::string initialTargetUser;
  std::int32_t recordingAvailability = 0;
  // A call that waits for this party (camp-on), and the seconds since it
  // first came in (-1: unknown).
  std::optional<mdl::RemoteId> campOnParty;
  std::int32_t campOnWaited = -1;
  bool initial = true;
  bool canAnswer = false;
  bool canHangup = true;
  // The answer of the three transfer methods and of CampOnTo; set it to OperationNotPossible to
  // try a refusal.
  OperationResult transferResult = OperationPending;
  // The target of the last transfer to an address.
  std::optional<mdl::RemoteId> transferTarget;
  bool ringing = false;
  bool talking = false;
  bool localHold = false;
  bool transferring = false;
  bool canTransfer = false;
  bool campOnCall = false;
  bool transferFailed = false;
  bool muted = false;
  // The queue's support address the server gave the call (SIP text); empty: none.
  std::string extraAddress;
  // An OperationResult and not a bool, because CanHold returns it directly; SetState makes it
  // OperationPending for a connected call.
  OperationResult canHold = OperationNotPossible;
  std::int32_t recordState = 0;
  bool hasFailure = false;
  mdl::CallFailureInfo failure;
  // Zero until a test sets it. It is not worked out from `startTime`, and changing it does not
  // raise `durationChanged`.
  boost::posix_time::time_duration duration;
  // Not a date-time: a call that has not started.
  boost::posix_time::ptime startTime;
  std::vector<mdl::DiversionInfo> diversions;
  // Present from the start, so code that reads the contact without a check works by default. A
  // test for a call without a contact resets the pointer.
  boost::shared_ptr<mdl::IContact> contact =
      boost::make_shared<mdl::IContact>(boost::make_shared<mdl::Contact>(mdl::RemoteId(
          L"", L"anna@example.com", L"Anna Berg", L"", false)));
  // Oldest first, and nothing here empties it. A test that looks at one step alone clears it
  // before that step.
  mutable std::vector<std::wstring> actions;

  OutcomeSignal outcome;
  TerminatedSignal terminated;
  StoppedSignal stopped;
  RecordingSignal recordingCompleted;
  TextSignal moveStatus;
  TextSignal parkStatus;
  ChannelSignal talk;
  ChannelSignal hold;
  ChannelSignal answerRequested;
  // Move raises this one; the other signals wait for the test to raise them directly.
  ChannelSignal stateChanged;
  ChannelSignal channelUpdated;
  LevelsSignal levelsChanged;
  DurationSignal durationChanged;
  EncryptionSignal encryptionChanged;
  TransferCompletedSignal transferCompleted;
  FlagSignal micTooLow;
  ChannelSignal holdReminder;
  TextSignal incompatibleMedia;
};

using LocalCallChannelDouble = LocalCallChannelDoubleOf<mdl::ILocalCallChannel>;

// The same channel marked as an intercom call.
struct IntercomChannelDouble : LocalCallChannelDouble, mdl::IIntercomChannel {
  int GetOrigin() const override { return origin; }
  int origin = 0;
};

}  // namespace doubles
