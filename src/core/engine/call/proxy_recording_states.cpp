/*
 * Moves a connected call onto a recording server and back again by stepping the proxy's state
 * machine through nested states. The outer state picks the recording leg; ConnectingMRS waits
 * until that leg is connected and its conference known, ConnectingCall transfers the remote party
 * into the conference, InRecordChannel makes the recording leg the current channel, and
 * StoppingRecording fetches the party back with a new leg. Leg reports arrive through
 * ChannelConnectionHandler objects and are turned into machine events or emitted to listeners. A
 * transition destroys the state it leaves, so timers and handlers that point to a state are
 * dropped in its destructor.
 */
#include "engine/call/proxy_recording_states.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

#define MDL_PROXY_LOG BLOG_DEBUG(brisol::log_channel::localcallchannel)

const resip::ExtensionParameter p_isFocus("isfocus");

// Covers the two closing phases; a leg in StateTerminated gives false, and the termination reports
// deal with that one.
bool IsEnding(ILocalCallChannel::State state) {
  return state == ILocalCallChannel::StateDisconnecting || state == ILocalCallChannel::StateDisconnected;
}

// A leg that nobody asked to hang up has reported its end: the recording
// start failed.
void ReportFailedStart(LocalCallChannelProxyFSM& machine) {
  // The second argument tells a start from a stop: StoppingRecording emits false, false, 0 when a
  // stop fails.
  machine.Emitter().EmitRecordingRequestCompleted(false, true, 0);
}

}  // namespace

// --- SettingUpRecordChannel ---

SettingUpRecordChannel::SettingUpRecordChannel(my_context ctx) : my_base(ctx) {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::RequestingRecordChannel::OnEntry";
  LocalCallChannelProxyFSM& machine = outermost_context();
  // The outer state is built before its inner state, so recordingLeg and conference are settled by
  // the time ConnectingMRS reads them. No set-up leg means the call itself is the recording leg.
  recordingLeg = machine.TakeSetupLeg();
  if (!recordingLeg) {
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::RequestingRecordChannel: Found ad-hoc-conf-id in target";
    recordingLeg = machine.CurrentChannel();
    conference = true;
  }
}

SettingUpRecordChannel::~SettingUpRecordChannel() {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::RequestingRecordChannel::OnExit";
}

// --- what the two set-up steps share ---

SetupStep::SetupStep(LocalCallChannelProxyFSM& machine, const wchar_t* name) : RelayingHandler(machine), name_(name) {}

// The timer goes first, so that a leg still waiting to be placed is not started during teardown;
// the handlers follow, since they report into this object.
SetupStep::~SetupStep() {
  timer_.reset();
  remoteHandler_.reset();
  recHandler_.reset();
}

// Has to run before anything that uses Remote() or Rec(), which dereference the stored pointers.
// When both legs are one call, a second handler would deliver its reports twice.
void SetupStep::Watch(const boost::shared_ptr<LocalCallChannel>& remote,
                      const boost::shared_ptr<LocalCallChannel>& rec) {
  remote_ = remote;
  rec_ = rec;
  remoteHandler_ = boost::make_shared<ChannelConnectionHandler>(*this, remote_);
  if (rec_ != remote_) recHandler_ = boost::make_shared<ChannelConnectionHandler>(*this, rec_);
}

// Both legs must allow it, because HandleHangup ends both together.
bool SetupStep::CanHangup() const { return remote_->CanHangup() && rec_->CanHangup(); }

bool SetupStep::MatchesCallId(const std::wstring& callId) const {
  return remote_->MatchesCallId(callId) || rec_->MatchesCallId(callId);
}

// Dropping the timer keeps a leg that is not placed yet from being dialled after the hang-up.
// hangupRequested_ is set before the legs are told, so that a termination reported from within
// those calls is not taken for a failed start.
bool SetupStep::HandleHangup(const EvCallChannelAction& event) {
  if (event.action != CallChannelAction::Hangup && event.action != CallChannelAction::HangupClick) return false;
  timer_.reset();
  hangupRequested_ = true;
  emulatedState_ = ILocalCallChannel::StateDisconnecting;
  emulatedRecordState_ = 0;
  const bool click = event.action == CallChannelAction::HangupClick;
  click ? rec_->HangupClick() : rec_->Hangup();
  // A call that is its own recording leg has just been hung up through rec_ and must not be told
  // twice.
  if (!SameLeg()) click ? remote_->HangupClick() : remote_->Hangup();
  return true;
}

// The casts give the address of the interface part of the leg, which is what the reference holds.
// The two tests are not exclusive: with a single leg one report sets both flags, while with two
// legs the first report emits nothing and the second emits the stop.
void SetupStep::OnChannelStopped(IStoppable& channel) {
  if (&channel == static_cast<IStoppable*>(remote_.get())) {
    MDL_PROXY_LOG << Prefix() << L"::OnChannelStopped: Orig call stopped";
    remoteStopped_ = true;
  }
  if (&channel == static_cast<IStoppable*>(rec_.get())) {
    MDL_PROXY_LOG << Prefix() << L"::OnChannelStopped: Rec call Stopped";
    recStopped_ = true;
  }
  if (remoteStopped_ && recStopped_) Machine().Emitter().EmitStopped();
}

void SetupStep::OnTerminated(ICallControl& channel, int reason, int detail) {
  if (&channel == static_cast<ICallControl*>(remote_.get())) {
    MDL_PROXY_LOG << Prefix() << L"::OnTerminated: Orig call terminated: reason: " << reason
                  << L". Response code: " << detail;
  }
  if (&channel == static_cast<ICallControl*>(rec_.get())) {
    MDL_PROXY_LOG << Prefix() << L"::OnTerminated: Rec call terminated: reason: " << reason
                  << L". Response code: " << detail;
    // A separate recording leg that ends unasked means the recording could not start. The record
    // state is cleared before listeners are told, so a query from them sees 0. The event leads to
    // InNormalCall and can destroy this object, hence the immediate return.
    if (!hangupRequested_ && !SameLeg()) {
      emulatedRecordState_ = 0;
      ReportFailedStart(Machine());
      Machine().Handle(EvFailedToCreateRecChannel());
      return;
    }
  }
  // The end of the call is passed on once both legs are terminated, with the reason of the report
  // that completed the pair.
  if (remote_->GetState() == ILocalCallChannel::StateTerminated &&
      rec_->GetState() == ILocalCallChannel::StateTerminated) {
    Machine().Emitter().EmitTerminated(reason, detail);
  }
}

// --- ConnectingMRS ---

ConnectingMRS::ConnectingMRS(my_context ctx) : my_base(ctx), SetupStep(outermost_context(), L"ConnectingMRS") {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingMRS::OnEntry";
  LocalCallChannelProxyFSM& machine = outermost_context();
  SettingUpRecordChannel& setup = context<SettingUpRecordChannel>();
  Watch(machine.CurrentChannel(), setup.recordingLeg);
  if (SameLeg()) {
    // The call is itself one to a recording conference: what it shows is
    // its own, and there is nothing to place.
    emulatedState_ = Rec().GetState();
    emulatedRecordState_ = 0;
    // A conference that is never described is taken for one without
    // recording.
    guard_ = machine.Timers().StartOneShot(kConferenceTimeoutMs, [this] {
      // Unlike the guard for a separate leg below, this one reports no failed start and does not
      // hang up, since the leg is the user's own call.
      Machine().SetPickupChecked();
      Machine().Handle(EvFailedToCreateRecChannel());
    });
    // The call may already be connected with its conference known, in which case no later report
    // need come to move the set-up on.
    CheckConnected();
    return;
  }
  emulatedState_ = ILocalCallChannel::StateConnected;
  emulatedRecordState_ = 2;
  // From the loop: the leg's first reports must find this state complete.
  const boost::shared_ptr<LocalCallChannel> leg = setup.recordingLeg;
  // The callback holds its own reference to the leg and does not touch this state.
  timer_ = machine.Timers().StartOneShot(0, [leg] { leg->InitOutgoing(); });
  // A server that answers but never announces its conference would hold
  // the call in this state for good.
  guard_ = machine.Timers().StartOneShot(kConferenceTimeoutMs, [this] {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm::ConnectingMRS: the recording server announced no conference";
    // The failure is reported here, and hangupRequested_ is then set so that the leg's end, caused
    // by the hang-up below, does not report it a second time through OnTerminated. The event comes
    // last because it leaves this state.
    ReportFailedStart(Machine());
    hangupRequested_ = true;
    Rec().HangupClick();
    Machine().Handle(EvFailedToCreateRecChannel());
  });
}

ConnectingMRS::~ConnectingMRS() {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingMRS::OnExit";
  // The guard's callback uses this object, so it goes before the base class drops the legs'
  // handlers.
  guard_.reset();
}

void ConnectingMRS::CheckConnected() {
  IRecordingLegServices* legs = Machine().Legs();
  // Either condition may come true first, so both are tested on each call; a null Legs() counts as
  // not ready.
  if (Rec().GetState() == ILocalCallChannel::StateConnected && legs && legs->Conference(Rec())) {
    Machine().Handle(EvMRSChannelConnected());
  }
}

psc::result ConnectingMRS::react(const EvCallChannelAction& event) {
  // The result is ignored on purpose: a hang-up has been carried out by then, and any other action
  // is dropped here without reaching an outer state.
  HandleHangup(event);
  return discard_event();
}

psc::result ConnectingMRS::react(const EvMRSChannelConnected&) {
  // The call was itself placed to a conference. With exactly 2 users it is treated as a recorded
  // call and goes to InRecordChannel; with 3, or with no conference description, it carries on as
  // a normal call.
  if (context<SettingUpRecordChannel>().conference) {
    const AdHocConfEvent* conference = Machine().Legs()->Conference(Rec());
    if (conference && conference->GetUsers().size() == 2) return transit<InRecordChannel>();
    Machine().SetPickupChecked();
    return transit<InNormalCall>();
  }
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingMRS::react: Connecting remote call to MRS";
  return transit<ConnectingCall>();
}

void ConnectingMRS::OnStateChanged(Ptr channel) {
  // FromRemote is false when both legs are the same call, so a single leg's reports take the
  // recording branch below.
  if (FromRemote(channel.get())) {
    const auto state = Remote().GetState();
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingMRS::OnStateChanged: Original call state changed: "
                  << state;
    if (IsEnding(state)) {
      // A leg not started yet is never started.
      timer_.reset();
      // hangupRequested_ stays false here, so the end of a separate recording leg still goes
      // through the failed-start path in OnTerminated and takes the machine to InNormalCall.
      Rec().HangupClick();
      emulatedState_ = ILocalCallChannel::StateDisconnected;
      emulatedRecordState_ = 0;
    }
    Machine().Emitter().EmitStateChanged();
    return;
  }
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingMRS::OnStateChanged: Rec call state changed: "
                << Rec().GetState();
  IRecordingLegServices* legs = Machine().Legs();
  if (Rec().GetState() == ILocalCallChannel::StateConnected && legs && legs->Conference(Rec())) {
    Machine().Handle(EvMRSChannelConnected());
    // The event moves the machine out of this state, so no state change is emitted from here.
    return;
  }
  Machine().Emitter().EmitStateChanged();
}

// --- ConnectingCall ---

ConnectingCall::ConnectingCall(my_context ctx) : my_base(ctx), SetupStep(outermost_context(), L"ConnectingCall") {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnEntry";
  LocalCallChannelProxyFSM& machine = outermost_context();
  const boost::shared_ptr<LocalCallChannel> rec = context<SettingUpRecordChannel>().recordingLeg;
  Watch(machine.CurrentChannel(), rec);
  emulatedState_ = ILocalCallChannel::StateConnected;
  emulatedRecordState_ = 2;
  // Dereferenced without a test because ConnectingMRS raises EvMRSChannelConnected after finding
  // Legs() non-null.
  IRecordingLegServices& legs = *machine.Legs();
  resip::NameAddr target;
  if (const AdHocConfEvent* conference = legs.Conference(*rec); conference && conference->GetEntity()) {
    target = resip::NameAddr(*conference->GetEntity());
  }
  // Both are set on the URI itself, so they stay part of the address the remote party is asked to
  // call.
  target.uri().param(p_isFocus);
  target.uri().param(p_xRecording);
  if (legs.TransferTo(Remote(), target) == ICallControl::OperationNotPossible) {
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnEntry: Couldnt initiate transfer";
    // With the flag false, OnTerminated treats the leg's end as a failed start and raises the
    // event that leads to InNormalCall. The hang-up waits for a later tick because this state is
    // still under construction and could not yet take that event.
    hangupRequested_ = false;
    // The leg's end then takes the machine back to the normal state.
    timer_ = machine.Timers().StartOneShot(0, [rec] { rec->HangupClick(); });
    return;
  }
  // Reached when the transfer was not refused; after a refusal the remote leg goes on carrying the
  // conversation and is left as it is.
  legs.Silence(Remote());
}

ConnectingCall::~ConnectingCall() { MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnExit"; }

psc::result ConnectingCall::react(const EvCallChannelAction& event) {
  HandleHangup(event);
  return discard_event();
}

psc::result ConnectingCall::react(const EvOnTransferCompleted& event) {
  // Progress codes are ignored: 180 changes nothing, 202 counts as success and enters
  // InRecordChannel, and 486 falls through to the failure path.
  if (event.code < 200) return discard_event();
  if (event.code < 300) return transit<InRecordChannel>();
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall: Transfer failed";
  // The state is kept until the recording leg reports its end; OnTerminated then reports the
  // failed start and raises the event for InNormalCall.
  Rec().HangupClick();
  hangupRequested_ = false;
  return discard_event();
}

psc::result ConnectingCall::react(const EvOnTransferFailed&) {
  // Reported here because the transition drops this state's handlers, after which the recording
  // leg's end is no longer seen by it.
  ReportFailedStart(Machine());
  Rec().HangupClick();
  return transit<InNormalCall>();
}

void ConnectingCall::OnStateChanged(Ptr channel) {
  if (FromRemote(channel.get())) {
    const auto state = Remote().GetState();
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnStateChanged: Original call state changed: "
                  << state;
    // The remote party's hang-up is fed in as if the user had clicked, so HandleHangup ends both
    // legs and the emit below already shows the disconnecting state.
    if (IsEnding(state)) Machine().Handle(EvCallChannelAction(CallChannelAction::HangupClick));
  } else {
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnStateChanged: Rec call state changed: "
                  << Rec().GetState();
  }
  Machine().Emitter().EmitStateChanged();
}

void ConnectingCall::OnTransferComplete(Ptr channel, long code, const std::wstring& destination) {
  // The recording leg's own transfer reports have no bearing on the set-up.
  if (!FromRemote(channel.get())) return;
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnTransferComplete: responseCode: " << code
                << L" destination: " << destination;
  Machine().Handle(EvOnTransferCompleted(code, destination));
}

void ConnectingCall::OnTransferSucceeded(ICallControl&) {
  // Logged without a transition: the step to InRecordChannel depends on the response code that
  // OnTransferComplete passes on.
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnTransferSuccess";
}

void ConnectingCall::OnTransferUnsuccessful(ICallControl& channel) {
  if (&channel != static_cast<ICallControl*>(&Remote())) return;
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::ConnectingCall::OnTransferFailure";
  Machine().Handle(EvOnTransferFailed());
}

// --- InRecordChannel ---

InRecordChannel::InRecordChannel(my_context ctx) : my_base(ctx), RelayingHandler(outermost_context()) {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::InRecordChannel::OnEntry";
  LocalCallChannelProxyFSM& machine = outermost_context();
  // Read before SetCurrentChannel replaces it, so the original leg is kept referenced while this
  // state lasts. After a failed stop the current channel is already the recording leg, and both
  // members then hold the same one.
  remote_ = machine.CurrentChannel();
  rec_ = context<SettingUpRecordChannel>().recordingLeg;
  handler_ = boost::make_shared<ChannelConnectionHandler>(*this, rec_);
  machine.SetCurrentChannel(rec_);
  // Set by StoppingRecording when the party could not be fetched back. It is cleared at once, so
  // it suppresses a single start request and the next regular entry asks for recording again.
  if (machine.resumeWithoutStart) {
    machine.resumeWithoutStart = false;
    return;
  }
  machine.Legs()->RequestRecording(*rec_, true);
}

InRecordChannel::~InRecordChannel() {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::InRecordChannel::OnExit";
  handler_.reset();
}

psc::result InRecordChannel::react(const EvCallChannelAction& event) {
  IRecordingLegServices& legs = *Machine().Legs();
  switch (event.action) {
    case CallChannelAction::StartRecording:
      MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::InRecordChannel:react: Handling " << static_cast<int>(event.action);
      // With any other capability value the request is dropped without a completion report.
      if (legs.RecordingCapability(*rec_) == 1) legs.RequestRecording(*rec_, true);
      return discard_event();
    case CallChannelAction::StopRecording:
      MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::InRecordChannel:react: Handling " << static_cast<int>(event.action);
      // No stop request goes to the server; leaving for StoppingRecording takes the remote party
      // out of the conference instead.
      if (legs.RecordingCapability(*rec_) == 1) return transit<StoppingRecording>();
      return discard_event();
    case CallChannelAction::CampOn: {
      // The recording leg is held and the final word awaited, whatever the
      // request said.
      EvCallChannelAction campOn = event;
      campOn.flags[1] = true;
      PerformOnLeg(*rec_, campOn, L"InRecordChannel");
      event.result = campOn.result;
      return discard_event();
    }
    default:
      PerformOnLeg(*rec_, event, L"InRecordChannel");
      return discard_event();
  }
}

// --- StoppingRecording ---

StoppingRecording::StoppingRecording(my_context ctx) : my_base(ctx), RelayingHandler(outermost_context()) {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::StoppingRecording::OnEntry";
  LocalCallChannelProxyFSM& machine = outermost_context();
  // InRecordChannel made the recording leg the current channel, so this is the leg to the server.
  rec_ = machine.CurrentChannel();
  recHandler_ = boost::make_shared<ChannelConnectionHandler>(*this, rec_);
  MakePickupLeg();
  machine.Legs()->Silence(*rec_);
  if (!pickup_) {
    // Nobody to take back: the recording leg keeps the call.
    post_event(EvPickupFailed());
    givenUp_ = true;
    machine.resumeWithoutStart = true;
    machine.Emitter().EmitRecordingRequestCompleted(false, false, 0);
    MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::StoppingRecording: no party to pick up";
    return;
  }
  timeout_ = machine.Timers().StartOneShot(kPickupTimeoutMs, [this] { GiveUp(L"the pick-up took too long"); });
}

StoppingRecording::~StoppingRecording() {
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::StoppingRecording::OnExit";
  startTimer_.reset();
  timeout_.reset();
  recHandler_.reset();
  pickupHandler_.reset();
}

// Looks in the conference description for the endpoint that is not ours. With two users, A on our
// recording leg and B the remote party, A's endpoint matches rec_ and is skipped, and B's gets the
// leg. If nothing usable is found pickup_ stays null, which the constructor treats as a failed
// pick-up.
void StoppingRecording::MakePickupLeg() {
  LocalCallChannelProxyFSM& machine = outermost_context();
  IRecordingLegServices& legs = *machine.Legs();
  const AdHocConfEvent* conference = legs.Conference(*rec_);
  if (!conference) return;
  for (const auto& [entity, user] : conference->GetUsers()) {
    for (const ConferenceEndpoint& endpoint : user.endpoints) {
      if (rec_->MatchesCallId(endpoint.callId)) continue;
      // A malformed address makes the NameAddr constructor throw; catching it here keeps the
      // exception from escaping the state's constructor.
      try {
        const resip::NameAddr target(resip::Data(brisol::WideToUtf8(endpoint.entity)));
        ReplaceDialogInfo replaces;
        replaces.callId = brisol::WideToUtf8(endpoint.callId);
        // The document gives the tags as the server sees the dialog.
        replaces.toTag = brisol::WideToUtf8(endpoint.fromTag);
        // The tags change places: an endpoint listed with fromTag a and toTag b gives toTag a and
        // fromTag b.
        replaces.fromTag = brisol::WideToUtf8(endpoint.toTag);
        if (auto leg = legs.MakeLeg(machine.CallId(), target, replaces)) {
          pickup_ = leg;
          pickupStopped_ = false;
          pickupHandler_ = boost::make_shared<ChannelConnectionHandler>(*this, pickup_);
          machine.KeepAlive(pickup_);
          // Placed on a later tick, when the handler is in place and this state is complete, so
          // the first reports find a valid receiver.
          startTimer_ = machine.Timers().StartOneShot(0, [leg] { leg->InitOutgoing(); });
        }
      } catch (const std::exception& e) {
        BLOG_WARNING(brisol::log_channel::localcallchannel)
            << L"LocalCallChannelProxyFsm::StoppingRecording: unusable endpoint: " << e.what();
      }
      break;
    }
  }
}

void StoppingRecording::GiveUp(const wchar_t* why) {
  // The timeout and the leg's end can both lead here; the first one wins, so listeners hear of one
  // failure.
  if (givenUp_) return;
  givenUp_ = true;
  BLOG_WARNING(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelProxyFsm::StoppingRecording: the recording leg keeps the call: " << why;
  const boost::shared_ptr<LocalCallChannel> pickup = pickup_;
  // The handler is dropped before the hang-up, so the end this causes does not come back into
  // OnTerminated. The local copy keeps the leg alive meanwhile.
  pickupHandler_.reset();
  if (pickup && pickup->GetState() != ILocalCallChannel::StateTerminated) pickup->HangupClick();
  LocalCallChannelProxyFSM& machine = Machine();
  // Must be set before the event, since the constructor of InRecordChannel reads it. The event
  // itself comes last because it leaves this state.
  machine.resumeWithoutStart = true;
  machine.Emitter().EmitRecordingRequestCompleted(false, false, 0);
  machine.Handle(EvPickupFailed());
}

// One willing leg is enough here, and the pick-up leg may not exist at all.
bool StoppingRecording::CanHangup() const { return (pickup_ && pickup_->CanHangup()) || rec_->CanHangup(); }

bool StoppingRecording::MatchesCallId(const std::wstring& callId) const {
  return (pickup_ && pickup_->MatchesCallId(callId)) || rec_->MatchesCallId(callId);
}

psc::result StoppingRecording::react(const EvCallChannelAction& event) {
  // The call stays under the user's control: a hang-up ends both legs.
  if (event.action != CallChannelAction::Hangup && event.action != CallChannelAction::HangupClick) {
    return discard_event();
  }
  // Set before the legs are told, so that the pick-up leg's end counts as part of the hang-up and
  // not as a failed pick-up. Without the timers neither GiveUp nor a late start of the pick-up leg
  // can interfere.
  hangupRequested_ = true;
  timeout_.reset();
  startTimer_.reset();
  const bool click = event.action == CallChannelAction::HangupClick;
  click ? rec_->HangupClick() : rec_->Hangup();
  if (pickup_) click ? pickup_->HangupClick() : pickup_->Hangup();
  return discard_event();
}

void StoppingRecording::OnStateChanged(Ptr channel) {
  const int pickupState = pickup_ ? static_cast<int>(pickup_->GetState()) : -1;
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::StoppingRecording::OnStateChanged: PICKUP channel state: "
                << pickupState << L". MRS channel state: " << rec_->GetState();
  // Nothing but the pick-up leg's connection completes the stop, and a connection that comes after
  // a hang-up or after giving up is ignored.
  if (!pickup_ || channel.get() != pickup_.get() || hangupRequested_ || givenUp_) return;
  if (pickup_->GetState() != ILocalCallChannel::StateConnected) return;
  MDL_PROXY_LOG << L"LocalCallChannelProxyFsm::StoppingRecording::OnStateChanged: PICKUP channel state: "
                << pickupState;
  LocalCallChannelProxyFSM& machine = Machine();
  // The order matters. The channel is switched first, so that InNormalCall starts on the pick-up
  // leg. EvRecordingDidStop is deferred by this state and stays queued until the second event
  // makes the transition, so the next state receives it.
  machine.SetCurrentChannel(pickup_);
  machine.Handle(EvRecordingDidStop());
  machine.Handle(EvRemotePartyPickUpComplete());
}

void StoppingRecording::OnTerminated(ICallControl& channel, int reason, int detail) {
  const bool fromPickup = pickup_ && &channel == static_cast<ICallControl*>(pickup_.get());
  if (fromPickup && !hangupRequested_) {
    // The party could not be taken back; the recording leg has the call.
    GiveUp(L"the pick-up leg ended");
    return;
  }
  if (!fromPickup && !hangupRequested_ && pickup_) {
    // The recording leg ended: so has the call.
    hangupRequested_ = true;
    timeout_.reset();
    startTimer_.reset();
    pickup_->HangupClick();
  }
  // A missing pick-up leg counts as finished; otherwise the end is emitted once both legs are
  // terminated.
  const bool pickupDone = !pickup_ || pickup_->GetState() == ILocalCallChannel::StateTerminated;
  if (rec_->GetState() == ILocalCallChannel::StateTerminated && pickupDone) {
    Machine().Emitter().EmitTerminated(reason, detail);
  }
}

void StoppingRecording::OnChannelStopped(IStoppable& channel) {
  if (pickup_ && &channel == static_cast<IStoppable*>(pickup_.get())) pickupStopped_ = true;
  if (&channel == static_cast<IStoppable*>(rec_.get())) recStopped_ = true;
  // Without a pick-up leg the recording leg's stop is enough; with one, both must have stopped, in
  // either order.
  if (recStopped_ && (!pickup_ || pickupStopped_)) Machine().Emitter().EmitStopped();
}

}  // namespace mdl
