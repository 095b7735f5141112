// The channel's side of transfers: the requests that start a transfer to an
// address, to another call, a park and a camp-on, and the work the transfer
// states ask of the channel (the REFERs, the outcome, the sipfrag of each
// NOTIFY).
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_events.h"
#include "engine/call/local_call_channel.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/call/local_call_channel_fsm.h"
#include "engine/contact/icontact.h"
#include "engine/iapp_state_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/base_exception.h"
#include "resip/name_addr.h"
#include "resip/sip_frag.h"
#include "resip/sip_message.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

// The identity with `parameter`=true added to its URI.
void AddTrueParameter(RemoteId& target, const resip::ExtensionParameter& parameter) {
  // GetNameAddr hands out a copy, so the parameter reaches the target only through the SetNameAddr
  // below.
  resip::NameAddr address = target.GetNameAddr();
  address.uri().param(parameter) = "true";
  target.SetNameAddr(address);
}

// Pending counts as accepted: the request may go on to the machine although its outcome is not
// known yet. The callers that return an answer turn the others into OperationNotPossible.
bool Accepted(ICallControl::OperationResult answer) {
  return answer == ICallControl::OperationDone || answer == ICallControl::OperationPending;
}

}  // namespace

// --- the requests ---

ICallControl::OperationResult LocalCallChannel::TransferTo(boost::shared_ptr<ICallControl> other) {
  // A caller (a window, the RPC server) gets an answer, never an exception.
  if (transferChannel_) {
    // The other call is held from StoreTransferChannel until its REFER is sent, it terminates or
    // the transfer states are left. A second attended transfer in that time is refused here and
    // leaves the first one as it is.
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << LogPrefix() << L"LocalCallChannel::TransferTo, Transfer channel already set";
    return OperationNotPossible;
  }
  // The self test keeps a call from being put on hold and replaced by itself.
  if (!other || other.get() == this) return OperationNotPossible;
  // The machine is asked before the event is posted, because the event itself brings no answer
  // back. The caller gets this answer, done or pending, and a refused request posts nothing.
  const OperationResult answer = fsm_->TransferToAnswer();
  if (!Accepted(answer)) return OperationNotPossible;
  Post(EvTransferToChannel(std::move(other)));
  transferFailed_ = false;
  return answer;
}

// Works on a copy of the target, so the caller's identity never gains the two URI parameters. The
// bypass and voicemail flags travel in the address, the other three in the options.
ICallControl::OperationResult LocalCallChannel::TransferTo(const RemoteId& target, bool diversionBypass,
                                                           bool toVoicemail, bool waitForFinalNotify,
                                                           bool holdBeforeTransfer, bool holdWithoutMusic) {
  try {
    RemoteId to(target);
    if (diversionBypass) AddTrueParameter(to, p_diversionBypass);
    if (toVoicemail) AddTrueParameter(to, p_transferToVoicemail);
    // The first two values stand in the reverse of this method's parameter order: hold first, then
    // wait. All three are bool, so a swap would compile without a word.
    return TransferToNameAddr(to, TransferOptions{holdBeforeTransfer, waitForFinalNotify, holdWithoutMusic});
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << LogPrefix() << L"LocalCallChannel::TransferTo, no target: " << brisol::Utf8ToWide(e.what());
    return OperationNotPossible;
  }
}

// The common way in for transfers to an address that must give an answer. ParkClick and
// CampOnClick return nothing and post the same event themselves.
ICallControl::OperationResult LocalCallChannel::TransferToNameAddr(const RemoteId& target,
                                                                   const TransferOptions& options) {
  if (!media_) return OperationNotPossible;
  const OperationResult answer = fsm_->TransferToAnswer();
  if (!Accepted(answer)) return OperationNotPossible;
  Post(EvTransferToNameAddr(target, options));
  transferFailed_ = false;
  return answer;
}

// The mark of an earlier failed transfer goes at once, even when no park follows. A missing or
// unusable park URI ends in the log only, as the click has no answer to return.
void LocalCallChannel::ParkClick() {
  transferFailed_ = false;
  const auto remote = account_.GetRemoteSettings();
  const std::wstring uri = remote ? remote->GetParkUri() : std::wstring();
  if (uri.empty()) {
    BLOG_ERROR(brisol::log_channel::localcallchannel) << L"LocalCallChannel, Park uri is empty";
    return;
  }
  // Optional because the identity is built inside the try but used after it. Both the parsing of
  // the text and the making of the RemoteId can throw, each with its own exception type.
  std::optional<RemoteId> server;
  try {
    server.emplace(resip::NameAddr(resip::Data(brisol::WideToUtf8(uri))), false);
  } catch (const resip::BaseException&) {
    BLOG_ERROR(brisol::log_channel::localcallchannel)
        << L"LocalCallChannel, Can't parse park server uri: " << brisol::MaskCredentials(uri);
    return;
  } catch (const std::invalid_argument& e) {
    // A URI that names nobody (no number, no address) parks nowhere.
    BLOG_ERROR(brisol::log_channel::localcallchannel)
        << L"LocalCallChannel, Can't park to " << brisol::MaskCredentials(uri) << L": "
        << brisol::Utf8ToWide(e.what());
    return;
  }
  // The current state decides; those that take no transfer drop it.
  Post(EvTransferToNameAddr(*server, TransferOptions{}));
}

// Both outputs are written only when the result is true. The presence of x-camp-on-duration alone
// marks a camped call; its value is not read here. An initialReceived of -1 means unknown.
bool LocalCallChannel::GetCampOnInfo(RemoteId& party, std::int32_t& initialReceived) const {
  if (!media_) return false;
  RemoteId camped;
  std::map<std::wstring, std::wstring> parameters;
  if (!media_->GetRemotePartyInfo(camped, parameters) || !parameters.count(L"x-camp-on-duration")) return false;
  party = camped;
  initialReceived = -1;
  // The value comes from the server through the dialog list: text that is
  // no number leaves the waiting time unknown.
  if (const auto found = parameters.find(L"x-initial-received"); found != parameters.end()) {
    try {
      // stol stops at the first character that is no digit, so the count of used characters must
      // equal the length: "120" gives 120, while "120s" uses 3 of 4 and stays -1. Negative values
      // stay -1 too, and so do those above 2147483647, which a 64-bit long would let through to
      // the cast. Text without digits throws and ends in the empty catch.
      std::size_t used = 0;
      const long value = std::stol(found->second, &used);
      if (used == found->second.size() && value >= 0 && value <= std::numeric_limits<std::int32_t>::max()) {
        initialReceived = static_cast<std::int32_t>(value);
      }
    } catch (const std::exception&) {
    }
  }
  return true;
}

// Tells whether a park can be offered now. The tests that concern the park server come first;
// CanTransfer has the last word on the call's state.
bool LocalCallChannel::GetParkState() const {
  const auto remote = account_.GetRemoteSettings();
  const std::wstring uri = remote ? remote->GetParkUri() : std::wstring();
  // A call that cannot be recorded has no session the park server could
  // take over.
  if (GetRecordingCapability() == 2) return false;
  if (uri.empty()) {
    // Asked at every redraw of the call's row: no error to log each time.
    BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"LocalCallChannel, Park uri is empty";
    return false;
  }
  // Without media an empty address stands in, so the log line and the comparison below need no
  // test of their own.
  const resip::NameAddr party = media_ ? media_->GetRemoteNameAddr() : resip::NameAddr();
  BLOG_DEBUG(brisol::log_channel::localcallchannel)
      << L"LocalCallChannel::GetParkState: [" << GetCallIdText() << L"], contact URI: "
      << brisol::Utf8ToWide(resip::Data::from(party.uri()).str());
  // The RemoteId made in this block is never read: its constructor throwing is the test. It has to
  // stay inside the try.
  try {
    const resip::NameAddr server{resip::Data(brisol::WideToUtf8(uri))};
    // Only the URIs are compared, so a different display name does not matter. A call that is
    // already with the park server is not offered a park.
    if (party.uri() == server.uri()) return false;
    // The park itself goes only to a server that names somebody: offering
    // what would do nothing is worse than not offering it.
    RemoteId named(server, false);
  } catch (const resip::BaseException&) {
    BLOG_ERROR(brisol::log_channel::localcallchannel)
        << L"LocalCallChannel, Can't parse park server uri: " << brisol::MaskCredentials(uri);
    return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
  return CanTransfer();
}

// Party and parameters are fetched only because the call demands them; what counts is whether the
// media knows a remote party, which CampOnClick needs as well.
bool LocalCallChannel::CanRequeue() const {
  if (!CanTransfer() || !media_) return false;
  RemoteId party;
  std::map<std::wstring, std::wstring> parameters;
  return media_->GetRemotePartyInfo(party, parameters);
}

// Sends the call back to the party it came from: that party's address becomes the transfer target,
// marked with camp-on parameters. Group and queue index are added only when the party information
// has them, so a missing one is left out and not sent empty.
void LocalCallChannel::CampOnClick() {
  if (!media_) return;
  transferFailed_ = false;
  RemoteId party;
  std::map<std::wstring, std::wstring> parameters;
  if (!media_->GetRemotePartyInfo(party, parameters)) return;
  resip::NameAddr address = party.GetNameAddr();
  resip::Uri& uri = address.uri();
  uri.param(p_xCampOn) = "true";
  if (const auto group = parameters.find(L"x-attendant-group"); group != parameters.end()) {
    uri.param(p_xAttendantGroup) = resip::Data(brisol::WideToUtf8(group->second));
  }
  if (!uri.host().empty()) uri.param(p_xAttendantDomain) = uri.host();
  if (const auto index = parameters.find(L"x-queue-index"); index != parameters.end()) {
    uri.param(p_xQueueIndex) = resip::Data(brisol::WideToUtf8(index->second));
  }
  // The address is checked before the machine is asked, so a party that names nobody ends here
  // with a log line and no event.
  const std::optional<RemoteId> target = CampOnTarget(address, L"CampOnClick");
  if (!target) return;
  if (Accepted(fsm_->TransferToAnswer())) Post(EvTransferToNameAddr(*target, TransferOptions{}));
}

// Camps the call on another target. The attendant group is looked for in the remote party's
// parameters, then in the same call as other devices report it, and, only when there is no party
// information at all, in the contact's second identity. Without a group the call still camps on,
// with neither group nor domain.
ICallControl::OperationResult LocalCallChannel::CampOnTo(const RemoteId& target, bool holdAndWait) {
  if (!media_) return OperationNotPossible;
  resip::NameAddr address = target.GetNameAddr();
  resip::Uri& uri = address.uri();
  uri.param(p_xCampOn) = "true";
  RemoteId party;
  std::map<std::wstring, std::wstring> parameters;
  if (media_->GetRemotePartyInfo(party, parameters)) {
    const resip::NameAddr partyAddress = party.GetNameAddr();
    // Back to the queue the call came from.
    if (target.GetNameAddr() == partyAddress) {
      CampOnClick();
      return OperationDone;
    }
    std::wstring group;
    if (const auto found = parameters.find(L"x-attendant-group"); found != parameters.end()) group = found->second;
    // A parameter that is present but empty counts as missing, so the search goes on here.
    if (group.empty()) group = AttendantGroupOnOtherDevices();
    if (!group.empty()) {
      uri.param(p_xAttendantGroup) = resip::Data(brisol::WideToUtf8(group));
      // The domain belongs to the group, so it is taken from the party the group came with and not
      // from the target.
      if (!partyAddress.uri().host().empty()) uri.param(p_xAttendantDomain) = partyAddress.uri().host();
    }
  } else {
    // A call put through by an attendant: the contact's second identity is
    // the attendant's group.
    RemoteId attendant;
    const boost::shared_ptr<IContact> contact = GetContact();
    if (contact && contact->GetSecondaryRemoteId(attendant) && !attendant.GetNameAddr().uri().user().empty()) {
      // A copy: the name-address is handed out by value.
      const resip::Uri group = attendant.GetNameAddr().uri();
      uri.param(p_xAttendantGroup) = group.user();
      if (!group.host().empty()) uri.param(p_xAttendantDomain) = group.host();
    }
  }
  const std::optional<RemoteId> campOn = CampOnTarget(address, L"CampOnTo");
  if (!campOn) return OperationNotPossible;
  TransferOptions options;
  // One flag sets both options: a camp-on that holds first also waits for the final NOTIFY.
  options.holdBeforeTransfer = holdAndWait;
  options.waitForFinalNotify = holdAndWait;
  options.holdWithoutMusic = false;
  const OperationResult answer = fsm_->TransferToAnswer();
  if (!Accepted(answer)) return OperationNotPossible;
  Post(EvTransferToNameAddr(*campOn, options));
  transferFailed_ = false;
  return answer;
}

// Turns the constructor's exception into an empty result, so both camp-on requests can give up
// without throwing. The operation name serves the log line only.
std::optional<RemoteId> LocalCallChannel::CampOnTarget(const resip::NameAddr& address, const wchar_t* operation) const {
  try {
    return RemoteId(address, false);
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << LogPrefix() << L"LocalCallChannel::" << operation << L", no target: " << brisol::Utf8ToWide(e.what());
    return std::nullopt;
  }
}

std::wstring LocalCallChannel::AttendantGroupOnOtherDevices() const {
  const IMyCallsManager* myCalls = account_.GetMyCallsManager();
  const std::wstring callId = GetCallIdText();
  // An empty id must not reach the loop: it would match a remote call whose own id is empty and
  // bring in a foreign group.
  if (!myCalls || callId.empty()) return {};
  for (const IRemoteCallChannel::Ptr& call : myCalls->GetRemoteCalls()) {
    if (!call || call->GetId() != callId) continue;
    IRemoteCallChannel::Params parameters;
    call->GetRemoteTargetParams(parameters);
    const auto found = parameters.find(L"x-attendant-group");
    // The first call with this id settles the search, even when it has no group.
    return found == parameters.end() ? std::wstring() : found->second;
  }
  return {};
}

// --- the machine's side ---

void LocalCallChannel::DoUserInitiatedTransferEntry() { StartUserTransfer(); }

// Here the transfer begins before a target is known. Both flags stay set until DoTransferringExit.
void LocalCallChannel::StartUserTransfer() {
  transferring_ = true;
  userTransfer_ = true;
}

void LocalCallChannel::StoreTransferTarget(const RemoteId& target, const TransferOptions& options) {
  blindTransferTarget_ = target;
  transferOptions_ = options;
  // Set before a held call's state is left, so its music plays on.
  transferring_ = true;
}

// A null channel only drops the previous one and its connection; transferring_ is then left as it
// was.
void LocalCallChannel::StoreTransferChannel(boost::shared_ptr<ICallControl> other) {
  transferChannel_ = std::move(other);
  transferChannelTerminated_.reset();
  if (!transferChannel_) return;
  transferChannelTerminated_ = transferChannel_->ConnectOnTerminated([this](ICallControl&, int, int) {
    // Released before the event is posted, so whatever handles it no longer finds the ended call
    // as a transfer partner.
    transferChannel_.reset();
    transferChannelTerminated_.reset();
    Post(EvOtherTerminated());
  });
  transferring_ = true;
}

// The hold connections go together with the call they listen to, so a late hold result is not
// taken for one of the next transfer.
void LocalCallChannel::ClearTransferTargets() {
  blindTransferTarget_.reset();
  transferChannel_.reset();
  transferChannelTerminated_.reset();
  otherHoldSucceeded_.reset();
  otherHoldFailed_.reset();
}

// Once this has run, GetReferFailureCode answers 0, so a state that needs the code must read it
// before. transferFailed_ and attendedTarget_ are not cleared here and outlast the transfer.
void LocalCallChannel::DoTransferringExit() {
  transferring_ = false;
  userTransfer_ = false;
  referNotifyFragment_.reset();
  referFailureResponse_.reset();
  ClearTransferTargets();
  // Only this call's own registration is forgotten: another call may be
  // the one waiting for a target by then.
  StartTimer(0, [this] {
    IAppStateManager* appState = account_.GetAppStateManager();
    if (appState && appState->GetTransferChannel() == this) appState->SetTransferFinished();
  });
}

// Registers this call as the one waiting for a target; DoTransferringExit takes the registration
// back. Without an app state manager the status still changes.
void LocalCallChannel::AwaitTransferTarget() {
  if (IAppStateManager* appState = account_.GetAppStateManager()) appState->SetTransferStarted(this);
  SetStatus(StateTransferring);
}

// The listeners are told on a timer tick, not from within the state change that calls this.
void LocalCallChannel::ReportTransferOutcome(bool succeeded) {
  // A later exit replaces an outcome not reported yet.
  transferOutcomeTimer_ = timerSource_.StartOneShot(0, [this, succeeded] {
    // Holds the channel while the listeners run, as one of them may let go of the last other
    // reference. When nobody owns the channel any more, nothing is reported.
    const Ptr self = Self();
    if (!self) return;
    try {
      if (succeeded) {
        transferSucceeded_(*this);
      } else {
        transferUnsuccessful_(*this);
      }
    }
    MDL_CATCH_ALL
  });
}

// False means that no REFER went out, so no NOTIFY will follow and the caller has to end the
// transfer itself.
bool LocalCallChannel::DoBlindTransferringEntry() {
  if (!blindTransferTarget_) {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << L"LocalCallChannel::DoBlindTransferringEntry, no remoteid available";
    return false;
  }
  media_->Refer(blindTransferTarget_->GetNameAddr());
  return true;
}

ICallControl::OperationResult LocalCallChannel::DoHoldingOtherEntry() {
  if (!transferChannel_) throw std::runtime_error("No transfer channel set");
  // Both results are connected before Hold is called, so one reported during that call is not
  // missed.
  otherHoldSucceeded_ = transferChannel_->ConnectOnHoldSucceeded([this](ICallControl&) { Post(EvHoldOtherSuccess()); });
  otherHoldFailed_ = transferChannel_->ConnectOnHoldFailed([this](ICallControl&) { Post(EvHoldOtherFailed()); });
  return transferChannel_->Hold();
}

void LocalCallChannel::DoAttendedTransferringReplacesEntry() {
  if (!transferChannel_) throw std::runtime_error("No transfer channel set");
  // The REFER needs the other call's session, which only a local channel has. Any other kind of
  // call throws before anything is sent.
  const auto other = boost::dynamic_pointer_cast<ILocalCallChannel>(transferChannel_);
  if (!other) throw std::runtime_error("The transfer channel is of incompatible type");
  try {
    // Kept as text now, because the other channel is let go at the end and a later failure report
    // still has to name the target. A party without a usable identity leaves the text empty and
    // does not stop the transfer.
    attendedTarget_ = RemoteId(other->GetRemoteNameAddr(), false).ToString();
  } catch (const std::invalid_argument&) {
    attendedTarget_.clear();
  }
  media_->ReferWithReplaces(other->GetSession());
  // Only the reference goes: the connection to the other call's termination stays until
  // ClearTransferTargets, so EvOtherTerminated can still arrive after this.
  transferChannel_.reset();
}

// 0 stands for no stored response, so it must not be read as a SIP status.
int LocalCallChannel::GetReferFailureCode() const {
  return referFailureResponse_ ? referFailureResponse_->header(resip::h_StatusLine).responseCode() : 0;
}

// The failure mark is set before the listeners run, so one that asks about the call already sees
// it. It stays until a later transfer request clears it.
void LocalCallChannel::ReportAttendedTransferFailure(int code) {
  transferFailed_ = true;
  try {
    transferCompleted_(Self(), code, attendedTarget_);
  }
  MDL_CATCH_ALL
}

// Returns the status carried in the NOTIFY's body: a sipfrag starting "SIP/2.0 180 Ringing" gives
// 180. A body that is no sipfrag, holds a request or cannot be read gives 0.
int LocalCallChannel::SetBlindTransferStatusResponse(const resip::SipMessage& notify) {
  try {
    if (const auto* fragment = dynamic_cast<const resip::SipFrag*>(notify.getContents())) {
      const resip::SipMessage& message = fragment->message();
      if (message.isResponse()) {
        // Copied, because the fragment belongs to the NOTIFY, which this method does not own.
        referNotifyFragment_ = std::make_unique<resip::SipMessage>(message);
        return referNotifyFragment_->header(resip::h_StatusLine).responseCode();
      }
    }
  } catch (const resip::BaseException& e) {
    BLOG_WARNING_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << L"LocalCallChannel, GetSipFragResponseCode: unreadable sipfrag: " << brisol::Utf8ToWide(e.what());
  }
  BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
      << L"LocalCallChannel, GetSipFragResponseCode: Didn't get a SipFrag content with refer notify";
  return 0;
}

// A NOTIFY without a readable status is posted as well, with code 0; the current state decides
// what that means.
void LocalCallChannel::OnReferNotifyActive(const resip::SipMessage& notify) {
  Post(EvOnReferNotifyActive(SetBlindTransferStatusResponse(notify)));
}

void LocalCallChannel::OnReferNotifyTerminated(const resip::SipMessage* message) {
  // A final NOTIFY, a refused refresh or none at all (a time-out): only a
  // NOTIFY's sipfrag tells how the transfer went.
  int code = 0;
  // A response here is the answer to a refresh, and its own status says nothing about the
  // transfer. It therefore counts like a missing message and leaves the code at 0.
  if (message && message->isRequest()) {
    code = SetBlindTransferStatusResponse(*message);
  } else {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << L"LocalCallChannel, the transfer's subscription ended without a final NOTIFY";
  }
  // Posted in every case, since the end of the subscription matters to the machine even when the
  // outcome is unknown.
  Post(EvOnReferNotifyTerminated(code));
}

}  // namespace mdl
