/*
 * Keeps the account's live calls in a registry keyed by id and runs the steps that touch several
 * calls at once through one state machine. Calls enter through AddChannel and leave when their
 * stopped signal reaches OnStopped. Creating, holding and resuming become events for Process,
 * which queues what is raised during a step and tells results once the queue is empty. A hold or
 * resume request waits in request_ and moves to finished_ when it ends. The ad-hoc conference's
 * call stays outside the registry, so code that must see it asks adHocConfChannel_ too. DoStart
 * creates the machine; before it, no request is taken.
 */
#include "engine/call/local_call_manager.h"

#include <algorithm>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/adhoc_conf_channel.h"
#include "engine/call/channel_recording_legs.h"
#include "engine/account/isecurity_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/call/data_text.h"
#include "engine/call/local_call_manager_fsm.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/settings/isettings_manager.h"
#include "platform/heap.h"
#include "resip/name_addr.h"
#include "sip_manager/session_factory.h"

namespace mdl {

namespace {

// A call still being set up: calling out, or offered to the user.
bool IsOutgoingSetUp(const ILocalCallChannel& call) {
  // Incoming calls do not count here, whatever their state; CanAcceptIncomingCall asks IsAlerting
  // about those separately.
  const auto state = call.GetState();
  return !call.IsIncoming() &&
         (state == ILocalCallChannel::StateConnecting || state == ILocalCallChannel::StateCalling ||
          state == ILocalCallChannel::StateEarlyMedia);
}

}  // namespace

LocalCallManager::LocalCallManager(const LocalCallManagerParts& parts)
    : account_(parts.account),
      alertHandler_(parts.alertHandler),
      timers_(parts.timers),
      keepAlive_(parts.keepAlive),
      media_(parts.media),
      soundSettings_(parts.soundSettings),
      sessionFactory_(parts.sessionFactory),
      recordingLegs_(boost::make_shared<ChannelRecordingLegs>(*this)),
      returnFreeMemory_(parts.returnFreeMemory ? parts.returnFreeMemory : platform::ReturnFreeHeap) {
  // For the manager's whole life, so that an INVITE while it is stopped is
  // answered 503 by it rather than left to nobody.
  if (sessionFactory_) {
    incomingConnection_ = sessionFactory_->ConnectOnNewSession(
        [this](const resip::SipMessage& invite, boost::shared_ptr<Session> session) {
          CreateIncoming(invite, session);
        });
  }
  adHocConfChannel_ = adhocconf::AdHocConfChannel::Create(adhocconf::AdHocConfChannel::Parts{
      account_, *this, [this](const resip::NameAddr& target, const std::optional<ReplaceDialogInfo>& replaces) {
        // This leg is not passed to AddChannel, so GetChannel cannot find it by its id and its
        // state changes do not reach stateChanged_ from here. Without a voice engine the leg is
        // null, and the conference gets an empty pointer.
        boost::shared_ptr<LocalCallChannel> call = MakeOutgoingLeg(L"-1", target, replaces, true);
        if (call) call->SetAdHocConferenceCall();
        return ILocalCallChannel::Ptr(call);
      }});
}

LocalCallManager::~LocalCallManager() {
  // A window may hold the conference longer: it must not reach back.
  if (adHocConfChannel_) adHocConfChannel_->Detach();
  adHocConfChannel_.reset();
  incomingConnection_.reset();
  // The calls may outlive the manager in other hands: they must not call back.
  for (auto& [id, entry] : channels_) {
    entry.stopped.reset();
    entry.stateChanged.reset();
  }
  // The machine works on the manager through a reference, so it is ended while the manager's
  // members are all still there.
  fsm_.reset();
  returnTimer_.reset();
  recording_.reset();
}

void LocalCallManager::SetCallRecordingManager(std::unique_ptr<ICallRecordingManager> recording) {
  recording_ = std::move(recording);
}

void LocalCallManager::DoStart() {
  // Until this first runs, fsm_ is null: IsIdle is false, and hold requests are answered false
  // instead of being carried out.
  NewMachine();
  if (soundSettings_) {
    devicesConnection_ = soundSettings_->ConnectOnSoundDevicesChanged([this] {
      try {
        DoSetSoundDevices();
      } catch (const RidiZoziveviz& e) {
        BLOG_ERROR(brisol::log_channel::localcallmanager)
            << L"LocalCallManager::OnSoundDevicesChanged, Can't DoSetSoundDevices. Error=" << e.Code() << L", Message="
            << brisol::Utf8ToWide(e.Message());
      }
    });
    micMuteConnection_ = soundSettings_->ConnectOnMicMuteChanged([this](bool muted) { OnMicMuteChanged(muted); });
    try {
      // Only the flag is set here; a call takes it over when AddChannel registers it. If the state
      // cannot be read, the start goes on as unmuted.
      micMuted_ = soundSettings_->GetMicMute();
    } catch (const std::exception& e) {
      BLOG_WARNING(brisol::log_channel::localcallmanager)
          << L"LocalCallManager::DoStart: microphone mute unknown: " << brisol::Utf8ToWide(e.what());
      micMuted_ = false;
    }
  }
}

void LocalCallManager::DoStop() {
  knownCallIds_.clear();
  // From here on a device or mute change no longer touches the calls that are being hung up.
  // DoStart connects both again.
  devicesConnection_.reset();
  micMuteConnection_.reset();
  // Each call is asked to hang up by the service base and awaited; its stop
  // report takes it out of the registry.
  for (const auto& call : GetChannels()) AddStoppable(call);
  // A picked-up conference's call is the conference's alone.
  if (adHocConfChannel_) AddStoppable(boost::shared_ptr<IStoppable>(adHocConfChannel_));
}

void LocalCallManager::NewMachine() {
  // The old machine is destroyed before the new one is built, so two machines never work on the
  // same manager and its shared request_ at once.
  fsm_.reset();
  fsm_ = std::make_unique<LocalCallManagerFsm>(*this);
  fsm_->Start();
}

// The processing_ flag is needed besides the machine's own state: code called from inside a step
// must hear "busy" even if the machine has already entered its idle state.
bool LocalCallManager::IsIdle() const { return fsm_ && !processing_ && fsm_->IsIdle(); }

CallChannelContext LocalCallManager::Context() {
  CallChannelContext context{*this, account_, alertHandler_, timers_};
  context.recordingLegs = recordingLegs_;
  return context;
}

PreferedRTPEncryptionLevel LocalCallManager::EncryptionLevel() const {
  // The mode is read anew for each leg, so a changed setting applies to legs made afterwards. A
  // missing security manager and any mode other than the two named here both give Off.
  const ISecurityManager* security = account_.GetSecurityManager();
  if (!security) return Off;
  switch (security->GetSrtpMode()) {
    case ISecurityManager::SrtpPrefer:
      return Prefer;
    case ISecurityManager::SrtpMandatory:
      return Mandatory;
    default:
      return Off;
  }
}

// --- the registry ---

void LocalCallManager::AddChannel(const ILocalCallChannel::Ptr& channel) {
  if (!channel) return;
  // The new call is not in channels_ yet, so it cannot keep a remembered Call-ID alive. Nothing is
  // lost by that, as IsLocalCallId asks the registered calls themselves first.
  ForgetStaleCallIds();
  const std::wstring id = channel->GetId();
  Entry entry;
  entry.channel = channel;
  // Both connections are kept in the entry, so erasing or replacing the entry also ends what the
  // manager hears from that call.
  entry.stopped = channel->ConnectOnStopped([this](IStoppable& s) { OnStopped(s); });
  entry.stateChanged = channel->ConnectOnStateChanged([this](ILocalCallChannel::Ptr c) {
    try {
      stateChanged_(c);
    }
    MDL_CATCH_ALL
  });
  // A new call takes the user's microphone mute (later changes reach it
  // through OnMicMuteChanged).
  if (micMuted_) {
    // Done before the call is announced, so listeners of added_ meet it already muted. A call that
    // cannot be muted is logged and still registered.
    try {
      channel->SetInputMute(true);
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LocalCallManager::DoMuteMic, Can't MuteMic on local call channel: " << e.Code() << L", "
          << brisol::Utf8ToWide(e.Message());
    }
  }
  // A call under an id already kept replaces it; the old one's listeners go.
  channels_[id] = std::move(entry);
  BLOG_TRACE(brisol::log_channel::localcallmanager)
      << L"LocalCallManager::Add: Added: " << WideOf(channel->GetRemoteNameAddr().uri().getAor()) << L". Id: " << id
      << L". CallId: " << channel->GetCallIdText();
  // Raised only after the entry is stored, so a listener can already find the call with GetChannel
  // and sees it counted.
  try {
    added_(channel);
  }
  MDL_CATCH_ALL
}

void LocalCallManager::OnStopped(IStoppable& stopped) {
  // The call is found by object and not by id, because a call replaced under the same id must not
  // take its successor out of the registry. The cast to IStoppable makes both pointers name the
  // same base part, so that the addresses can be compared.
  const auto found = std::find_if(channels_.begin(), channels_.end(), [&](const auto& item) {
    return static_cast<IStoppable*>(item.second.channel.get()) == &stopped;
  });
  // A report from a call that is no longer registered, such as a second stop report, is ignored
  // and removed_ is not raised again.
  if (found == channels_.end()) return;
  BLOG_TRACE(brisol::log_channel::localcallmanager) << L"Removing: " << found->first;
  // The call raises its stopped signal from inside the slot list being run:
  // the connection goes with the entry, which is safe for signals2.
  ILocalCallChannel::Ptr channel = found->second.channel;
  // The local pointer keeps the call alive for the listeners of removed_, who find it already gone
  // from the registry and the count.
  channels_.erase(found);
  try {
    removed_(channel);
  } catch (...) {
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    BLOG_ERROR(brisol::log_channel::localcallmanager) << L"A handler threw an exception in FireOnCallTerminated";
  }
}

std::vector<ILocalCallChannel::Ptr> LocalCallManager::GetChannels() const {
  std::vector<ILocalCallChannel::Ptr> out;
  out.reserve(channels_.size());
  for (const auto& [id, entry] : channels_) out.push_back(entry.channel);
  return out;
}

std::vector<ILocalCallChannel::Ptr> LocalCallManager::GetAllChannels() const {
  std::vector<ILocalCallChannel::Ptr> out;
  for (const auto& [id, entry] : channels_) {
    // Auxiliary calls made with the outgoing flag are left out here, although GetChannels returns
    // them if they are registered.
    if (!entry.channel->GetOutgoingFlag()) out.push_back(entry.channel);
  }
  if (adHocConfChannel_) {
    if (ILocalCallChannel::Ptr conference = adHocConfChannel_->GetCall()) out.push_back(conference);
  }
  return out;
}

boost::shared_ptr<adhocconf::IAdHocConfChannel> LocalCallManager::GetAdHocConfChannel() const {
  return adHocConfChannel_;
}

boost::shared_ptr<LocalCallChannel> LocalCallManager::MakeOutgoingLeg(const std::wstring& id,
                                                                      const resip::NameAddr& target,
                                                                      const std::optional<ReplaceDialogInfo>& replaces,
                                                                      bool outgoingFlag) {
  // Without a media source or an engine no leg is made, and callers must check for null.
  const ICallMediaSource::EngineHold engine = media_ ? media_->EnsureVoiceEngine() : nullptr;
  if (!engine) {
    BLOG_WARNING(brisol::log_channel::localcallchannel) << L"LocalCallManager::MakeOutgoingLeg, no voice engine";
    return nullptr;
  }
  OutgoingCallRequest request;
  request.target = target;
  // The leg is only built; starting it, and registering it if wanted, is up to the caller.
  request.startNow = false;
  request.outgoingFlag = outgoingFlag;
  request.replaces = replaces;
  const CallMediaMaker maker = media_->OutgoingMedia(engine, request, EncryptionLevel());
  return boost::make_shared<LocalCallChannel>(id, Context(), target, maker, outgoingFlag);
}

ILocalCallChannel::Ptr LocalCallManager::GetChannel(const std::wstring& id) const {
  const auto found = channels_.find(id);
  return found == channels_.end() ? ILocalCallChannel::Ptr() : found->second.channel;
}

ILocalCallChannel::Ptr LocalCallManager::GetCallingChannel() const {
  for (const auto& [id, entry] : channels_) {
    const auto state = entry.channel->GetState();
    // StateConnecting is not matched, so an outgoing call in that state already blocks
    // CanCreateOutgoingCall while this still returns empty. With several matches the first in
    // string order of the ids wins: "10" comes before "9".
    if (state == ILocalCallChannel::StateCalling || state == ILocalCallChannel::StateEarlyMedia) return entry.channel;
  }
  return {};
}

std::vector<ILocalCallChannel::Ptr> LocalCallManager::GetRingingChannels() const {
  std::vector<ILocalCallChannel::Ptr> out;
  for (const auto& [id, entry] : channels_) {
    if (entry.channel->IsAlerting()) out.push_back(entry.channel);
  }
  return out;
}

ILocalCallChannel::Ptr LocalCallManager::GetActiveChannel() const {
  // A connected call wins over any held one, wherever it stands in the order. With "1" on hold and
  // "2" connected, "1" is remembered and "2" returned; with "1" and "3" both on hold, the answer
  // is "1".
  ILocalCallChannel::Ptr held;
  for (const auto& [id, entry] : channels_) {
    const auto state = entry.channel->GetState();
    if (state == ILocalCallChannel::StateConnected) return entry.channel;
    if (state == ILocalCallChannel::StateOnHold && !held) held = entry.channel;
  }
  return held;
}

int LocalCallManager::GetNonHoldedCallsCount() const {
  const auto calls = GetAllChannels();
  BLOG_TRACE(brisol::log_channel::localcallmanager)
      << L"LocalCallManager::GetNonHoldedCallsCount. Ongoing call count: " << calls.size();
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const ILocalCallChannel::Ptr& c) {
    const auto state = c->GetState();
    // Ended calls stay in the list until their stop report, so they are filtered by state. One
    // connected, one held and one failed call give 1; a call that is still ringing counts as well.
    return !c->IsHeld() && state != ILocalCallChannel::StateFailed && state != ILocalCallChannel::StateDisconnected &&
           state != ILocalCallChannel::StateTerminated;
  }));
}

bool LocalCallManager::IsLocalCallId(const std::wstring& callId) const {
  // The Call-ID of an ordinary call is not remembered, so it stops matching here once the call
  // leaves the registry. Only those of recording calls are put into knownCallIds_, which is
  // mutable because this lookup is const.
  if (std::any_of(channels_.begin(), channels_.end(),
                  [&](const auto& item) { return item.second.channel->MatchesCallId(callId); })) {
    return true;
  }
  if (recording_ && recording_->IsRecordingCallId(callId)) {
    knownCallIds_.insert(callId);
    return true;
  }
  if (adHocConfChannel_ && adHocConfChannel_->MatchesCallId(callId)) return true;
  return knownCallIds_.count(callId) > 0;
}

void LocalCallManager::ForgetStaleCallIds() {
  for (auto it = knownCallIds_.begin(); it != knownCallIds_.end();) {
    const std::wstring& callId = *it;
    const bool held = std::any_of(channels_.begin(), channels_.end(), [&](const auto& item) {
      return item.second.channel->MatchesCallId(callId) || (recording_ && recording_->IsRecordingCallId(callId));
    });
    // The erase returns the iterator after the removed element, so the loop never steps on from an
    // erased one.
    it = held ? std::next(it) : knownCallIds_.erase(it);
  }
}

void LocalCallManager::SendDtmf(int tone) {
  // A copy: a listener the call tells may change the registry.
  for (const ILocalCallChannel::Ptr& call : GetChannels()) {
    // Every registered call gets the tone, and a call that fails to send it does not keep it from
    // the others.
    try {
      call->SendDtmf(tone);
    }
    MDL_CATCH_ALL
  }
}

int LocalCallManager::GetSpeechInputLevel() const { return media_ ? media_->GetSpeechInputLevel() : 0; }

LocalCallManager::ChannelSignal::Connection LocalCallManager::ConnectOnChannelAdded(const ChannelSignal::Slot& slot) {
  return added_.Connect(slot);
}

LocalCallManager::ChannelSignal::Connection LocalCallManager::ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) {
  return removed_.Connect(slot);
}

LocalCallManager::ChannelSignal::Connection LocalCallManager::ConnectOnCallStateChanged(
    const ChannelSignal::Slot& slot) {
  return stateChanged_.Connect(slot);
}

LocalCallManager::NotStartedSignal::Connection LocalCallManager::ConnectOnCallNotStarted(
    const NotStartedSignal::Slot& slot) {
  return notStarted_.Connect(slot);
}

// The signal is raised from Process for requests the machine finished. A request answered through
// AnswerLater, because the machine was busy or HangupAll cut it off, reaches only its own
// completion and raises no signal.
LocalCallManager::ResultSignal::Connection LocalCallManager::ConnectOnHoldCallsCompleted(
    const ResultSignal::Slot& slot) {
  return holdCompleted_.Connect(slot);
}

LocalCallManager::ResultSignal::Connection LocalCallManager::ConnectOnUnholdCallsCompleted(
    const ResultSignal::Slot& slot) {
  return unholdCompleted_.Connect(slot);
}

LocalCallManager::ScreenSharingSignal::Connection LocalCallManager::ConnectOnScreenSharingInvite(
    const ScreenSharingSignal::Slot& slot) {
  return screenSharing_.Connect(slot);
}

// --- the machine ---

void LocalCallManager::Process(const boost::statechart::event_base& event) {
  if (processing_) {
    // The event usually lives on the caller's stack. For such an event intrusive_from_this returns
    // a copy on the heap, which outlives the caller; what a step writes into that copy is not seen
    // in the caller's object.
    queued_.push_back(event.intrusive_from_this());
    return;
  }
  ProcessNow(event);
  // Events raised during a step run here in the order they came. If a step reports its end at
  // once, OnStepDone only queues the success event, and the machine takes it after the first
  // Handle has returned.
  while (!queued_.empty() && !processing_) {
    const auto next = queued_.front();
    queued_.pop_front();
    ProcessNow(*next);
  }
  // Told once the machine is idle again, so a listener may ask anew.
  auto finished = std::exchange(finished_, {});
  // The results were moved out of finished_ first. A listener that calls HoldCalls enters Process
  // again, and that inner run tells its own results without disturbing this loop. For each request
  // the signal comes before its completion, and a listener that throws does not hold up the rest.
  for (auto& [request, ok] : finished) {
    try {
      (request.hold ? holdCompleted_ : unholdCompleted_)(ok);
    }
    MDL_CATCH_ALL
    if (request.done) {
      try {
        request.done(ok);
      }
      MDL_CATCH_ALL
    }
  }
}

void LocalCallManager::ProcessNow(const boost::statechart::event_base& event) {
  // Without a machine the event is dropped.
  if (!fsm_) return;
  processing_ = true;
  try {
    fsm_->Handle(event);
  } catch (...) {
    // Only the idle state takes the machine's failures: one that escapes
    // any other state must not leave the manager busy for good.
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    processing_ = false;
    // The request is closed before the machine is replaced, so whoever asked hears false when
    // Process tells the results. Events still queued go to the new machine.
    if (request_) FinishRequest(false);
    NewMachine();
  }
  processing_ = false;
}

void LocalCallManager::OnStepDone(bool ok) {
  // A step that ends with no request_ set is reported as a hold, not as a resume.
  const bool unhold = request_ && !request_->hold;
  if (unhold) {
    ok ? Process(EvUnholdingSuccess()) : Process(EvUnholdingFailure());
  } else {
    ok ? Process(EvHoldingSuccess()) : Process(EvHoldingFailure());
  }
}

void LocalCallManager::FinishRequest(bool ok) {
  if (!request_) return;
  // The request is only set aside here. Telling it now would run listeners in the middle of a
  // machine step, when any new request would be refused as busy.
  finished_.emplace_back(std::move(*request_), ok);
  request_.reset();
}

void LocalCallManager::AnswerLater(Completion done, bool ok) {
  if (!done) return;
  // A timer is used so that the completion does not run inside the call that asked for it. The
  // manager owns the timer through answers_.
  answers_.push_back(timers_.StartOneShot(0, [done = std::move(done), ok] {
    try {
      done(ok);
    }
    MDL_CATCH_ALL
  }));
}

void LocalCallManager::HoldCalls(const std::wstring& exceptId, Completion done) {
  StartBatch(true, exceptId, std::move(done));
}

void LocalCallManager::UnholdCalls(const std::wstring& exceptId, Completion done) {
  StartBatch(false, exceptId, std::move(done));
}

void LocalCallManager::StartBatch(bool hold, const std::wstring& exceptId, Completion done) {
  // A request the machine cannot take now still gets its answer; a caller
  // waiting for it (a call answered while others talk) would wait for ever.
  if (!IsIdle()) {
    BLOG_DEBUG(brisol::log_channel::localcallmanager)
        << (hold ? L"LocalCallManager::HoldCalls" : L"LocalCallManager::UnholdCalls")
        << L": busy with another request; answering false";
    AnswerLater(std::move(done), false);
    return;
  }
  auto request = std::make_unique<BatchRequest>();
  request->hold = hold;
  request->done = std::move(done);
  for (const auto& call : GetChannels()) {
    // The excepted call is matched by its registry id, not by its SIP Call-ID.
    if (call->GetId() == exceptId) continue;
    BLOG_TRACE(brisol::log_channel::localcallmanager)
        << (hold ? L"LocalCallManager::HoldCalls, will hold: " : L"LocalCallManager::UnholdCalls, will unhold: ")
        << WideOf(call->GetRemoteNameAddr().uri().getAor());
    request->calls.push_back(call);
  }
  if (request->calls.empty()) request->calls = GetAllChannels();
  // This must be set before the event is processed, because OnStepDone reads it to choose between
  // the hold and the resume events. When Process returns, the request may already be finished and
  // its completion told.
  request_ = std::move(request);
  hold ? Process(EvHoldChannels()) : Process(EvUnholdChannels());
}

void LocalCallManager::HangupAll() {
  // A step in progress is forgotten; whoever asked for it hears false.
  if (request_) AnswerLater(std::exchange(request_, {})->done, false);
  // During a step the machine is still on the call stack, and replacing it would destroy it under
  // its own Handle.
  if (fsm_ && !processing_) NewMachine();
  // Hanging up may remove a call from the list at once.
  for (const auto& channel : GetChannels()) channel->Hangup();
}

// --- outgoing calls ---

bool LocalCallManager::CanCreateOutgoingCall() const {
  for (const auto& call : GetAllChannels()) {
    // Only an outgoing call in setup stands in the way; connected, held and ringing incoming calls
    // do not. A terminated call may still be listed until its stop report and is passed over.
    if (!call->IsTerminated() && IsOutgoingSetUp(*call)) return false;
  }
  return IsIdle();
}

bool LocalCallManager::CanAcceptIncomingCall() const {
  for (const auto& call : GetAllChannels()) {
    if (call->IsTerminated()) continue;
    // Stricter than for outgoing calls: a call that is already alerting also blocks, so a second
    // INVITE is not accepted while the first still rings. A connected call alone does not block.
    if (IsOutgoingSetUp(*call) || call->IsAlerting()) return false;
  }
  return IsIdle();
}

ILocalCallChannel::Ptr LocalCallManager::CreateOutgoing(const resip::NameAddr& remote, bool holdOthers) {
  OutgoingCallRequest request;
  request.target = remote;
  request.holdOthers = holdOthers;
  return CreateOutgoing(request);
}

ILocalCallChannel::Ptr LocalCallManager::CreateOutgoing(const OutgoingCallRequest& request) {
  // A call that cannot be made costs nothing: no engine, no device change.
  if (!IsStarted() || !media_ || !CanCreateOutgoingCall()) return {};
  ICallMediaSource::EngineHold engine = media_->EnsureVoiceEngine();
  if (!engine) return {};
  // The engine has to exist first, because DoSetSoundDevices does nothing without one.
  SetSoundDevicesForNewCall();
  EvCreateChannel event(std::make_shared<CreateChannelData>(request, std::move(engine)));
  // CanCreateOutgoingCall has ruled out a running step, so the machine handles this very object
  // and not a queued copy. That is why the channel can be read from the event afterwards.
  Process(event);
  return event.channel;
}

// --- media ---

void LocalCallManager::SetSoundDevicesForNewCall() {
  // A failure to set the devices is logged and does not stop the call from being made.
  try {
    DoSetSoundDevices();
  } catch (const RidiZoziveviz& e) {
    BLOG_ERROR(brisol::log_channel::localcallmanager)
        << L"Can't DoSetSoundDevices. Error=" << e.Code() << L", Message=" << brisol::Utf8ToWide(e.Message());
  }
}

void LocalCallManager::DoSetSoundDevices() {
  // Suspending the calls costs every talking call a gap in its audio: only
  // for devices the engine does not have yet.
  if (!media_ || !media_->HasVoiceEngine() || !media_->SoundDevicesChanged()) return;
  // One snapshot serves both loops, so exactly the calls that were suspended are resumed, even if
  // the registry changes in between.
  const auto calls = GetChannels();
  for (const auto& call : calls) {
    try {
      call->SuspendMedia();
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LocalCallManager::DoSetSoundDevices, Can't PauseChannel. Error=" << e.Code();
    }
  }
  // The calls must hear again even when the devices could not be set.
  std::exception_ptr failure;
  try {
    media_->SetSoundDevices();
  } catch (...) {
    failure = std::current_exception();
  }
  for (const auto& call : calls) {
    try {
      call->ResumeMedia();
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LocalCallManager::DoSetSoundDevices, Can't ResumeChannel. Error=" << e.Code();
    }
  }
  // Passed on only after every call has been told to resume; the callers log it.
  if (failure) std::rethrow_exception(failure);
}

void LocalCallManager::OnMicMuteChanged(bool muted) {
  // Only a change is the user's: a report of the same state again (a new
  // line control telling its state) must not unmute an intercom call that
  // waits for the user.
  if (micMuted_ == muted) return;
  // Stored before the loop, so a call registered while the others are being told already takes the
  // new state.
  micMuted_ = muted;
  for (const auto& call : GetChannels()) {
    try {
      call->SetInputMute(muted);
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LocalCallManager::DoMuteMic, Can't MuteMic on local call channel: " << e.Code() << L", "
          << brisol::Utf8ToWide(e.Message());
    }
  }
}

}  // namespace mdl
