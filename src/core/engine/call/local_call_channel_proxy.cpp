#include "engine/call/local_call_channel_proxy.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/local_call_channel_proxy_fsm.h"
#include "engine/call/transfer_options.h"
#include "engine/contact/remote_id.h"

namespace mdl {

using A = CallChannelAction;

struct LocalCallChannelProxy::Request : EvCallChannelAction {
  using EvCallChannelAction::EvCallChannelAction;
};

boost::shared_ptr<LocalCallChannelProxy> LocalCallChannelProxy::Create(
    const CallChannelContext& context, const boost::shared_ptr<LocalCallChannel>& channel) {
  auto proxy = boost::make_shared<LocalCallChannelProxy>(channel->IsIncoming(), channel->GetId());
  proxy->machine_ = std::make_unique<LocalCallChannelProxyFSM>(*proxy, context, channel);
  if (!channel->IsIncoming()) proxy->machine_->KeepAlive(channel);
  proxy->machine_->Start();
  return proxy;
}

LocalCallChannelProxy::LocalCallChannelProxy(bool incoming, std::wstring id)
    : isIncoming_(incoming), id_(std::move(id)) {}

LocalCallChannelProxy::~LocalCallChannelProxy() {
  if (machine_) {
    BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"Terminating local call channel proxy fsm";
    try {
      machine_.reset();
    }
    MDL_CATCH_ALL
  } else {
    BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"Not Terminating local call channel proxy fsm";
  }
}

void LocalCallChannelProxy::SetExtraAddress(const resip::NameAddr& address) { machine_->SetExtraAddress(address); }

boost::shared_ptr<LocalCallChannel> LocalCallChannelProxy::CurrentChannel() const {
  return machine_->CurrentChannel();
}

ILocalCallChannel::Ptr LocalCallChannelProxy::Self() {
  try {
    return shared_from_this();
  } catch (const boost::bad_weak_ptr&) {
    // Being destroyed: the machine's exit actions report nothing with a call.
    return Ptr();
  }
}

void LocalCallChannelProxy::Run(Request& request) {
  if (!machine_) return;
  machine_->Handle(request);
}

namespace {

// A copy of a target without number or address cannot be made: such a
// target is passed on empty.
void SetTarget(EvCallChannelAction& request, const RemoteId& target) {
  try {
    request.target = target;
  } catch (const std::invalid_argument&) {
    request.target.reset();
  }
}

}  // namespace

void LocalCallChannelProxy::Run(int action) {
  Request request(static_cast<A>(action));
  Run(request);
}

// --- requests ---

void LocalCallChannelProxy::Intrude(int) {}
void LocalCallChannelProxy::InitOutgoing() { Run(0); }
void LocalCallChannelProxy::AnswerClick() { Run(1); }
void LocalCallChannelProxy::AnswerClickWithText(std::wstring) { Run(2); }
void LocalCallChannelProxy::Hangup() { Run(3); }
void LocalCallChannelProxy::HangupClick() { Run(4); }
void LocalCallChannelProxy::HoldClick() { Run(6); }
// The call's machine toggles hold on the one click event.
void LocalCallChannelProxy::UnholdClick() { Run(6); }
void LocalCallChannelProxy::TransferClick() { Run(7); }
void LocalCallChannelProxy::TransferCancelClick() { Run(8); }
void LocalCallChannelProxy::SilenceRingerClick() { Run(10); }
void LocalCallChannelProxy::UnsilenceRingerClick() { Run(11); }
void LocalCallChannelProxy::HeadsetAcceptCall() { Run(13); }
void LocalCallChannelProxy::HeadsetTerminateCall() { Run(14); }
void LocalCallChannelProxy::HeadsetHoldCall() { Run(15); }
void LocalCallChannelProxy::HeadsetResumeCall() { Run(16); }

void LocalCallChannelProxy::SetInputMute(bool mute) {
  Request request(A::SetMuted);
  request.boolArgument = mute;
  Run(request);
}

void LocalCallChannelProxy::SetRecordState(bool recording) {
  Request request(A::SetRecordingActive);
  request.flags[3] = recording;
  Run(request);
}

ICallControl::OperationResult LocalCallChannelProxy::Hold() {
  Request request(A::Hold);
  Run(request);
  return request.result;
}

ICallControl::OperationResult LocalCallChannelProxy::Unhold() {
  Request request(A::Unhold);
  Run(request);
  return request.result;
}

void LocalCallChannelProxy::RequestRecording(bool start) { Run(start ? 18 : 19); }
void LocalCallChannelProxy::ParkClick() { Run(5); }
void LocalCallChannelProxy::CampOnClick() { Run(9); }


bool LocalCallChannelProxy::GetCampOnInfo(RemoteId& party, std::int32_t& initialReceived) const {
  return machine_->CurrentChannel()->GetCampOnInfo(party, initialReceived);
}

bool LocalCallChannelProxy::GetParkState() const { return machine_->CurrentChannel()->GetParkState(); }
bool LocalCallChannelProxy::CanRequeue() const { return machine_->CurrentChannel()->CanRequeue(); }
std::wstring LocalCallChannelProxy::GetCallInformation() const {
  return machine_->CurrentChannel()->GetCallInformation();
}
bool LocalCallChannelProxy::HasValidHandle() const { return machine_->CurrentChannel()->HasValidHandle(); }
VoiceChannel* LocalCallChannelProxy::GetVoiceChannel() const { return machine_->CurrentChannel()->GetVoiceChannel(); }
std::wstring LocalCallChannelProxy::GetOriginalCallId() const {
  return machine_->CurrentChannel()->GetOriginalCallId();
}
std::wstring LocalCallChannelProxy::GetDiversionReason() const {
  return machine_->CurrentChannel()->GetDiversionReason();
}
void LocalCallChannelProxy::PlayAlertSound(const std::wstring& path) {
  machine_->CurrentChannel()->PlayAlertSound(path);
}
std::string LocalCallChannelProxy::GetInitialTargetUser() const {
  return machine_->CurrentChannel()->GetInitialTargetUser();
}
std::int32_t LocalCallChannelProxy::GetRecordingAvailability() const {
  return machine_->CurrentChannel()->GetRecordingAvailability();
}

ICallControl::OperationResult LocalCallChannelProxy::CampOnTo(const RemoteId& target, bool holdAndWait) {
  Request request(A::CampOn);
  SetTarget(request, target);
  request.flags[1] = holdAndWait;
  Run(request);
  return request.result;
}

ICallControl::OperationResult LocalCallChannelProxy::TransferTo(boost::shared_ptr<ICallControl> other) {
  Request request(A::TransferToChannel);
  request.controlTarget = std::move(other);
  Run(request);
  return request.result;
}

ICallControl::OperationResult LocalCallChannelProxy::TransferTo(const RemoteId& target, bool diversionBypass,
                                                                bool toVoicemail, bool waitForFinalNotify,
                                                                bool holdBeforeTransfer, bool holdWithoutMusic) {
  Request request(A::TransferToAddress);
  SetTarget(request, target);
  request.flags[0] = holdBeforeTransfer;
  request.flags[1] = waitForFinalNotify;
  request.flags[2] = holdWithoutMusic;
  request.diversionBypass = diversionBypass;
  request.toVoicemail = toVoicemail;
  Run(request);
  return request.result;
}

ICallControl::OperationResult LocalCallChannelProxy::TransferToNameAddr(const RemoteId& target,
                                                                        const TransferOptions& options) {
  Request request(A::TransferToNameAddr);
  SetTarget(request, target);
  request.flags[0] = options.holdBeforeTransfer;
  request.flags[1] = options.waitForFinalNotify;
  request.flags[2] = options.holdWithoutMusic;
  Run(request);
  return request.result;
}

bool LocalCallChannelProxy::SendDtmf(int tone) {
  Request request(A::SendDtmf);
  request.intArgument = tone;
  Run(request);
  return request.boolResult;
}

bool LocalCallChannelProxy::SuspendMedia() {
  Request request(A::SuspendMedia);
  Run(request);
  if (request.failure) std::rethrow_exception(request.failure);
  return request.boolResult;
}

bool LocalCallChannelProxy::ResumeMedia() {
  Request request(A::ResumeMedia);
  Run(request);
  if (request.failure) std::rethrow_exception(request.failure);
  return request.boolResult;
}

void LocalCallChannelProxy::Stop() {
  if (machine_ && machine_->CurrentChannel()) machine_->CurrentChannel()->Stop();
}

// --- questions for the current state ---

#define MDL_STATE_QUERY(Type, Name, fallback)             \
  Type LocalCallChannelProxy::Name() const {              \
    const IRecordingState* state = machine_ ? machine_->Current() : nullptr; \
    return state ? state->Name() : (fallback);            \
  }
MDL_STATE_QUERY(bool, IsHeld, false)
MDL_STATE_QUERY(bool, IsAlerting, false)
MDL_STATE_QUERY(bool, IsTerminated, true)
MDL_STATE_QUERY(std::wstring, GetStateText, L"--UNKNOWN--")
MDL_STATE_QUERY(std::int32_t, GetRecordState, 0)
MDL_STATE_QUERY(bool, IsRecording, false)
MDL_STATE_QUERY(bool, IsInitial, false)
MDL_STATE_QUERY(bool, CanAnswer, false)
MDL_STATE_QUERY(bool, CanHangup, false)
MDL_STATE_QUERY(bool, IsTalking, false)
MDL_STATE_QUERY(bool, IsOnLocalHold, false)
MDL_STATE_QUERY(bool, IsTransferring, false)
MDL_STATE_QUERY(bool, CanTransfer, false)
MDL_STATE_QUERY(bool, IsPreparingTransferOnHold, false)
MDL_STATE_QUERY(bool, IsRinging, false)
MDL_STATE_QUERY(bool, IsTransferFailed, false)
MDL_STATE_QUERY(bool, IsStateActive, true)
MDL_STATE_QUERY(ILocalCallChannel::State, GetState, StateDisconnected)
#undef MDL_STATE_QUERY

ICallControl::OperationResult LocalCallChannelProxy::CanHold() {
  const IRecordingState* state = machine_ ? machine_->Current() : nullptr;
  return state ? state->CanHold() : OperationNotPossible;
}

bool LocalCallChannelProxy::MatchesCallId(const std::wstring& callId) const {
  const IRecordingState* state = machine_ ? machine_->Current() : nullptr;
  return state ? state->MatchesCallId(callId) : false;
}

// --- questions for the leg that carries the call ---

bool LocalCallChannelProxy::GetFailureInfo(CallFailureInfo& info) const {
  return machine_->CurrentChannel()->GetFailureInfo(info);
}
std::int32_t LocalCallChannelProxy::GetTerminatedReason() const {
  return machine_->CurrentChannel()->GetTerminatedReason();
}
std::int32_t LocalCallChannelProxy::GetTerminatedDetail() const {
  return machine_->CurrentChannel()->GetTerminatedDetail();
}
boost::shared_ptr<Session> LocalCallChannelProxy::GetSession() const { return machine_->CurrentChannel()->GetSession(); }
bool LocalCallChannelProxy::IsInputMuted() const { return machine_->CurrentChannel()->IsInputMuted(); }
std::vector<DiversionInfo> LocalCallChannelProxy::GetDiversionInfo() const {
  return machine_->CurrentChannel()->GetDiversionInfo();
}

boost::posix_time::ptime LocalCallChannelProxy::GetStartTime() const {
  return machine_->CurrentChannel()->GetStartTime();
}
std::wstring LocalCallChannelProxy::GetCallIdText() const { return machine_->CurrentChannel()->GetCallIdText(); }
std::wstring LocalCallChannelProxy::GetSessionText() const { return machine_->CurrentChannel()->GetSessionText(); }
bool LocalCallChannelProxy::GetOutgoingFlag() const { return machine_->CurrentChannel()->GetOutgoingFlag(); }

// --- what the proxy keeps of the call ---

resip::NameAddr LocalCallChannelProxy::GetRemoteNameAddr() const { return machine_->RemoteAddress(); }
// The party stays the one the call began with while its legs change, as the
// remote address does.
boost::shared_ptr<IContact> LocalCallChannelProxy::GetContact() const {
  if (!contact_ && machine_ && machine_->CurrentChannel()) contact_ = machine_->CurrentChannel()->GetContact();
  return contact_;
}
bool LocalCallChannelProxy::GetExtraAddress(resip::NameAddr& address) const {
  return machine_->GetExtraAddress(address);
}
boost::posix_time::time_duration LocalCallChannelProxy::GetDuration() const { return machine_->Duration(); }
IUserAccount& LocalCallChannelProxy::GetUserAccount() { return machine_->Account(); }

// --- the proxy's own notifications ---

#define MDL_PROXY_CONNECT(Type, Name, member) \
  Type::Connection LocalCallChannelProxy::Name(const Type::Slot& slot) { return member.Connect(slot); }
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnHoldSucceeded, holdSucceeded_)
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnHoldFailed, holdFailed_)
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnUnholdSucceeded, unholdSucceeded_)
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnUnholdFailed, unholdFailed_)
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnTransferSucceeded, transferSucceeded_)
MDL_PROXY_CONNECT(ICallControl::OutcomeSignal, ConnectOnTransferUnsuccessful, transferUnsuccessful_)
MDL_PROXY_CONNECT(ICallControl::TerminatedSignal, ConnectOnTerminated, terminated_)
MDL_PROXY_CONNECT(ILocalCallChannel::RecordingSignal, ConnectOnRecordingRequestCompleted, recordingRequestCompleted_)
MDL_PROXY_CONNECT(ILocalCallChannel::TextSignal, ConnectOnMoveStatus, moveStatus_)
MDL_PROXY_CONNECT(ILocalCallChannel::TextSignal, ConnectOnParkStatus, parkStatus_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnTalk, talk_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHold, hold_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnAnswerRequested, answerRequested_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnStateChanged, stateChanged_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnChannelUpdated, channelUpdated_)
MDL_PROXY_CONNECT(ILocalCallChannel::LevelsSignal, ConnectOnLevelsChanged, levelsChanged_)
MDL_PROXY_CONNECT(ILocalCallChannel::DurationSignal, ConnectOnDurationChanged, durationChanged_)
MDL_PROXY_CONNECT(ILocalCallChannel::EncryptionSignal, ConnectOnEncryptionChanged, encryptionChanged_)
MDL_PROXY_CONNECT(ILocalCallChannel::TransferCompletedSignal, ConnectOnTransferCompleted, transferCompleted_)
MDL_PROXY_CONNECT(ILocalCallChannel::FlagSignal, ConnectOnMicLevelTooLow, micLevelTooLow_)
MDL_PROXY_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHoldReminder, holdReminder_)
MDL_PROXY_CONNECT(ILocalCallChannel::TextSignal, ConnectOnIncompatibleMedia, incompatibleMedia_)
#undef MDL_PROXY_CONNECT

IStoppable::StoppedSignal::Connection LocalCallChannelProxy::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

// Reports that carry the call go nowhere while the proxy is being
// destroyed: its listeners never hear of a null call.
#define MDL_EMIT_WITH_SELF(signal, ...) \
  if (const Ptr self = Self()) signal(self, ##__VA_ARGS__)

void LocalCallChannelProxy::EmitRecordingRequestCompleted(bool ok, bool start, long code) {
  MDL_EMIT_WITH_SELF(recordingRequestCompleted_, ok, start, code);
}
void LocalCallChannelProxy::EmitStateChanged() { MDL_EMIT_WITH_SELF(stateChanged_); }
void LocalCallChannelProxy::EmitLevelsChanged(int in, int out, int quality) {
  MDL_EMIT_WITH_SELF(levelsChanged_, in, out, quality);
}
void LocalCallChannelProxy::EmitDurationChanged(const boost::posix_time::time_duration& d) {
  MDL_EMIT_WITH_SELF(durationChanged_, d);
}
void LocalCallChannelProxy::EmitEncryptionChanged(const RTPEncryptionLevel& level) {
  MDL_EMIT_WITH_SELF(encryptionChanged_, level);
}
void LocalCallChannelProxy::EmitTransferCompleted(long code, const std::wstring& to) {
  MDL_EMIT_WITH_SELF(transferCompleted_, code, to);
}
void LocalCallChannelProxy::EmitMicLevelTooLow(bool low) { MDL_EMIT_WITH_SELF(micLevelTooLow_, low); }
void LocalCallChannelProxy::EmitHoldReminder() { MDL_EMIT_WITH_SELF(holdReminder_); }
void LocalCallChannelProxy::EmitIncompatibleMedia(const std::wstring& text) {
  MDL_EMIT_WITH_SELF(incompatibleMedia_, text);
}
void LocalCallChannelProxy::EmitAnswerRequested() { MDL_EMIT_WITH_SELF(answerRequested_); }
void LocalCallChannelProxy::EmitChannelUpdated() { MDL_EMIT_WITH_SELF(channelUpdated_); }
void LocalCallChannelProxy::EmitTalk() { MDL_EMIT_WITH_SELF(talk_); }
void LocalCallChannelProxy::EmitHold() { MDL_EMIT_WITH_SELF(hold_); }
#undef MDL_EMIT_WITH_SELF

void LocalCallChannelProxy::EmitHoldSucceeded() { holdSucceeded_(*this); }
void LocalCallChannelProxy::EmitHoldFailed() { holdFailed_(*this); }
void LocalCallChannelProxy::EmitUnholdSucceeded() { unholdSucceeded_(*this); }
void LocalCallChannelProxy::EmitUnholdFailed() { unholdFailed_(*this); }
void LocalCallChannelProxy::EmitTransferSucceeded() { transferSucceeded_(*this); }
void LocalCallChannelProxy::EmitTransferUnsuccessful() { transferUnsuccessful_(*this); }
void LocalCallChannelProxy::EmitTerminated(int reason, int detail) { terminated_(*this, reason, detail); }
void LocalCallChannelProxy::EmitStopped() { stopped_(*this); }

}  // namespace mdl
