#pragma once
// The proxy's machine, its events and its normal state. Private to the call
// component: only its sources include the statechart headers.

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/deferral.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/null_exception_translator.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/timer_source.h"
#include "engine/call/channel_connection_handler.h"
#include "engine/call/ilocal_call_channel_event_emitter.h"
#include "engine/call/ilocal_channel_events_handler.h"
#include "engine/call/irecording_leg_services.h"
#include "engine/call/local_call_channel.h"
#include "engine/contact/remote_id.h"
#include "resip/name_addr.h"

namespace mdl {

namespace psc = boost::statechart;

// The requests a proxy hands its machine; each names the leg operation that
// the normal state calls.
enum class CallChannelAction : int {
  InitOutgoing = 0,
  Answer = 1,
  AnswerWithText = 2,
  Hangup = 3,
  HangupClick = 4,
  Park = 5,
  HoldClick = 6,
  TransferClick = 7,
  TransferCancelClick = 8,
  CampOnClick = 9,
  SilenceRinger = 10,
  UnsilenceRinger = 11,
  SetMuted = 12,
  HeadsetAccept = 13,
  HeadsetTerminate = 14,
  HeadsetHold = 15,
  HeadsetResume = 16,
  SendDtmf = 17,
  StartRecording = 18,
  StopRecording = 19,
  ResumeMedia = 20,
  SuspendMedia = 21,
  Hold = 22,
  Unhold = 23,
  CampOn = 24,
  TransferToAddress = 25,
  TransferToChannel = 26,
  SetRecordingActive = 27,
  // Ours: a transfer to an address with its options as they are.
  TransferToNameAddr = 28,
};

// One request; the state that performs it writes the results back.
struct EvCallChannelAction : psc::event<EvCallChannelAction> {
  explicit EvCallChannelAction(CallChannelAction a) : action(a) {}
  CallChannelAction action;
  mutable bool boolResult = false;
  // What a refused call channel answers: a request dropped by the current
  // state is one that could not be carried out.
  mutable ICallControl::OperationResult result = ICallControl::OperationNotPossible;
  // A media-library failure of the leg, for the proxy to pass on.
  mutable std::exception_ptr failure;
  bool boolArgument = false;
  int intArgument = 0;
  std::optional<RemoteId> target;
  boost::shared_ptr<ICallControl> controlTarget;
  bool flags[4] = {true, true, false, false};
  // The server's parameters for a transfer to an address.
  bool diversionBypass = false;
  bool toVoicemail = false;
};

struct EvRecordingPickup : psc::event<EvRecordingPickup> {};
struct EvRequestRefresh : psc::event<EvRequestRefresh> {};
struct EvMRSChannelConnected : psc::event<EvMRSChannelConnected> {};
struct EvFailedToCreateRecChannel : psc::event<EvFailedToCreateRecChannel> {};
struct EvOnTransferCompleted : psc::event<EvOnTransferCompleted> {
  EvOnTransferCompleted(long c, std::wstring d) : code(c), destination(std::move(d)) {}
  long code;
  std::wstring destination;
};
struct EvOnTransferFailed : psc::event<EvOnTransferFailed> {};
struct EvRemotePartyPickUpComplete : psc::event<EvRemotePartyPickUpComplete> {};
struct EvRecordingDidStop : psc::event<EvRecordingDidStop> {};

// The questions about the call that the current state answers (the proxy
// routes them here). The normal state asks its leg.
class IRecordingState {
 public:
  virtual ~IRecordingState() = default;
  virtual bool IsAlerting() const = 0;
  virtual bool IsTerminated() const = 0;
  virtual bool IsHeld() const = 0;
  virtual std::wstring GetStateText() const = 0;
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
  virtual ICallControl::OperationResult CanHold() const = 0;
  virtual std::int32_t GetRecordState() const = 0;
  virtual bool IsRecording() const = 0;
  virtual ILocalCallChannel::State GetState() const = 0;
  virtual bool MatchesCallId(const std::wstring& callId) const = 0;
};

struct InNormalCall;

// Decides where each request of a proxy goes and which reports of the legs
// reach the proxy's listeners. Events are handled at once, in the calling
// request; an event raised while one is being handled waits for it.
class LocalCallChannelProxyFSM
    : public psc::state_machine<LocalCallChannelProxyFSM, InNormalCall, std::allocator<void>,
                                psc::null_exception_translator> {
 public:
  LocalCallChannelProxyFSM(ILocalCallChannelEventEmitter& emitter, const CallChannelContext& context,
                           const boost::shared_ptr<LocalCallChannel>& channel);
  ~LocalCallChannelProxyFSM();

  LocalCallChannelProxyFSM(const LocalCallChannelProxyFSM&) = delete;
  LocalCallChannelProxyFSM& operator=(const LocalCallChannelProxyFSM&) = delete;

  void Start();
  // Processes the event, or queues it behind the one being processed.
  void Handle(const psc::event_base& event);
  // The current state's answers; null without a state.
  const IRecordingState* Current() const;

  ILocalCallChannelEventEmitter& Emitter() const { return emitter_; }
  const CallChannelContext& Context() const { return context_; }
  IUserAccount& Account() const { return context_.account; }
  ITimerSource& Timers() const { return context_.timers; }

  const boost::shared_ptr<LocalCallChannel>& CurrentChannel() const { return currentChannel_; }
  void SetCurrentChannel(const boost::shared_ptr<LocalCallChannel>& channel) { currentChannel_ = channel; }

  const std::wstring& CallId() const { return callId_; }
  const resip::NameAddr& RemoteAddress() const { return remoteAddress_; }
  void SetExtraAddress(const resip::NameAddr& address) { extraAddress_ = address; }
  bool GetExtraAddress(resip::NameAddr& address) const;

  // Zero until the call was first seen connected, then counted from there
  // whatever leg carries the call.
  boost::posix_time::time_duration Duration() const;
  bool IsConnectedSeen() const { return connected_.Running(); }
  void MarkConnected();

  // Recording through the recording server: what the legs are asked for,
  // null when such a recording cannot be made here.
  IRecordingLegServices* Legs() const { return context_.recordingLegs.get(); }
  // The recording leg made (and its address checked) before the set-up
  // starts; taken by the set-up.
  void SetSetupLeg(const boost::shared_ptr<LocalCallChannel>& leg) { setupLeg_ = leg; }
  boost::shared_ptr<LocalCallChannel> TakeSetupLeg() { return std::move(setupLeg_); }
  // Set when a stop of recording failed and the recording leg carries the
  // call again: its recording is not started anew.
  bool resumeWithoutStart = false;

  bool PickupChecked() const { return pickupChecked_; }
  void SetPickupChecked() { pickupChecked_ = true; }

  // Keeps a leg made for this call alive until it reports stopped.
  void KeepAlive(const boost::shared_ptr<LocalCallChannel>& channel);
  std::size_t KeptAliveCount() const { return keepAlive_.size(); }

 private:
  ILocalCallChannelEventEmitter& emitter_;
  CallChannelContext context_;
  boost::shared_ptr<LocalCallChannel> currentChannel_;
  const std::wstring callId_;
  std::optional<resip::NameAddr> extraAddress_;
  const resip::NameAddr remoteAddress_;
  mdl::Stopwatch connected_;
  bool pickupChecked_ = false;
  struct KeptLeg {
    IStoppable::StoppedSignal::Connection stopped;
    boost::shared_ptr<LocalCallChannel> channel;
  };
  std::map<IStoppable*, KeptLeg> keepAlive_;
  boost::shared_ptr<LocalCallChannel> setupLeg_;
  int depth_ = 0;
};

// The report handlers of a state that passes a leg's reports on as the
// proxy's own ("re-emits"); a state overrides what it handles itself.
class RelayingHandler : public ILocalChannelEventsHandler {
 public:
  explicit RelayingHandler(LocalCallChannelProxyFSM& machine) : machine_(machine) {}

  void OnChannelStopped(IStoppable&) override { machine_.Emitter().EmitStopped(); }
  void OnStateChanged(Ptr) override { machine_.Emitter().EmitStateChanged(); }
  void OnLevelsChanged(Ptr, int in, int out, int quality) override {
    machine_.Emitter().EmitLevelsChanged(in, out, quality);
  }
  void OnDurationChanged(Ptr, const boost::posix_time::time_duration&) override {
    machine_.Emitter().EmitDurationChanged(machine_.Duration());
  }
  void OnEncryptionChanged(Ptr, const RTPEncryptionLevel& level) override {
    machine_.Emitter().EmitEncryptionChanged(level);
  }
  void OnTransferComplete(Ptr, long code, const std::wstring& to) override {
    machine_.Emitter().EmitTransferCompleted(code, to);
  }
  void OnMicLevelTooLow(Ptr, bool low) override { machine_.Emitter().EmitMicLevelTooLow(low); }
  void OnIncompatibleMedia(Ptr, const std::wstring& text) override { machine_.Emitter().EmitIncompatibleMedia(text); }
  void OnHoldReminder(Ptr) override { machine_.Emitter().EmitHoldReminder(); }
  void OnAnswerRequested(Ptr) override { machine_.Emitter().EmitAnswerRequested(); }
  void OnTalk(Ptr) override { machine_.Emitter().EmitTalk(); }
  void OnHold(Ptr) override { machine_.Emitter().EmitHold(); }
  void OnTerminated(ICallControl&, int reason, int detail) override {
    machine_.Emitter().EmitTerminated(reason, detail);
  }
  void OnRecordingRequestCompleted(Ptr, bool ok, bool start, long code) override {
    machine_.Emitter().EmitRecordingRequestCompleted(ok, start, code);
  }
  void OnHoldSucceeded(ICallControl&) override { machine_.Emitter().EmitHoldSucceeded(); }
  void OnHoldFailed(ICallControl&) override { machine_.Emitter().EmitHoldFailed(); }
  void OnUnholdSucceeded(ICallControl&) override { machine_.Emitter().EmitUnholdSucceeded(); }
  void OnUnholdFailed(ICallControl&) override { machine_.Emitter().EmitUnholdFailed(); }
  void OnTransferSucceeded(ICallControl&) override { machine_.Emitter().EmitTransferSucceeded(); }
  void OnTransferUnsuccessful(ICallControl&) override { machine_.Emitter().EmitTransferUnsuccessful(); }

 protected:
  LocalCallChannelProxyFSM& Machine() const { return machine_; }

 private:
  LocalCallChannelProxyFSM& machine_;
};

// Every question answered by asking `leg`.
class ForwardingState : public IRecordingState {
 public:
  bool IsAlerting() const override { return Leg().IsAlerting(); }
  bool IsTerminated() const override { return Leg().IsTerminated(); }
  bool IsHeld() const override { return Leg().IsHeld(); }
  std::wstring GetStateText() const override { return Leg().GetStateText(); }
  bool IsInitial() const override { return Leg().IsInitial(); }
  bool CanAnswer() const override { return Leg().CanAnswer(); }
  bool CanHangup() const override { return Leg().CanHangup(); }
  bool IsTalking() const override { return Leg().IsTalking(); }
  bool IsOnLocalHold() const override { return Leg().IsOnLocalHold(); }
  bool IsTransferring() const override { return Leg().IsTransferring(); }
  bool CanTransfer() const override { return Leg().CanTransfer(); }
  bool IsPreparingTransferOnHold() const override { return Leg().IsPreparingTransferOnHold(); }
  bool IsRinging() const override { return Leg().IsRinging(); }
  bool IsTransferFailed() const override { return Leg().IsTransferFailed(); }
  bool IsStateActive() const override { return Leg().IsStateActive(); }
  ICallControl::OperationResult CanHold() const override { return Leg().CanHold(); }
  std::int32_t GetRecordState() const override { return Leg().GetRecordState(); }
  bool IsRecording() const override { return Leg().IsRecording(); }
  ILocalCallChannel::State GetState() const override { return Leg().GetState(); }
  bool MatchesCallId(const std::wstring& callId) const override { return Leg().MatchesCallId(callId); }

 protected:
  virtual LocalCallChannel& Leg() const = 0;
};

// Carries out a request on `leg` as the normal state does; false when the
// request is one the caller has to decide on (the recording start and stop).
bool PerformOnLeg(LocalCallChannel& leg, const EvCallChannelAction& event, const wchar_t* where);

// Whether the call is one to a recording conference ("ad-hoc-conf-id" on
// its remote URI).
bool IsRecordingConference(const LocalCallChannel& channel);

// The normal state: everything goes to the one leg of the call.
struct InNormalCall : psc::state<InNormalCall, LocalCallChannelProxyFSM>, ForwardingState, RelayingHandler {
  using reactions = boost::mpl::list<psc::custom_reaction<EvCallChannelAction>, psc::custom_reaction<EvRecordingPickup>,
                                     psc::custom_reaction<EvRequestRefresh>, psc::custom_reaction<EvRecordingDidStop>>;

  explicit InNormalCall(my_context ctx);
  ~InNormalCall();

  psc::result react(const EvCallChannelAction& event);
  psc::result react(const EvRecordingPickup& event);
  psc::result react(const EvRequestRefresh& event);
  psc::result react(const EvRecordingDidStop& event);

  void OnStateChanged(Ptr channel) override;
  // Passed on as the proxy's stop; while the proxy is still held after it,
  // the leg's media are released every kMediaReleaseMs, so a call ended
  // while someone keeps it keeps no voice channel or port.
  void OnChannelStopped(IStoppable& channel) override;

  static constexpr unsigned kMediaReleaseMs = 10000;

 protected:
  LocalCallChannel& Leg() const override { return *channel_; }

 private:
  void ReleaseMediaAndRearm();

  boost::shared_ptr<LocalCallChannel> channel_;
  boost::shared_ptr<ChannelConnectionHandler> handler_;
  // Dies with the state: nothing is released once the call's legs change or
  // the proxy goes.
  std::unique_ptr<IOneShotTimer> mediaReleaseTimer_;
};

}  // namespace mdl
