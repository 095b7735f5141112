/*
 * Replaces a channel's requests, queries and report connections with ones the test controls, while
 * the object remains a LocalCallChannel to its callers. A request only adds its text to `took` and
 * may throw; it changes no state. Queries answer from public fields, and slots attach to this
 * class's own signals, which the test fires directly or through Report and End. The channel must
 * be owned by a shared_ptr before it reports.
 */
#pragma once
// A real call channel whose requests only note what reached it, whose
// answers the test sets and whose reports the test fires: what a proxy does
// with each shows.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "engine/call/transfer_options.h"
#include "engine/contact/remote_id.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"

namespace calltest {

class SpyChannel : public mdl::LocalCallChannel {
 public:
  // The base call uses the parameter `target`, since the member of that name is not yet
  // constructed at that point.
  SpyChannel(CallRig& rig, const std::wstring& id, const resip::NameAddr& target = CallRig::Caller())
      : mdl::LocalCallChannel(id, rig.Context(), target, rig.Maker(), false), target(target) {}

  resip::NameAddr target;
  // The SIP Call-IDs this leg claims.
  std::vector<std::wstring> callIds;
  // Set by the test alone: SetRecordState and RequestRecording are noted but leave it as it is.
  bool recordingNow = false;

  std::vector<std::string> took;
  std::string throwFrom;
  // Requests such as Hangup do not move it; it changes through Report or by direct assignment.
  State state = StateConnecting;
  // Shared by CanHangup and IsTalking, and inverted for IsRinging, so the spy is either talking or
  // ringing, never both.
  bool flag = true;

  void Note(const std::string& what) {
    took.push_back(what);
    // The whole text must match, arguments included: "SetInputMute(1)" throws for muting but not
    // for unmuting. With "media " in front, as in "media Hold", the media exception is thrown
    // instead. Either way the request is already in `took`.
    if (throwFrom == what) throw std::runtime_error("refused by the test");
    if (throwFrom == "media " + what) throw RidiZoziveviz("media step", 7);
  }

  void InitOutgoing() override { Note("InitOutgoing"); }
  void AnswerClick() override { Note("AnswerClick"); }
  void AnswerClickWithText(std::wstring text) override { Note("AnswerClickWithText(" + Narrow(text) + ")"); }
  void Hangup() override { Note("Hangup"); }
  void HangupClick() override { Note("HangupClick"); }
  void HoldClick() override { Note("HoldClick"); }
  void UnholdClick() override { Note("UnholdClick"); }
  void TransferClick() override { Note("TransferClick"); }
  void TransferCancelClick() override { Note("TransferCancelClick"); }
  void SilenceRingerClick() override { Note("SilenceRingerClick"); }
  void UnsilenceRingerClick() override { Note("UnsilenceRingerClick"); }
  void SetInputMute(bool mute) override { Note(std::string("SetInputMute(") + (mute ? "1" : "0") + ")"); }
  void HeadsetAcceptCall() override { Note("HeadsetAcceptCall"); }
  void HeadsetTerminateCall() override { Note("HeadsetTerminateCall"); }
  void HeadsetHoldCall() override { Note("HeadsetHoldCall"); }
  void HeadsetResumeCall() override { Note("HeadsetResumeCall"); }
  // Hold answers pending and Unhold done, so the two results can be told apart behind a proxy.
  OperationResult Hold() override {
    Note("Hold");
    return OperationPending;
  }
  OperationResult Unhold() override {
    Note("Unhold");
    return OperationDone;
  }
  bool SuspendMedia() override {
    Note("SuspendMedia");
    return true;
  }
  bool ResumeMedia() override {
    Note("ResumeMedia");
    return true;
  }
  void SetRecordState(bool on) override { Note(std::string("SetRecordState(") + (on ? "1" : "0") + ")"); }
  void Stop() override { Note("Stop"); }
  void ParkClick() override { Note("ParkClick"); }
  void CampOnClick() override { Note("CampOnClick"); }
  OperationResult CampOnTo(const mdl::RemoteId& target, bool holdAndWait) override {
    Note("CampOnTo(" + Aor(target) + (holdAndWait ? " 1)" : " 0)"));
    return OperationPending;
  }
  void RequestRecording(bool start) override { Note(std::string("RequestRecording(") + (start ? "1" : "0") + ")"); }
  bool SendDtmf(int tone) override {
    Note("SendDtmf(" + std::to_string(tone) + ")");
    return true;
  }
  OperationResult TransferTo(boost::shared_ptr<mdl::ICallControl> other) override {
    // A null call is accepted and noted as "none".
    Note(std::string("TransferTo(") + (other ? "call" : "none") + ")");
    return OperationPending;
  }
  OperationResult TransferTo(const mdl::RemoteId& target, bool bypass, bool voicemail, bool wait, bool holdFirst,
                             bool plainHold) override {
    // The flags follow as five digits in parameter order: bypass, wait and holdFirst set, the
    // others not, gives "10110" after the address.
    Note("TransferTo(" + Aor(target) + " " + std::to_string(bypass) +
         std::to_string(voicemail) + std::to_string(wait) + std::to_string(holdFirst) + std::to_string(plainHold) + ")");
    return OperationPending;
  }
  OperationResult TransferToNameAddr(const mdl::RemoteId& target, const mdl::TransferOptions& options) override {
    // Three digits in the order hold first, wait for the final NOTIFY, plain hold; default options
    // give "110".
    Note("TransferToNameAddr(" + Aor(target) + " " +
         std::to_string(options.holdBeforeTransfer) + std::to_string(options.waitForFinalNotify) +
         std::to_string(options.holdWithoutMusic) + ")");
    return OperationDone;
  }
  State GetState() const override { return state; }
  bool CanHangup() const override { return flag; }
  bool IsTalking() const override { return flag; }
  bool IsRinging() const override { return !flag; }
  std::wstring GetStateText() const override { return L"Spied"; }
  // Neither noted nor tied to `flag`.
  OperationResult CanHold() override { return OperationPending; }
  bool MatchesCallId(const std::wstring& id) const override {
    // Looks only at callIds, not at the id given to the constructor, so with an empty list nothing
    // matches.
    return std::find(callIds.begin(), callIds.end(), id) != callIds.end();
  }
  bool IsRecording() const override { return recordingNow; }
  resip::NameAddr GetRemoteNameAddr() const override { return target; }

  // The leg reports a new state.
  void Report(State next) {
    // Set before the signal fires, so a slot that calls GetState already sees the new state.
    state = next;
    // Throws bad_weak_ptr if no shared_ptr owns the channel, as with one on the stack.
    stateChanged(shared_from_this());
  }
  // The leg's end, as the channel reports it: status 16, terminated, stopped.
  void End(int reason = 0, int detail = 0) {
    // The state report comes first, so slots of the later two signals find the channel terminated.
    // Those two get a plain reference, so the caller should hold a shared_ptr until End returns,
    // in case a slot drops its own. Nothing guards against a second call, which would fire the
    // three again.
    Report(StateTerminated);
    terminated(*this, reason, detail);
    stopped(*this);
  }

  // The reports, fired by the test.
  ChannelSignal stateChanged, talk, hold, answerRequested, holdReminder, updated;
  LevelsSignal levels;
  DurationSignal duration;
  EncryptionSignal encryption;
  TransferCompletedSignal transferCompleted;
  FlagSignal micLow;
  TextSignal incompatible;
  RecordingSignal recording;
  OutcomeSignal holdOk, holdFailed, unholdOk, unholdFailed, transferOk, transferFailed;
  TerminatedSignal terminated;
  StoppedSignal stopped;

  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& s) override {
    return stateChanged.Connect(s);
  }
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& s) override { return talk.Connect(s); }
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& s) override { return hold.Connect(s); }
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& s) override {
    return answerRequested.Connect(s);
  }
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& s) override {
    return holdReminder.Connect(s);
  }
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& s) override {
    return updated.Connect(s);
  }
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& s) override { return levels.Connect(s); }
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& s) override {
    return duration.Connect(s);
  }
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& s) override {
    return encryption.Connect(s);
  }
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& s) override {
    return transferCompleted.Connect(s);
  }
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& s) override { return micLow.Connect(s); }
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& s) override {
    return incompatible.Connect(s);
  }
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& s) override {
    return recording.Connect(s);
  }
  // The six outcome signals share one type, so the compiler would not notice a mix-up between
  // them; each override must name its own member.
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& s) override { return holdOk.Connect(s); }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& s) override {
    return holdFailed.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& s) override {
    return unholdOk.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& s) override {
    return unholdFailed.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& s) override {
    return transferOk.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& s) override {
    return transferFailed.Connect(s);
  }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& s) override {
    return terminated.Connect(s);
  }
  // Fired last by End, after the terminated signal.
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& s) override { return stopped.Connect(s); }

 private:
  static std::string Aor(const mdl::RemoteId& id) {
    // The address of record drops the display name and URI parameters, so expected texts need only
    // user and host, plus a port if one is given.
    const resip::Data aor = id.GetNameAddr().uri().getAor();
    return std::string(aor.data(), aor.size());
  }
  // Converts each wide character to one char without encoding it, so texts used in tests should be
  // ASCII to come out unchanged.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
};

}  // namespace calltest
