#include "engine/mycalls/http_call_channel.h"

#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/uuid.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/callcontrol/call_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "engine/iapp_state_manager.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "resip/name_addr.h"

namespace mdl {

using callcontrol::RequestStatus;

namespace {

#define HTTPCALL_LOG BLOG_DEBUG(brisol::log_channel::httpcallchannel)

constexpr unsigned kTickMs = 1000;
constexpr int kRemovalDelayMs = 400;
constexpr int kFailureKindDialog = 4;
constexpr wchar_t kInitialCallIdParam[] = L"brisol-cti-initial-callid";
constexpr wchar_t kMediaServiceParam[] = L"brisol-media-service";

// The values of resip::InviteSessionHandler::TerminatedReason the channel
// reports (the engine keeps no resip session here).
enum TerminatedReason : std::int32_t { Error = 0, Timeout = 1, Replaced = 2, LocalBye = 3, RemoteBye = 4,
                                       RemoteCancel = 6, Rejected = 7 };

boost::posix_time::ptime Now() { return boost::posix_time::microsec_clock::local_time(); }

std::wstring Find(const IRemoteCallChannel::Params& params, const wchar_t* key) {
  const auto found = params.find(key);
  return found == params.end() ? std::wstring() : found->second;
}

}  // namespace

boost::shared_ptr<HttpCallChannel> HttpCallChannel::Create(IUserAccount& account, ITimerSource& timers,
                                                           const std::wstring& number, const Contact& contact,
                                                           std::wstring deviceType, const std::wstring& extraInfo,
                                                           const std::wstring& initialCallId) {
  boost::shared_ptr<HttpCallChannel> channel(
      new HttpCallChannel(account, timers, number, contact, std::move(deviceType), extraInfo, initialCallId));
  channel->Connect();
  return channel;
}

HttpCallChannel::HttpCallChannel(IUserAccount& account, ITimerSource& timers, const std::wstring& number,
                                 const Contact& contact, std::wstring deviceType, const std::wstring& extraInfo,
                                 const std::wstring& initialCallId)
    : account_(account), timers_(timers), number_(number), extraInfo_(extraInfo), talkTime_(timers), ctiCallId_(initialCallId) {
  contact_ = boost::make_shared<IContact>(boost::make_shared<Contact>(contact.GetRemoteId()));
  id_ = GenerateUuid();
  // Each channel asks the server through a manager of its own: the answers
  // it hears are those of its own requests.
  boost::weak_ptr<IHttpManager> http;
  if (IEngine* engine = account_.GetEngine()) http = engine->GetHttpManager();
  // The server's refusal of a stale ticket is answered with a fresh one
  // before the request reports.
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  callControl_ = tickets ? callcontrol::CallControlManager::Create(http, *tickets, TicketInternalCallControl, timers_)
                         : callcontrol::CallControlManager::Create(http);
  callControl_->SetSelectedDevice(deviceType);
}

void HttpCallChannel::Connect() {
  // The slots hold the channel weakly: the manager's signals may outlive a
  // call that is being destroyed.
  const boost::weak_ptr<ILocalCallChannel> weak = shared_from_this();
  const auto own = [weak](void (HttpCallChannel::*handler)(RequestStatus, const callcontrol::OperationResult&)) {
    return [weak, handler](RequestStatus status, const callcontrol::OperationResult& result) {
      if (const auto self = boost::static_pointer_cast<HttpCallChannel>(weak.lock())) {
        ((*self).*handler)(status, result);
      }
    };
  };
  requestConnections_ = {
      callControl_->ConnectOnMakeCallStatusChanged(own(&HttpCallChannel::OnCallControlMakeCallStatusChanged)),
      callControl_->ConnectOnHangupCallStatusChanged(own(&HttpCallChannel::OnCallControlHangupCallStatus)),
  };
  detailsConnection_ = callControl_->ConnectOnCallDetailsUpdated([weak](callcontrol::CallDetails details) {
    if (const auto self = boost::static_pointer_cast<HttpCallChannel>(weak.lock())) self->OnCallDetailsUpdated(details);
  });
}

HttpCallChannel::~HttpCallChannel() {
  DropRemoteConnections();
  requestConnections_.clear();
  detailsConnection_.reset();
  durationTimer_.reset();
  removalTimers_.clear();
}

IHttpCallChannel::Ptr HttpCallChannel::Self() {
  return boost::static_pointer_cast<IHttpCallChannel>(shared_from_this());
}

HttpCallChannel::RequestValues HttpCallChannel::ReadRequestValues() const {
  RequestValues values;
  // Read anew for every request: the server address and the ticket change
  // while a call runs.
  if (const ISettingsManager* settings = account_.GetSettingsManager()) {
    values.server = settings->GetString(L"/server/address", L"");
  }
  if (const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings()) {
    values.domain = remote->GetDomain(L"");
    values.userId = remote->GetUserId(L"");
  }
  if (IUserTicketManager* tickets = account_.GetUserTicketManager()) {
    values.ticket = tickets->GetTicket(TicketInternalCallControl);
  }
  return values;
}

std::wstring HttpCallChannel::OwnAddress() const {
  const RequestValues values = ReadRequestValues();
  return values.userId + L"@" + values.domain;
}

std::wstring HttpCallChannel::DeviceTypeOf(const std::wstring& answerPlace) {
  if (answerPlace == callcontrol::kDeviceSoft || answerPlace == callcontrol::kDeviceDesktop ||
      answerPlace == callcontrol::kDeviceExternalPbx || answerPlace == callcontrol::kDeviceFxs) {
    return answerPlace;
  }
  if (answerPlace == callcontrol::kDeviceMobile || answerPlace == callcontrol::kDeviceMobileVoip) {
    return callcontrol::kDeviceMobile;
  }
  return std::wstring();
}

std::int32_t HttpCallChannel::ToTerminatedReason(std::optional<unsigned> event) {
  if (!event) return Error;
  switch (*event) {
    case 0: return RemoteCancel;  // cancelled
    case 1: return Rejected;
    case 2: return Replaced;
    case 3: return LocalBye;
    case 4: return RemoteBye;
    case 6: return Timeout;
    case 8: return LocalBye;   // cti-local-early-terminate
    case 9: return RemoteBye;  // cti-remote-early-terminate
    default: return Error;     // error, cti-not-found and anything unknown
  }
}

// --- placing and ending the call ---------------------------------------------

std::wstring HttpCallChannel::GetDestination() const {
  return number_.empty() ? contact_->GetRemoteId().GetAddress() : number_;
}

void HttpCallChannel::InitOutgoing() {
  incoming_ = false;
  placedByClient_ = true;
  const RequestValues v = ReadRequestValues();
  callControl_->MakeCall(v.server, v.domain, v.userId, v.ticket, GetDestination(), makeCallOptions_);
}

void HttpCallChannel::OnCallControlMakeCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& r) {
  if (status != RequestStatus::Completed || r.httpCode < 400) return;
  HTTPCALL_LOG << L"HttpCallChannel::OnCallControlMakeCallStatusChanged: " << r.description;
  state_ = Failed;
  FireStateChanged();
}

void HttpCallChannel::OnCallDetailsUpdated(const callcontrol::CallDetails& details) {
  HTTPCALL_LOG << L"HttpCallChannel::OnCallDetailsUpdated: MakeCall responded with CTI Call ID: " << details.first;
  ctiCallId_ = details.first;
}

void HttpCallChannel::Hangup() {
  const RequestValues v = ReadRequestValues();
  callControl_->HangupCall(v.server, v.domain, v.userId, v.ticket, ctiCallId_);
  stopped_(*this);
}

void HttpCallChannel::OnCallControlHangupCallStatus(RequestStatus, const callcontrol::OperationResult& r) {
  state_ = Terminated;
  // A refusal ends the call here too: the user asked for it to end.
  if ((r.httpCode >= 200 && r.httpCode < 300) || r.httpCode >= 400) StartAsyncDelayedRemovalTimer(kRemovalDelayMs);
}

void HttpCallChannel::StartAsyncDelayedRemovalTimer(int ms) {
  const Ptr self = Self();
  removalTimers_.push_back(timers_.StartOneShot(static_cast<unsigned>(ms < 0 ? 0 : ms), [this, self] {
    OnAsyncDelayedRemovalTimer(self);
  }));
}

void HttpCallChannel::OnAsyncDelayedRemovalTimer(Ptr self) {
  // `self` is a copy: the timers that hold the channel go below.
  try {
    state_ = Terminated;
    HTTPCALL_LOG << L"HttpCallChannel::OnAsyncDelayedRemovalTimer: Call " << ctiCallId_ << L" is being removed.";
    callState_(Terminated);
    terminated_(*this, LocalBye, 200);
    stateChanged_(self);
  }
  MDL_CATCH_ALL
  const std::vector<std::unique_ptr<IOneShotTimer>> fired = std::move(removalTimers_);
  removalTimers_.clear();
}

void HttpCallChannel::Stop() { stopped_(*this); }

// --- the bound dialog --------------------------------------------------------

void HttpCallChannel::DropRemoteConnections() {
  remoteUpdated_.reset();
  remoteEnded_.reset();
}

void HttpCallChannel::SetRemoteCallChannel(const IRemoteCallChannel::Ptr& remote) {
  if (!remote) return;
  HTTPCALL_LOG << L"HttpCallChannel::SetRemoteCallChannel: CallID " << remote->GetId() << L", CTI CallID: "
               << ctiCallId_;
  if (remoteChannel_) {
    // A second dialog for one call is the manager's fault, not the server's:
    // it is logged and the first stays bound.
    BLOG_ERROR(brisol::log_channel::httpcallchannel)
        << L"HttpCallChannel::SetRemoteCallChannel: Already have a channel with id " << remoteChannel_->GetId()
        << L" (!remoteChannel_: A remote channel is already set for this http call channel)";
    return;
  }
  DropRemoteConnections();
  remoteChannel_ = remote;
  const boost::weak_ptr<ILocalCallChannel> weak = shared_from_this();
  remoteUpdated_ = remote->ConnectOnUpdated([weak] {
    if (const auto self = boost::static_pointer_cast<HttpCallChannel>(weak.lock())) self->OnDialogUpdated();
  });
  const boost::weak_ptr<IRemoteCallChannel> weakRemote = remote;
  remoteEnded_ = remote->ConnectOnEnded([weak, weakRemote] {
    const auto self = boost::static_pointer_cast<HttpCallChannel>(weak.lock());
    const IRemoteCallChannel::Ptr ended = weakRemote.lock();
    if (self && ended) self->OnRemoteCallTerminated(ended);
  });
  ReadInitialCallId();

  const std::wstring own = OwnAddress();
  RemoteId called;
  RemoteId calling;
  std::wstring answerPlace;
  if (remote->GetToIdentity(called) && remote->GetFromIdentity(calling)) {
    if (called.GetAddress() == own) {
      answerPlace = remote->GetToAnswerPlace();
      incoming_ = true;
    } else if (calling.GetAddress() == own) {
      answerPlace = remote->GetFromAnswerPlace();
      incoming_ = false;
    }
  }
  const std::wstring device = DeviceTypeOf(answerPlace);
  if (!device.empty()) callControl_->SetSelectedDevice(device);
  OnDialogUpdated();
}

void HttpCallChannel::ReadInitialCallId() {
  IRemoteCallChannel::Params local;
  remoteChannel_->GetLocalTargetParams(local);
  const std::wstring initial = Find(local, kInitialCallIdParam);
  ctiCallId_ = initial.empty() ? remoteChannel_->GetCallId() : initial;
  HTTPCALL_LOG << L"CTI Call ID: " << ctiCallId_;
}

bool HttpCallChannel::IsOwnAddressCalledParty() const {
  RemoteId called;
  RemoteId calling;
  if (!remoteChannel_ || !remoteChannel_->GetToIdentity(called) || !remoteChannel_->GetFromIdentity(calling)) {
    return false;
  }
  return called.GetAddress() == OwnAddress();
}

void HttpCallChannel::OnDialogUpdated() {
  try {
    HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated(): callID " << GetCTICallId();
    if (!remoteChannel_ || state_ == Terminated) return;
    const CallState old = state_;
    HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: Old state: " << static_cast<int>(old);
    unsigned dialogState = 0;
    if (!remoteChannel_->GetDialogState(dialogState)) return;
    std::optional<unsigned> event;
    if (unsigned value = 0; remoteChannel_->GetDialogEvent(value)) event = value;
    int code = 0;
    remoteChannel_->GetDialogCode(code);

    bool answerPlaceStep = false;
    switch (dialogState) {
      case IRemoteCallChannel::Trying:
        HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: New state: Trying";
        state_ = Trying;
        incoming_ = IsOwnAddressCalledParty();
        break;
      case IRemoteCallChannel::Proceeding:
        HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: New state: ?";
        incoming_ = IsOwnAddressCalledParty();
        break;
      case IRemoteCallChannel::Early:
        HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: New state: Early";
        state_ = Early;
        incoming_ = IsOwnAddressCalledParty();
        answerPlaceStep = true;
        break;
      case IRemoteCallChannel::Confirmed:
        HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: New state: Confirmed";
        state_ = Confirmed;
        answerPlaceStep = true;
        break;
      case IRemoteCallChannel::Terminated:
        HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: New state: Terminated";
        state_ = Terminated;
        failureCode_ = code;
        failureKind_ = kFailureKindDialog;
        break;
      default:
        return;
    }

    if (answerPlaceStep) {
      const std::wstring answerPlace =
          incoming_ ? remoteChannel_->GetToAnswerPlace() : remoteChannel_->GetFromAnswerPlace();
      const std::wstring device = DeviceTypeOf(answerPlace);
      const bool changed = state_ != old || (device.empty() ? answerPlace : device) != callControl_->GetSelectedDevice();
      if (changed) {
        incoming_ = IsOwnAddressCalledParty();
        if (device.empty()) {
          HTTPCALL_LOG << L"HttpCallChannel::OnDialogUpdated: Unknown AP received: " << answerPlace;
        } else {
          callControl_->SetSelectedDevice(device);
        }
        if (dialogState == IRemoteCallChannel::Confirmed) StartDurationTimer();
      }
    }

    if (state_ == old) return;
    const Ptr self = Self();
    stateChanged_(self);
    callState_(state_);
    if (state_ == Terminated) {
      HTTPCALL_LOG << L"Call " << ctiCallId_ << L" has been terminated";
      terminatedReason_ = ToTerminatedReason(event);
      terminated_(*this, terminatedReason_, code);
      DropRemoteConnections();
    }
  }
  MDL_CATCH_ALL
}

void HttpCallChannel::OnRemoteCallTerminated(const IRemoteCallChannel::Ptr& remote) {
  std::optional<unsigned> event;
  if (unsigned value = 0; remote->GetDialogEvent(value)) event = value;
  int code = 0;
  remote->GetDialogCode(code);
  HTTPCALL_LOG << L"HttpCallChannel::OnCallTerminated: Call " << ctiCallId_ << L" has been terminated. Code: " << code
               << L", event: " << static_cast<int>(event ? *event : -1);
  // Keep the channel alive through the listeners, which may drop it.
  const Ptr self = Self();
  callState_(Terminated);
  try {
    terminated_(*this, ToTerminatedReason(event), code);
  }
  MDL_CATCH_ALL
}

std::wstring HttpCallChannel::GetCTICallId() const {
  return remoteChannel_ ? remoteChannel_->GetCallId() : ctiCallId_;
}

std::wstring HttpCallChannel::GetRemoteDeviceCallId() const {
  return remoteChannel_ ? remoteChannel_->GetDeviceCallId() : std::wstring();
}

void HttpCallChannel::PickUp() {
  if (remoteChannel_) remoteChannel_->PickUp();
}

// --- what the call allows ----------------------------------------------------

bool HttpCallChannel::GetParkState() const {
  if (!remoteChannel_ || state_ != Confirmed) return false;
  IRemoteCallChannel::Params remote;
  remoteChannel_->GetRemoteTargetParams(remote);
  // A call to a follow-me number or to the voice recorder cannot be moved on.
  return remote.count(L"fnr") == 0 && Find(remote, kMediaServiceParam) != L"voice_rec";
}

bool HttpCallChannel::IsConference() const {
  if (!remoteChannel_) return false;
  IRemoteCallChannel::Params local;
  IRemoteCallChannel::Params remote;
  remoteChannel_->GetLocalTargetParams(local);
  remoteChannel_->GetRemoteTargetParams(remote);
  return Find(local, kMediaServiceParam) == L"conference" || Find(remote, kMediaServiceParam) == L"conference";
}

// --- requests on a running call ----------------------------------------------

void HttpCallChannel::ParkClick() {
  const RequestValues v = ReadRequestValues();
  callControl_->ParkCall(v.server, v.domain, v.userId, v.ticket, ctiCallId_);
}

int HttpCallChannel::ResumeParkedCall(const RegisteredDevice& device) {
  callControl_->SetSelectedDevice(device.deviceType);
  const RequestValues v = ReadRequestValues();
  callControl_->ResumeParkedCall(v.server, v.domain, v.userId, v.ticket, device, ctiCallId_);
  return 1;
}

int HttpCallChannel::MoveCall(const RegisteredDevice& device) {
  const RequestValues v = ReadRequestValues();
  callControl_->MoveCall(v.server, v.domain, v.userId, v.ticket, ctiCallId_, device);
  return 1;
}

void HttpCallChannel::TransferClick() {
  try {
    if (IAppStateManager* appState = account_.GetAppStateManager()) appState->SetTransferStarted(this);
    activity_ = StateTransferring;
    state_ = TransferStarted;
    FireStateChanged();
  }
  MDL_CATCH_ALL
}

void HttpCallChannel::TransferCancelClick() {
  try {
    IAppStateManager* appState = account_.GetAppStateManager();
    // Only this call's transfer: another call's stays.
    if (appState && appState->GetTransferChannel() == this) appState->SetTransferFinished();
    activity_ = StateIdle;
    state_ = Confirmed;
    FireStateChanged();
  }
  MDL_CATCH_ALL
}

ICallControl::OperationResult HttpCallChannel::TransferTo(const RemoteId& target, bool, bool, bool, bool, bool) {
  try {
    state_ = Transferring;
    FireStateChanged();
  }
  MDL_CATCH_ALL
  try {
    const RequestValues v = ReadRequestValues();
    callControl_->TransferCall(v.server, v.domain, v.userId, v.ticket, ctiCallId_, target.GetAddress());
  }
  MDL_CATCH_ALL
  return OperationPending;
}

void HttpCallChannel::FireStateChanged() { stateChanged_(Self()); }

// --- state, texts, duration --------------------------------------------------

ILocalCallChannel::State HttpCallChannel::GetState() const {
  switch (state_) {
    case Idle: return StateIdle;
    case Trying:
    case Early: return incoming_ ? StateRinging : StateCalling;
    case Confirmed: return StateConnected;
    case Terminated: return StateTerminated;
    case Failed: return StateFailed;
    case TransferStarted: return StateTransferring;
    case Transferring: return StateBlindTransferring;
  }
  return StateIdle;
}

std::wstring HttpCallChannel::GetStateText() const {
  switch (state_) {
    case Early: return incoming_ ? L"Ringing" : L"Calling";
    case Confirmed: return L"Connected";
    case TransferStarted: return L"Transfer Started";
    case Transferring: return L"Transferring";
    default: return std::wstring();
  }
}

bool HttpCallChannel::GetFailureInfo(CallFailureInfo& info) const {
  if (failureCode_ == 0) return false;
  info = CallFailureInfo();
  info.statusCode = failureCode_;
  return true;
}

resip::NameAddr HttpCallChannel::GetRemoteNameAddr() const { return contact_->GetRemoteId().GetNameAddr(); }

boost::posix_time::ptime HttpCallChannel::GetStartTime() const {
  return boost::posix_time::second_clock::local_time();
}

boost::posix_time::time_duration HttpCallChannel::GetDuration() const { return boost::posix_time::seconds(0); }

void HttpCallChannel::StartDurationTimer() {
  if (durationTimer_) return;
  int age = 0;
  if (!remoteChannel_ || !remoteChannel_->GetDialogDuration(age) || age < 0) age = 0;
  startTime_ = Now() - boost::posix_time::seconds(age);
  talkTime_.Start(std::int64_t{age} * 1000);
  durationTimer_ = timers_.StartOneShot(kTickMs, [this] { OnDurationTimer(); });
}

void HttpCallChannel::StopDurationTimer() { durationTimer_.reset(); }

void HttpCallChannel::OnDurationTimer() {
  durationTimer_ = timers_.StartOneShot(kTickMs, [this] { OnDurationTimer(); });
  try {
    duration_(Self(), boost::posix_time::milliseconds(talkTime_.ElapsedMs()));
  }
  MDL_CATCH_ALL
}

std::wstring HttpCallChannel::GetSelectedDevice() const { return callControl_->GetSelectedDevice(); }

boost::shared_ptr<callcontrol::ICallControlManager> HttpCallChannel::GetCallControlManager() const {
  return callControl_;
}

// --- connections -------------------------------------------------------------

ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnTransferSucceeded(
    const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection HttpCallChannel::ConnectOnTransferUnsuccessful(
    const OutcomeSignal::Slot& slot) {
  return neverOutcome_.Connect(slot);
}
ICallControl::TerminatedSignal::Connection HttpCallChannel::ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
  return terminated_.Connect(slot);
}
IStoppable::StoppedSignal::Connection HttpCallChannel::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}
ILocalCallChannel::RecordingSignal::Connection HttpCallChannel::ConnectOnRecordingRequestCompleted(
    const RecordingSignal::Slot& slot) {
  return neverRecording_.Connect(slot);
}
ILocalCallChannel::TextSignal::Connection HttpCallChannel::ConnectOnMoveStatus(const TextSignal::Slot& slot) {
  return neverText_.Connect(slot);
}
ILocalCallChannel::TextSignal::Connection HttpCallChannel::ConnectOnParkStatus(const TextSignal::Slot& slot) {
  return neverText_.Connect(slot);
}
ILocalCallChannel::ChannelSignal::Connection HttpCallChannel::ConnectOnAnswerRequested(
    const ChannelSignal::Slot& slot) {
  return neverChannel_.Connect(slot);
}
ILocalCallChannel::ChannelSignal::Connection HttpCallChannel::ConnectOnStateChanged(const ChannelSignal::Slot& slot) {
  return stateChanged_.Connect(slot);
}
ILocalCallChannel::ChannelSignal::Connection HttpCallChannel::ConnectOnChannelUpdated(
    const ChannelSignal::Slot& slot) {
  return neverChannel_.Connect(slot);
}
ILocalCallChannel::LevelsSignal::Connection HttpCallChannel::ConnectOnLevelsChanged(const LevelsSignal::Slot& slot) {
  return neverLevels_.Connect(slot);
}
ILocalCallChannel::DurationSignal::Connection HttpCallChannel::ConnectOnDurationChanged(
    const DurationSignal::Slot& slot) {
  return duration_.Connect(slot);
}
ILocalCallChannel::EncryptionSignal::Connection HttpCallChannel::ConnectOnEncryptionChanged(
    const EncryptionSignal::Slot& slot) {
  return neverEncryption_.Connect(slot);
}
ILocalCallChannel::TransferCompletedSignal::Connection HttpCallChannel::ConnectOnTransferCompleted(
    const TransferCompletedSignal::Slot& slot) {
  return neverTransferCompleted_.Connect(slot);
}
ILocalCallChannel::FlagSignal::Connection HttpCallChannel::ConnectOnMicLevelTooLow(const FlagSignal::Slot& slot) {
  return neverFlag_.Connect(slot);
}
ILocalCallChannel::ChannelSignal::Connection HttpCallChannel::ConnectOnHoldReminder(const ChannelSignal::Slot& slot) {
  return neverChannel_.Connect(slot);
}
ILocalCallChannel::TextSignal::Connection HttpCallChannel::ConnectOnIncompatibleMedia(const TextSignal::Slot& slot) {
  return neverText_.Connect(slot);
}
IHttpCallChannel::CallStateSignal::Connection HttpCallChannel::ConnectOnCallStateChanged(
    const CallStateSignal::Slot& slot) {
  return callState_.Connect(slot);
}

}  // namespace mdl
