/*
 * Represents one call that the server controls: user actions become requests to the account's call
 * control manager, and the call's real state comes back in CTICallInfo reports. Most requests
 * collect their data with GetParameters and go out through Send, while Own and Follows pick this
 * call's answers out of the manager's signals. A report replaces callInfo_, then adjusts contact_,
 * state_ and the talk time before listeners are told. state_ also holds steps the reports do not
 * show yet, such as a hold under way, so GetState combines the two. Two one-shot timers, re-armed
 * by their own callbacks, drive the duration tick and the wait for a transfer's hold.
 */
#include "engine/cti/cti_call_channel.h"

#include <exception>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/uuid.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/cti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/http/ihttp_manager.h"
#include "engine/iapp_state_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "resip/name_addr.h"

namespace mdl {

using callcontrol::RequestStatus;

namespace {

// Also settles the direction: the constructor takes a channel with any other id as incoming.
constexpr wchar_t kPendingCallId[] = L"-1";
// One period for both the duration tick and the poll that waits for a transfer's hold.
constexpr unsigned kTickMs = 1000;

// Whole seconds of local time, used for startTime_. GetDuration does not depend on it; that reads
// talkTime_.
boost::posix_time::ptime Now() { return boost::posix_time::second_clock::local_time(); }

// Create and ApplyRemoteParty both build the identity here, so a party is mapped the same way when
// the call is made and when a later report is compared with it.
RemoteId IdentityOf(const CTICallInfoParty& party) {
  return RemoteId(party.GetDisplayNumber(), party.GetPartyId(), party.GetDisplayName(), party.GetTelUri(),
                  party.IsAnonymous());
}

// A display name alone does not count: a party with a name but neither number nor address is empty
// here.
bool IsEmptyIdentity(const RemoteId& identity) {
  return identity.GetPhoneNumber().empty() && identity.GetAddress().empty();
}

// "tel:" or "sip:" in front unless the text has it somewhere already.
std::wstring WithScheme(const std::wstring& text, const wchar_t* scheme) {
  // With "tel:", "123" becomes "tel:123" and "tel:123" stays as it is. An empty text would come
  // back as the bare scheme, which is why MakeCall tests for empty before calling.
  return text.find(scheme) == std::wstring::npos ? scheme + text : text;
}

}  // namespace

// For a call this client is about to place: it starts with the id "-1" and an empty info, and
// nothing is sent until MakeCall.
boost::shared_ptr<CTICallChannel> CTICallChannel::Create(IUserAccount& account, ITimerSource& timers,
                                                         const std::wstring& address, Contact& contact,
                                                         std::wstring deviceType, bool diversionBypass,
                                                         bool intrusion) {
  return boost::shared_ptr<CTICallChannel>(new CTICallChannel(account, timers, address, contact,
                                                              std::move(deviceType), kPendingCallId,
                                                              std::make_shared<CTICallInfo>(), diversionBypass,
                                                              intrusion));
}

// For a call the server reported first. Returns null when there is no info, no call id or no
// usable remote party, so the caller must check the result before using it.
boost::shared_ptr<CTICallChannel> CTICallChannel::Create(std::shared_ptr<CTICallInfo> info, IUserAccount& account,
                                                         ITimerSource& timers) {
  if (!info) return nullptr;
  std::wstring callId;
  if (!info->GetCallId(callId)) return nullptr;
  const RemoteId identity = IdentityOf(info->remoteParty);
  // A party the server names by neither number nor address is no party yet.
  if (IsEmptyIdentity(identity)) return nullptr;
  Contact contact(identity);
  // callId, identity and contact were all taken from info beforehand, so moving info in this same
  // call costs them nothing.
  return boost::shared_ptr<CTICallChannel>(new CTICallChannel(account, timers, identity.GetAddress(), contact,
                                                              std::wstring(), callId, std::move(info), false, false));
}

// The address parameter has no name because it is not used; the remote party comes from contact.
// callInfo_ is a copy of the report, so later changes to the caller's object do not reach the
// channel until it is handed in again.
CTICallChannel::CTICallChannel(IUserAccount& account, ITimerSource& timers, const std::wstring&, Contact& contact,
                               std::wstring deviceType, const std::wstring& callId, std::shared_ptr<CTICallInfo> info,
                               bool diversionBypass, bool intrusion)
    : account_(account),
      timers_(timers),
      callInfo_(info ? *info : CTICallInfo()),
      deviceType_(std::move(deviceType)),
      talkTime_(timers),
      incoming_(callId != kPendingCallId),
      callControl_(account.GetCTICallControlManager()),
      ctiCallId_(callId),
      diversionBypass_(diversionBypass),
      intrusion_(intrusion) {
  // A fresh Contact is built from the remote id, so the caller's object, a local variable in one
  // of the Create functions, need not outlive this call.
  contact_ = boost::make_shared<IContact>(boost::make_shared<Contact>(contact.GetRemoteId()));
  id_ = GenerateUuid();
  // Without a manager the channel still exists and takes reports, but has no signals to connect
  // to; the request methods test callControl_ again and send nothing.
  if (!callControl_) return;
  // Each request kind is tied to one manager signal here, and a new kind needs its own entry or
  // its answers never arrive. AnswerCall and TransferCall have none: what becomes of them is seen
  // in the server's reports.
  requestConnections_ = {
      callControl_->ConnectOnMakeCallStatusChanged(
          Own(Request::Make, &CTICallChannel::OnCallControlMakeCallStatusChanged)),
      callControl_->ConnectOnHangupCallStatusChanged(
          Own(Request::HangUp, &CTICallChannel::OnCallControlHangupCallStatus)),
      callControl_->ConnectOnParkCallStatusChanged(Own(Request::Park, &CTICallChannel::OnParkCallStatusChanged)),
      callControl_->ConnectOnMoveCallStatusChanged(Own(Request::Move, &CTICallChannel::OnMoveCallStatusChanged)),
      callControl_->ConnectOnHoldCallStatusChanged(Own(Request::Hold, &CTICallChannel::OnHoldCallStatusChanged)),
      callControl_->ConnectOnResumeCallStatusChanged(
          Own(Request::Resume, &CTICallChannel::OnResumeHoldedCallStatusChanged)),
      callControl_->ConnectOnAddCallToAdhocConfStatusChanged(
          Own(Request::AddToConference, &CTICallChannel::OnAddToConferenceStatusChanged)),
      callControl_->ConnectOnRemoveCallFromAdhocConfStatusChanged(
          Own(Request::RemoveFromConference, &CTICallChannel::OnRemoveFromConferenceStatusChanged)),
      callControl_->ConnectOnLeaveAdhocConfStatusChanged(
          Own(Request::LeaveConference, &CTICallChannel::OnLeaveConferenceStatusChanged)),
      callControl_->ConnectOnRecordingStatusChanged(Own(Request::Recording, &CTICallChannel::OnRecordingStatusChanged)),
      callControl_->ConnectOnRecordingActionStatusChanged(
          Own(Request::RecordingAction, &CTICallChannel::OnRecordingActionStatusChanged)),
      callControl_->ConnectOnSendDTMFStatusChanged(Own(Request::Dtmf, &CTICallChannel::OnSendDtmfStatusChanged)),
  };
}

// The slots and timer callbacks hold a plain this, so they are released first, while the members
// they use still exist.
CTICallChannel::~CTICallChannel() {
  requestConnections_.clear();
  transferTimer_.reset();
  durationTimer_.reset();
}

// Needs a shared_ptr that owns the channel, so nothing that fires a signal with Self() may run in
// the constructor or destructor.
ICTICallChannel::Ptr CTICallChannel::Self() {
  return boost::static_pointer_cast<ICTICallChannel>(shared_from_this());
}

// --- requests and their answers ------------------------------------------------

namespace {

// A request that ended without success: not one replaced by a newer
// request or undone by its opposite before it went, which the user asked.
bool Unsuccessful(const callcontrol::OperationResult& result) {
  // All three tests must hold: 500 with neither mark is a failure, while a result coded SUPERSEDED
  // is none, whatever its HTTP code.
  return result.httpCode != 200 && result.transferCode != kHttpTransferDropped && result.code != L"SUPERSEDED";
}

}  // namespace

// Wraps a handler so that it runs only for answers Follows accepts. The manager serves the whole
// account and its signals reach the other connected channels too, so without this filter one
// call's answer would change another call's state.
CTICallChannel::StatusSlot CTICallChannel::Own(Request request,
                                               void (CTICallChannel::*handler)(RequestStatus, const callcontrol::OperationResult&)) {
  return [this, request, handler](RequestStatus status, const callcontrol::OperationResult& result) {
    if (Follows(request, status, result)) (this->*handler)(status, result);
  };
}

// Pending claims an answer and a later status settles it. When this channel sends a hold, sending_
// is Hold, the Pending raised during the send puts Hold into awaited_, and Completed takes it out
// and returns true. Another channel sees the same two signals, but its sending_ is None and its
// awaited_ has no Hold, so both return false there.
bool CTICallChannel::Follows(Request request, RequestStatus status, const callcontrol::OperationResult& result) {
  if (status == RequestStatus::Pending) {
    if (sending_ != request) return false;
    awaited_.insert(request);
    return true;
  }
  // The end of another call's hang-up is not this one's.
  if (request == Request::HangUp && !result.callId.empty() && result.callId != hangupCallId_) return false;
  // The count erased says whether the answer was awaited, so an end with no claim before it is
  // dropped. A hang-up result that carries no call id gets this far as well and is matched by the
  // claim alone.
  return awaited_.erase(request) > 0;
}

// sending_ is set only while send runs, so a Pending must be raised within that call to be
// claimed. Since send has finished when this returns, the callers' lambdas may capture their
// locals by reference.
void CTICallChannel::Send(Request request, const std::function<void()>& send) {
  sending_ = request;
  try {
    send();
  } catch (...) {
    // Reset on an exception too, or the next Pending of this kind from another call would be taken
    // for this one's. The exception still goes on to the caller.
    sending_ = Request::None;
    throw;
  }
  sending_ = Request::None;
}

// Collects what a request needs, and false means that it must not be sent. The answer rests on the
// latest report, so it can change from one report to the next.
bool CTICallChannel::GetParameters(Parameters& out) const {
  std::wstring callId;
  // A call this client placed is known by "-1" until the server reports it.
  if (!callInfo_.GetCallId(callId)) {
    // A channel made from a report has a real id in ctiCallId_. If a later report lacks the id,
    // the request is refused; there is no fallback to the old one.
    if (ctiCallId_ != kPendingCallId) return false;
    callId = ctiCallId_;
  }
  out.callId = callId;
  // No report has named a user for such a call yet, so the id alone is enough and the server
  // address, user, domain and ticket stay empty.
  if (callId == kPendingCallId) return true;
  std::wstring user;
  if (!callInfo_.GetUserId(user)) return false;
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  const ISettingsManager* settings = account_.GetSettingsManager();
  out.ticket = tickets ? tickets->GetTicket(TicketInternalCallControl) : std::wstring();
  out.serverUrl = settings ? settings->GetString(L"/server/address", L"") : std::wstring();
  if (out.serverUrl.empty()) return false;
  // For "u7@home" at is 2, which gives the user "u7" and the domain "home".
  const std::size_t at = user.find(L'@');
  if (at != std::wstring::npos) {
    out.userId = user.substr(0, at);
    out.domain = user.substr(at + 1);
  }
  return true;
}

// Places the call described by contact_ from the given device; without a device or a manager it
// does nothing. User and domain come from the remote settings, because GetParameters would take
// them from a report that does not exist yet.
void CTICallChannel::MakeCall(const std::wstring& deviceId) {
  if (deviceId.empty() || !callControl_) return;
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  const ISettingsManager* settings = account_.GetSettingsManager();
  const std::wstring server = settings ? settings->GetString(L"/server/address", L"") : std::wstring();
  const RemoteId identity = contact_->GetRemoteId();
  std::wstring destination;
  // The number wins over the address when the contact has both. With neither, the destination
  // stays empty.
  if (!identity.GetPhoneNumber().empty()) {
    destination = WithScheme(identity.GetPhoneNumber(), L"tel:");
  } else if (!identity.GetAddress().empty()) {
    destination = WithScheme(identity.GetAddress(), L"sip:");
  }
  incoming_ = false;
  // Intrusion comes first: with both flags set, the type sent is INTRUSION.
  const std::wstring type = intrusion_ ? L"INTRUSION" : diversionBypass_ ? L"DIVERSION_BYPASS" : L"";
  Send(Request::Make, [&] {
    callControl_->MakeCall(server, remote ? remote->GetDomain(L"") : std::wstring(),
                           remote ? remote->GetUserId(L"") : std::wstring(), deviceId,
                           tickets ? tickets->GetTicket(TicketInternalCallControl) : std::wstring(),
                           callcontrol::ICTICallControlManager::MakeCallExtension{destination, type});
  });
}

// Goes out without Send, since no handler waits for its result; the channel learns that the call
// was answered from the next report.
void CTICallChannel::AnswerClickWithText(std::wstring deviceId) {
  Parameters p;
  if (!callControl_ || !GetParameters(p)) return;
  callControl_->AnswerCall(p.serverUrl, p.domain, p.userId, p.callId, deviceId, p.ticket);
}

void CTICallChannel::Hangup() {
  Parameters p;
  if (!callControl_ || !GetParameters(p)) return;
  // Must be set before the request goes out, because Follows compares it with the answer: after a
  // hang-up of call "42", a result for call "57" is ignored.
  hangupCallId_ = p.callId;
  Send(Request::HangUp, [&] { callControl_->HangupCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId); });
}

// Judged by the last report, not by state_: until the server reports HELD, a second click sends
// another request.
void CTICallChannel::HoldClick() {
  if (callInfo_.HasStatus(L"HELD")) {
    BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call is already in hold state";
    return;
  }
  Parameters p;
  std::wstring token;
  // Besides the call's data this needs the state token, and without one nothing is sent. The
  // resume, park, transfer, recording, DTMF, leave and remove requests ask for it too.
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::Hold, [&] { callControl_->HoldCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token); });
}

void CTICallChannel::UnholdClick() {
  if (!callInfo_.HasStatus(L"HELD")) {
    BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call is already in resume state";
    return;
  }
  // Resuming gives up a transfer that was opened; otherwise the app state would go on naming this
  // call as the one being transferred while the parties talk again.
  if (activity_ == StateTransferring) TransferCancelClick();
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::Resume,
       [&] { callControl_->ResumeCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token); });
}

// Does not look at whether the server offers PARK; GetParkState is the query for that.
void CTICallChannel::ParkClick() {
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::Park, [&] { callControl_->ParkCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token); });
}

// A transfer needs the call on hold first, so this asks for the hold and then polls once a second
// until a report says HELD. If that report comes after 2.4 seconds, the polls at 1 and 2 seconds
// re-arm and the one at 3 opens the transfer. A call already held sends no request and opens at
// the first poll.
void CTICallChannel::TransferClick() {
  if (activity_ == StateTransferring) {
    BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Transfer is already started, hence not calling again";
    return;
  }
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Invoking hold call, as part of transfer";
  HoldClick();
  // Drops a poll left from an earlier click, so the wait starts over and two polls never run side
  // by side.
  transferTimer_.reset();
  transferTimer_ = timers_.StartOneShot(kTickMs, [this] { OnTransferClickDelayedTimer(); });
}

void CTICallChannel::OnTransferClickDelayedTimer() {
  if (activity_ == StateTransferring) {
    BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Previous Transfer is not yet completed.";
    transferTimer_.reset();
    return;
  }
  // There is no limit on the number of polls. The wait ends with HELD, a failed hold,
  // TransferCancelClick or EndTimers.
  if (!callInfo_.HasStatus(L"HELD")) {
    transferTimer_ = timers_.StartOneShot(kTickMs, [this] { OnTransferClickDelayedTimer(); });
    return;
  }
  // TransferCancelClick and OnHoldCallStatusChanged read a live transferTimer_ as a transfer still
  // waiting for its hold, so it goes as soon as the hold is there.
  transferTimer_.reset();
  try {
    // The app state is told first: if that throws, activity_ and state_ are still untouched.
    if (IAppStateManager* appState = account_.GetAppStateManager()) appState->SetTransferStarted(this);
    activity_ = StateTransferring;
    state_ = TransferStarted;
    FireStateChanged();
  }
  MDL_CATCH_ALL
}

// Handles three cases: a transfer waiting for the hold just loses its poll, with no signal as
// nothing had opened; an open one is withdrawn from the app state and listeners are told; with
// neither, nothing happens. That makes it harmless to call from UnholdClick and ApplyEvents.
void CTICallChannel::TransferCancelClick() {
  try {
    // The user changed their mind: a poll that still waits for the hold
    // would otherwise open the transfer after all.
    if (transferTimer_ && activity_ != StateTransferring) {
      BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Transfer cancelled before the call was held";
      transferTimer_.reset();
      return;
    }
    if (activity_ != StateTransferring) {
      BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Transfer is not started, ignore this call";
      return;
    }
    transferTimer_.reset();
    IAppStateManager* appState = account_.GetAppStateManager();
    // Only this call's transfer: another call's stays.
    if (appState && appState->GetTransferChannel() == this) appState->SetTransferFinished();
    activity_ = StateIdle;
    FireStateChanged();
  }
  MDL_CATCH_ALL
}

ICallControl::OperationResult CTICallChannel::TransferTo(const RemoteId& target, bool diversionBypass,
                                                         bool toVoicemail, bool waitForFinalNotify, bool, bool) {
  // Voicemail outranks the bypass, and with neither flag the type is BASIC. The wait flag is
  // passed on inverted: waiting for the final notice makes the transfer not blind.
  const std::wstring type = toVoicemail ? L"VOICEMAIL" : diversionBypass ? L"DIVERSION_BYPASS" : L"BASIC";
  return SingleStepTransfer(target, !waitForFinalNotify, type);
}

ICallControl::OperationResult CTICallChannel::CampOnTo(const RemoteId& target, bool holdAndWait) {
  return SingleStepTransfer(target, !holdAndWait, L"CAMP_ON");
}

ICallControl::OperationResult CTICallChannel::SingleStepTransfer(const RemoteId& target, bool blind,
                                                                 const std::wstring& type) {
  // Set and announced before the request goes out, so listeners see the transfer at once. The
  // notice has a try block of its own, so a listener that throws does not keep the request from
  // being sent.
  state_ = Transferring;
  try {
    FireStateChanged();
  }
  MDL_CATCH_ALL
  const std::wstring destination = WithScheme(target.GetPhoneNumber(), L"tel:");
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return OperationNotPossible;
  callControl_->TransferCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId,
                             callcontrol::ICTICallControlManager::TransferCallExtension{blind, token, destination, type});
  // Pending means handed to the manager, nothing more. A failure shows up later as the
  // SINGLE_STEP_TRANSFER_FAILED event in a report.
  return OperationPending;
}

// Joins this call with another one the server controls. A null pointer, or a call of another kind,
// becomes null in the cast and gives OperationNotPossible, as does a call with no device call id,
// since that id is what names it to the server.
ICallControl::OperationResult CTICallChannel::TransferTo(boost::shared_ptr<ICallControl> other) {
  state_ = Transferring;
  try {
    FireStateChanged();
  }
  MDL_CATCH_ALL
  const auto call = boost::dynamic_pointer_cast<ICTICallChannel>(other);
  Parameters p;
  std::wstring token;
  if (!call || call->GetDeviceCallId().empty() || !callControl_ || !GetStateToken(token) || !GetParameters(p)) {
    return OperationNotPossible;
  }
  callControl_->TransferCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, call->GetDeviceCallId());
  return OperationPending;
}

// The returned 1 is fixed and says nothing about the request. The outcome comes through
// OnMoveCallStatusChanged and through the MOVE events in reports.
int CTICallChannel::MoveCall(const callcontrol::ICallControlManager::RegisteredDevice& device) {
  Parameters p;
  if (callControl_ && GetParameters(p)) {
    Send(Request::Move, [&] { callControl_->MoveCall(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, device); });
  }
  return 1;
}

bool CTICallChannel::SendDtmf(int tone) {
  Parameters p;
  std::wstring token;
  if (!callControl_ || !CanSendDtmf() || !GetStateToken(token) || !GetParameters(p)) return false;
  // Tones 10 and 11 stand for the two keys without a digit; tone 5 is sent as "5".
  const std::wstring digits = tone == 10 ? L"*" : tone == 11 ? L"#" : std::to_wstring(tone);
  Send(Request::Dtmf, [&] {
    // DTMF tells no Pending: the request is awaited from here.
    awaited_.insert(Request::Dtmf);
    callControl_->SendDTMF(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, {token, digits});
  });
  // True means the digit was handed to the manager; whether it got through is told later by the
  // dtmf_ signal.
  return true;
}

void CTICallChannel::SetRecording(bool start) {
  Parameters p;
  std::wstring token;
  // The server must offer the matching action. A start while only STOP_REC is offered sends
  // nothing, so asking twice is harmless.
  if (!callControl_ || !callInfo_.HasAction(start ? L"START_REC" : L"STOP_REC") || !GetStateToken(token) ||
      !GetParameters(p)) {
    return;
  }
  Send(Request::Recording, [&] {
    if (start) {
      callControl_->StartRecording(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token);
    } else {
      callControl_->StopRecording(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token);
    }
  });
}

// The action text goes to the server as it is. Only a failure is signalled back, by
// recordingActionFailed_.
void CTICallChannel::RecordingAction(std::wstring action) {
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::RecordingAction, [&] {
    callControl_->RecordingAction(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token, action);
  });
}

// Unlike leaving and removing, adding needs no state token. The result reaches listeners through
// addedToConference_.
void CTICallChannel::AddToConference(const callcontrol::ICTICallControlManager::AdhocConfCallExtension& extension) {
  Parameters p;
  if (!callControl_ || !GetParameters(p)) return;
  Send(Request::AddToConference,
       [&] { callControl_->AddCallToAdhocConf(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, extension); });
}

void CTICallChannel::LeaveConference() {
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::LeaveConference,
       [&] { callControl_->LeaveAdhocConf(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, token); });
}

void CTICallChannel::RemoveFromConference(std::wstring participantId) {
  Parameters p;
  std::wstring token;
  if (!callControl_ || !GetStateToken(token) || !GetParameters(p)) return;
  Send(Request::RemoveFromConference, [&] {
    // p.callId is this channel's own call, through which the request is made; participantId names
    // the party to take out.
    callControl_->RemoveCallFromAdhocConf(p.serverUrl, p.domain, p.userId, p.ticket, p.callId, participantId, token);
  });
}

// Success changes no state here, because the server's report of the new call does that. A failure
// has to be set here, as a call that was never made may bring no report.
void CTICallChannel::OnCallControlMakeCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Make call status changed " << static_cast<int>(status);
  if (status != RequestStatus::Completed) return;
  // A failed exchange (no status at all) is a failure too.
  if (result.httpCode != 200) {
    BLOG_INFO(brisol::log_channel::cticallchannel) << L"Result description : " << result.description;
    state_ = Failed;
    FireStateChanged();
  } else {
    BLOG_INFO(brisol::log_channel::cticallchannel) << L"Make Call succeess: " << result.description;
  }
}

// Only failures are passed on: a 500 fires requestFailed_, a 200 or 404 does not. The end of the
// call itself is told elsewhere, by NotifyTerminated.
void CTICallChannel::OnCallControlHangupCallStatus(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Hangup call status changed " << static_cast<int>(status);
  // 404: the server knows the call no more, and it has left the list.
  if (status == RequestStatus::Completed && Unsuccessful(result) && result.httpCode != 404) {
    BLOG_INFO(brisol::log_channel::cticallchannel)
        << L"Hang-up failed: " << result.httpCode << L" " << result.transferCode << L" " << result.code;
    requestFailed_(FailedRequest::HangUp);
  }
}

void CTICallChannel::OnHoldCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call Hold status changed:" << static_cast<int>(status);
  // This tests the plain code, not Unsuccessful: a hold that was superseded or dropped also ends
  // the wait, although it is not reported to the user as failed.
  if (status == RequestStatus::Completed && result.httpCode != 200 && transferTimer_) {
    // The hold a transfer waits for will not come.
    BLOG_INFO(brisol::log_channel::cticallchannel) << L"Hold for the transfer failed: " << result.httpCode;
    transferTimer_.reset();
  }
  if (status == RequestStatus::Completed && Unsuccessful(result)) requestFailed_(FailedRequest::Hold);
  // During a transfer state_ belongs to the transfer, and a late hold answer must not overwrite
  // it.
  if (state_ == TransferStarted || state_ == Transferring) return;
  if (status == RequestStatus::Pending) {
    state_ = Holding;
  } else {
    // A 200 gives OnHold before any report says HELD, and a 500 puts the call back to Connected.
    // No signal is fired here; the next report does that in ApplyStatus.
    state_ = result.httpCode == 200 ? OnHold : Connected;
  }
}

void CTICallChannel::OnResumeHoldedCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call Resume status changed: " << static_cast<int>(status);
  if (status == RequestStatus::Completed && Unsuccessful(result)) requestFailed_(FailedRequest::Resume);
  if (state_ == TransferStarted || state_ == Transferring) return;
  // A failed resume leaves state_ alone, so a held call still reads as held.
  if (status == RequestStatus::Completed && result.httpCode == 200) state_ = Connected;
}

void CTICallChannel::OnParkCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call park status " << static_cast<int>(status);
  if (status == RequestStatus::Completed && Unsuccessful(result)) requestFailed_(FailedRequest::Park);
  // Fires after a failure as well, so it means the request is over, not that the call is parked: a
  // 500 fires requestFailed_ first and then this, a 200 only this.
  if (status == RequestStatus::Completed) parkCompleted_(Self());
}

void CTICallChannel::OnMoveCallStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"Call move status " << static_cast<int>(status);
  // The call stays where it is: the user who asked for it here is told.
  if (status == RequestStatus::Completed && Unsuccessful(result)) requestFailed_(FailedRequest::Move);
}

// Like the remove and leave answers below, this passes the HTTP code on without judging it: 500
// reaches the listener the same way as 200, and the listener must check it.
void CTICallChannel::OnAddToConferenceStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  if (status == RequestStatus::Completed) addedToConference_(Self(), result.httpCode);
}

void CTICallChannel::OnRemoveFromConferenceStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  if (status == RequestStatus::Completed) removedFromConference_(Self(), result.httpCode);
}

void CTICallChannel::OnLeaveConferenceStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  if (status == RequestStatus::Completed) leftConference_(Self(), result.httpCode);
}

void CTICallChannel::OnRecordingStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  if (status != RequestStatus::Completed) return;
  // callControl_ needs no test here, because this handler is connected only when there is a
  // manager. Its flag tells listeners whether the answer belongs to a start or a stop.
  recordingCompleted_(Self(), callControl_->IsRecordingStarted(), result.httpCode == 200, result.httpCode);
}

void CTICallChannel::OnRecordingActionStatusChanged(RequestStatus status, const callcontrol::OperationResult& result) {
  if (status == RequestStatus::Completed && result.httpCode != 200) recordingActionFailed_();
}

// The status is not looked at: SendDtmf enters the claim itself and no Pending comes, so whatever
// arrives is the final answer.
void CTICallChannel::OnSendDtmfStatusChanged(RequestStatus, const callcontrol::OperationResult& result) {
  if (result.httpCode == 200) {
    dtmf_(true, 200, L"Digit was sent Successfully");
  } else {
    dtmf_(false, static_cast<int>(result.httpCode), result.description);
  }
}

// --- the server's reports -------------------------------------------------------

void CTICallChannel::SetCTICallInfo(std::shared_ptr<CTICallInfo> info) {
  // Takes in a report without acting on its event or firing channelUpdated_, which
  // UpdateCTICallInfo does. Listeners to the state are still told, through ApplyStatus.
  if (!info) return;
  // Replaced before ApplyStatus fires the state signal: a listener that then calls GetState reads
  // callInfo_ and must find the new report there.
  callInfo_ = *info;
  ApplyRemoteParty(*info);
  ApplyStatus(*info);
  if (info->IsActiveOrHeld()) {
    StartDurationTimer();
    ApplyStartTime(*info);
  }
}

CTICallHistory CTICallChannel::GetCallHistory() const {
  const auto party = [](const CTICallInfoParty& p) {
    return CTICallHistory::Party{p.GetPartyId(),     p.GetType(),         p.GetTelUri(),
                                 p.GetDisplayName(), p.GetDisplayNumber(), p.IsAnonymous()};
  };
  CTICallHistory history;
  // A call that was not redirected has no reason, which comes out as an empty text.
  history.retargetReason = callInfo_.historyInfo.previousRetargetReason.value_or(L"");
  history.previous = party(callInfo_.historyInfo.GetPreviousParty());
  history.initial = party(callInfo_.historyInfo.GetInitialParty());
  callInfo_.GetInbound(history.inbound);
  return history;
}

// The full path for a report: talk time, contact, state and event are brought up to date in turn,
// and channelUpdated_ fires last so that its listeners find them all settled.
void CTICallChannel::UpdateCTICallInfo(std::shared_ptr<CTICallInfo> info) {
  if (!info) return;
  ApplyStartTime(*info);
  callInfo_ = *info;
  ApplyRemoteParty(*info);
  ApplyStatus(*info);
  // Follows ApplyStatus so that, after a failed transfer, state_ has left its transfer value when
  // TransferCancelClick fires the state signal.
  ApplyEvents(*info);
  // A call reported ended ticks and polls no longer.
  if (info->HasStatus(L"TERMINATED")) EndTimers();
  channelUpdated_(Self());
}

// The event outranks the status: a held call whose report says SINGLE_STEP_TRANSFER_INITIATED
// becomes Transferring, not OnHold. A status named in no branch, TERMINATED among them, leaves
// state_ alone, and GetState reads that one from the report itself. The signal fires even if
// nothing changed.
void CTICallChannel::ApplyStatus(const CTICallInfo& info) {
  std::wstring event, status;
  info.GetEvent(event);
  info.GetStatus(status);
  // Read before the branches below change state_, as two of them depend on what it was.
  const bool transferring = state_ == TransferStarted || state_ == Transferring;
  if (event == L"SINGLE_STEP_TRANSFER_INITIATED") {
    state_ = Transferring;
  } else if (event == L"SINGLE_STEP_TRANSFERRED") {
    state_ = TransferStarted;
  } else if (event == L"SINGLE_STEP_TRANSFER_FAILED") {
    if (transferring) state_ = OnHold;
  } else if (status == L"INITIATED" || status == L"RINGING") {
    state_ = Alerting;
  } else if (status == L"HELD") {
    // A call stays held while its transfer is open, so another HELD report must not end the
    // transfer on screen. ACTIVE has no such test and does end it.
    if (!transferring) state_ = OnHold;
  } else if (status == L"ACTIVE") {
    state_ = Connected;
  }
  FireStateChanged();
}

void CTICallChannel::ApplyRemoteParty(const CTICallInfo& info) {
  const RemoteId identity = IdentityOf(info.remoteParty);
  // A report that names no party (an ended call's, say) keeps the one known:
  // a contact needs a number or an address.
  if (IsEmptyIdentity(identity)) return;
  // Reports repeat the party many times during a call. Keeping the contact while number, address
  // and name are the same avoids a new lookup for each of them.
  const RemoteId held = contact_->GetRemoteId();
  if (held.GetPhoneNumber() == identity.GetPhoneNumber() && held.GetAddress() == identity.GetAddress() &&
      held.GetDisplayName() == identity.GetDisplayName()) {
    return;
  }
  SetContact(identity);
}

// Puts a new contact in place and does not alter the old one, so whoever still holds the old one
// keeps it unchanged. Unlike the constructor, this also asks for the full contact details.
void CTICallChannel::SetContact(const RemoteId& identity) {
  const auto contact = boost::make_shared<Contact>(identity);
  contact_ = boost::make_shared<IContact>(contact);
  contact->GetContactInfo(Contact::Full);
}

void CTICallChannel::ApplyStartTime(const CTICallInfo& info) {
  std::wstring status;
  // Before the call is answered and after its end there is no talk time to count, and a tick must
  // not be started for it.
  if (!info.GetStatus(status) || status == L"INITIATED" || status == L"RINGING" || status == L"TERMINATED") return;
  // Must come before the duration is applied: on its first run it starts the talk time from zero
  // and would wipe out the server's value.
  StartDurationTimer();
  std::int32_t seconds = 0;
  if (info.GetDuration(seconds)) {
    // With a reported 90 seconds the start lies 90 seconds back and the talk time goes on from
    // 90000 ms, so a call taken over midway shows its real length. The product is 64 bits wide
    // because 32 would overflow beyond 2147483 seconds.
    startTime_ = Now() - boost::posix_time::seconds(seconds);
    talkTime_.Start(std::int64_t{seconds} * 1000);
  }
}

void CTICallChannel::ApplyEvents(const CTICallInfo& info) {
  std::wstring event;
  if (!info.GetEvent(event)) return;
  if (event == L"SINGLE_STEP_TRANSFER_FAILED") {
    // Gives the transfer back to the app state first, so listeners to transferFailed_ can already
    // start another.
    TransferCancelClick();
    transferFailed_(*this);
  } else if (event == L"MOVE_INITIATED" || event == L"MOVE_FAILED") {
    moveStatus_(Self(), event);
  } else if (event == L"PARK_INITIATED" || event == L"PARK_FAILED") {
    parkStatus_(Self(), event);
  }
}

void CTICallChannel::NotifyTerminated() {
  // Comes before the signal, so no duration tick or transfer poll follows the news that the call
  // has ended.
  EndTimers();
  terminated_(*this, 3, 200);
}

// May run twice for one call, from a TERMINATED report and from NotifyTerminated; the second time
// the handles are already empty and nothing happens.
void CTICallChannel::EndTimers() {
  durationTimer_.reset();
  transferTimer_.reset();
}

void CTICallChannel::FireStateChanged() { stateChanged_(Self()); }

// --- queries --------------------------------------------------------------------

ICallControl::OperationResult CTICallChannel::CanHold() {
  // Being on the line is not enough, the server must also offer HOLD. Pending here only says that
  // a hold can be asked for; nothing is sent.
  return callInfo_.IsActiveOrHeld() && callInfo_.HasAction(L"HOLD") ? OperationPending : OperationNotPossible;
}

// Reads state_, so it can differ from GetState, which starts from the last report. Holding and
// Failed have no text of their own and come out empty.
std::wstring CTICallChannel::GetStateText() const {
  switch (state_) {
    case Alerting: return incoming_ ? L"Ringing" : L"Calling";
    case Connected: return L"Connected";
    case OnHold: return L"On Hold";
    case TransferStarted: return L"Transfer Started";
    case Transferring: return L"Transferring";
    default: return std::wstring();
  }
}

// Takes the status from the last report, except that a transfer in state_ comes first, since the
// report would call it just held. A report without status or direction gives idle, as does an
// unknown status.
ILocalCallChannel::State CTICallChannel::GetState() const {
  std::wstring status;
  bool inbound = false;
  State state = StateIdle;
  if (!callInfo_.GetStatus(status) || !callInfo_.GetInbound(inbound)) {
    state = StateIdle;
  } else if (state_ == TransferStarted || state_ == Transferring) {
    state = StateTransferring;
  } else if (status == L"INITIATED" || status == L"RINGING") {
    // incoming_ decides, not the direction just read; that one only has to be present in the
    // report.
    state = incoming_ ? StateRinging : StateCalling;
  } else if (status == L"ACTIVE") {
    state = StateConnected;
  } else if (status == L"TERMINATED") {
    state = StateTerminated;
  } else if (status == L"HELD") {
    state = StateOnHold;
  }
  BLOG_DEBUG(brisol::log_channel::cticallchannel) << L"State : " << static_cast<int>(state);
  return state;
}

// Left empty: the remote party of such a call is described by contact_.
resip::NameAddr CTICallChannel::GetRemoteNameAddr() const { return resip::NameAddr(); }

boost::posix_time::time_duration CTICallChannel::GetDuration() const {
  return boost::posix_time::milliseconds(talkTime_.ElapsedMs());
}

std::wstring CTICallChannel::GetDeviceType() const {
  ICTIDeviceInfoManager* devices = account_.GetCTIDeviceInfoManager();
  CTIDeviceInfo device;
  // The device named in the last report wins, as a call can move to another device. The type given
  // at creation is used when that device is not known.
  if (devices && devices->GetCTIDeviceInfoByDeviceId(callInfo_.GetSingleDeviceId(), device)) return device.deviceType;
  return deviceType_;
}

std::wstring CTICallChannel::GetSelectedDevice() const {
  return callControl_ ? callControl_->GetSelectedDevice() : std::wstring();
}

std::wstring CTICallChannel::GetCurrentDeviceId() const { return callInfo_.GetSingleDeviceId(); }

bool CTICallChannel::IsOnOtherDevice() const {
  // An incoming call counts as this device's own until createdSignalled_ is set, whatever
  // IsMonitored says.
  if (incoming_ && !createdSignalled_) return false;
  return IsMonitored();
}

bool CTICallChannel::IsMonitored() const {
  const std::wstring device = callInfo_.GetSingleDeviceId();
  // The device manager's answer is preferred. Without one, any device other than the one in the
  // remote settings counts as another.
  if (ICTIDeviceInfoManager* devices = account_.GetCTIDeviceInfoManager()) return devices->IsOtherDevice(device);
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  return device != (remote ? remote->GetDeviceId() : std::wstring());
}

std::vector<std::wstring> CTICallChannel::GetAnswerDeviceIds() const {
  return callInfo_.GetAnswerDeviceIds(CTICallManager::GetCachedSettingValue());
}

bool CTICallChannel::GetParkState() const {
  // CanResume widens the first test, but the server must offer PARK in either case.
  return (callInfo_.IsActiveOrHeld() || CanResume()) && callInfo_.HasAction(L"PARK");
}

int CTICallChannel::CanRecord() const {
  // Not a truth value: 1 is yes and 2 is no, so a caller must compare and not test for zero.
  return callInfo_.HasAction(L"START_REC") || callInfo_.HasAction(L"STOP_REC") ? 1 : 2;
}

// While a recording request is under way the answer is 2 for a start and 1 for a stop; otherwise
// the report decides, 3 when recording and 0 when not. The manager is asked without a call id, so
// the pending part is not tied to this call.
int CTICallChannel::GetRecordingState() const {
  if (!callControl_ || callControl_->GetRecordingStatus() != RequestStatus::Pending) {
    return callInfo_.IsRecording() ? 3 : 0;
  }
  return callControl_->IsRecordingStarted() ? 2 : 1;
}

// --- the duration tick ------------------------------------------------------------

void CTICallChannel::StartDurationTimer() {
  // A live timer means the talk time is already counting. Without this test each new report would
  // set it back to zero.
  if (durationTimer_) return;
  startTime_ = Now();
  talkTime_.Start();
  durationTimer_ = timers_.StartOneShot(kTickMs, [this] { OnDurationTimer(); });
}

void CTICallChannel::StopDurationTimer() { durationTimer_.reset(); }

void CTICallChannel::OnDurationTimer() {
  // Re-armed before listeners run: a listener that throws cannot stop the tick, and one that ends
  // the call can, because EndTimers then drops the new timer.
  durationTimer_ = timers_.StartOneShot(kTickMs, [this] { OnDurationTimer(); });
  try {
    duration_(Self(), GetDuration());
  }
  MDL_CATCH_ALL
}

// --- IStoppable ---------------------------------------------------------------------

void CTICallChannel::Stop() { stopped_(*this); }

// Stop only fires this signal; it sends no request and leaves the timers running.
IStoppable::StoppedSignal::Connection CTICallChannel::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

// --- connections ----------------------------------------------------------------------

#define CTI_CONNECT(Type, Name, member) \
  Type::Connection CTICallChannel::Name(const Type::Slot& slot) { return member.Connect(slot); }

// Slots on never_, neverText_ and neverChannel_ are accepted, but nothing here fires those
// signals; a failed hold or resume is told by requestFailed_ instead. The two transfer failure
// signals share transferFailed_, so a listener connected to both is called twice for one failure.
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnHoldSucceeded, never_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnHoldFailed, never_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnUnholdSucceeded, never_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnUnholdFailed, never_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnTransferSucceeded, never_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnTransferUnsuccessful, transferFailed_)
CTI_CONNECT(ICallControl::OutcomeSignal, ConnectOnTransferFailed, transferFailed_)
CTI_CONNECT(ICallControl::TerminatedSignal, ConnectOnTerminated, terminated_)
CTI_CONNECT(ILocalCallChannel::RecordingSignal, ConnectOnRecordingRequestCompleted, recordingCompleted_)
CTI_CONNECT(ILocalCallChannel::TextSignal, ConnectOnMoveStatus, moveStatus_)
CTI_CONNECT(ILocalCallChannel::TextSignal, ConnectOnParkStatus, parkStatus_)
CTI_CONNECT(ILocalCallChannel::TextSignal, ConnectOnIncompatibleMedia, neverText_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnTalk, neverChannel_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHold, neverChannel_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnAnswerRequested, neverChannel_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHoldReminder, neverChannel_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnStateChanged, stateChanged_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnChannelUpdated, channelUpdated_)
CTI_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnParkCompleted, parkCompleted_)
CTI_CONNECT(ILocalCallChannel::LevelsSignal, ConnectOnLevelsChanged, levels_)
CTI_CONNECT(ILocalCallChannel::DurationSignal, ConnectOnDurationChanged, duration_)
CTI_CONNECT(ILocalCallChannel::EncryptionSignal, ConnectOnEncryptionChanged, encryption_)
CTI_CONNECT(ILocalCallChannel::TransferCompletedSignal, ConnectOnTransferCompleted, transferCompleted_)
CTI_CONNECT(ILocalCallChannel::FlagSignal, ConnectOnMicLevelTooLow, micLevel_)
CTI_CONNECT(ICTICallChannel::CallStateSignal, ConnectOnCallStateChanged, callState_)
CTI_CONNECT(ICTICallChannel::NotifySignal, ConnectOnRecordingActionFailed, recordingActionFailed_)
CTI_CONNECT(ICTICallChannel::RequestFailedSignal, ConnectOnRequestFailed, requestFailed_)
CTI_CONNECT(ICTICallChannel::DtmfStatusSignal, ConnectOnSendDtmfStatus, dtmf_)
CTI_CONNECT(ICTICallChannel::ResultSignal, ConnectOnAddToConferenceResult, addedToConference_)
CTI_CONNECT(ICTICallChannel::ResultSignal, ConnectOnRemoveFromConferenceResult, removedFromConference_)
CTI_CONNECT(ICTICallChannel::ResultSignal, ConnectOnLeaveConferenceResult, leftConference_)

#undef CTI_CONNECT

}  // namespace mdl
