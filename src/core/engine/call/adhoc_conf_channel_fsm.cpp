#include "engine/call/adhoc_conf_channel_fsm.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/adhoc_conf_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/parameter_types.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/session.h"

namespace mdl {
namespace adhocconf {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

#define ADHOC_TRACE BLOG_TRACE(brisol::log_channel::localcallchannel)

namespace {

std::wstring Masked(const std::string& text) { return brisol::Utf8ToWide(brisol::MaskCredentials(text)); }

}  // namespace

// The state's entry and exit lines.
template <class Self>
struct ConfState : sc::simple_state<Self, AdHocConfChannelFsm> {
  ConfState() { ADHOC_TRACE << Self::kName << L"::" << Self::kName << L": Enter"; }
  ~ConfState() override { ADHOC_TRACE << Self::kName << L"::" << Self::kName << L": Exit"; }
  AdHocConfChannelFsm& Fsm() { return this->outermost_context(); }
};

struct AdHocConfChannelConnecting;
struct AdHocConfChannelRetrievingConfInfo;
struct AdHocConfChannelConnected;

struct AdHocConfChannelDisconnected : ConfState<AdHocConfChannelDisconnected> {
  static constexpr const wchar_t* kName = L"AdHocConfChannelDisconnected";
  using reactions = mpl::list<sc::custom_reaction<EvAdHocConfChannelAddParticipant>,
                              sc::custom_reaction<EvPickupRemoteConference>>;
  // Entered at the start as well: the same work on empty members.
  AdHocConfChannelDisconnected() = default;

  sc::result react(const EvAdHocConfChannelAddParticipant& event) {
    AdHocConfChannelFsm& fsm = Fsm();
    const auto remote = fsm.userAccount.GetRemoteSettings();
    const std::wstring uri = remote ? remote->GetConferenceFactoryUri() : std::wstring();
    // The service's address is plain ASCII; the low byte of each character.
    std::string narrow;
    for (const wchar_t c : uri) narrow.push_back(static_cast<char>(c & 0xFF));
    std::optional<resip::NameAddr> target;
    try {
      if (!narrow.empty()) target.emplace(resip::Data(narrow));
    } catch (const std::exception&) {
    }
    if (!target) {
      // Nothing to call: the call stays as it was, outside any conference.
      BLOG_WARNING(brisol::log_channel::localcallchannel)
          << L"AdHocConfChannelDisconnected: no conference service address: " << Masked(narrow);
      return discard_event();
    }
    if (event.call) fsm.pendingParticipants.insert(event.call);
    if (!fsm.StartConference(*target, std::nullopt, true)) {
      fsm.pendingParticipants.clear();
      return discard_event();
    }
    return transit<AdHocConfChannelConnecting>();
  }

  sc::result react(const EvPickupRemoteConference& event) {
    if (!Fsm().StartConference(event.conference, event.replaces, false)) return discard_event();
    return transit<AdHocConfChannelConnecting>();
  }
};

struct AdHocConfChannelConnecting : ConfState<AdHocConfChannelConnecting> {
  static constexpr const wchar_t* kName = L"AdHocConfChannelConnecting";
  using reactions = mpl::list<sc::custom_reaction<EvAdHocConfChannelAddParticipant>,
                              sc::custom_reaction<EvAdHocConfChannelDisconnect>,
                              sc::transition<EvAdHocConfChannelConnectSuccess, AdHocConfChannelRetrievingConfInfo>,
                              sc::transition<EvAdHocConfChannelConnectFailure, AdHocConfChannelDisconnected>,
                              // A call that ends without failing first (an
                              // answer it could not take) ends it too.
                              sc::transition<EvAdHocConfChannelDisconnected, AdHocConfChannelDisconnected>>;

  sc::result react(const EvAdHocConfChannelAddParticipant& event) {
    if (event.call) Fsm().pendingParticipants.insert(event.call);
    return discard_event();
  }
  sc::result react(const EvAdHocConfChannelDisconnect&) {
    if (Fsm().call) Fsm().call->HangupClick();
    return transit<AdHocConfChannelDisconnected>();
  }
};

struct AdHocConfChannelRetrievingConfInfo : ConfState<AdHocConfChannelRetrievingConfInfo> {
  static constexpr const wchar_t* kName = L"AdHocConfChannelRetrievingConfInfo";
  using reactions = mpl::list<sc::custom_reaction<EvAdHocConfChannelAddParticipant>,
                              sc::transition<EvADHocConfChannelEvent, AdHocConfChannelConnected>,
                              sc::transition<EvAdHocConfChannelConnectFailure, AdHocConfChannelDisconnected>,
                              sc::transition<EvAdHocConfChannelDisconnected, AdHocConfChannelDisconnected>,
                              sc::custom_reaction<EvAdHocConfChannelDisconnect>, sc::custom_reaction<EvConfInfoLost>>;

  // Entry (run by AdHocConfChannelFsm::Run): the subscription.
  sc::result react(const EvAdHocConfChannelAddParticipant& event) {
    if (event.call) Fsm().pendingParticipants.insert(event.call);
    return discard_event();
  }
  // The user leaves before the server described the conference.
  sc::result react(const EvAdHocConfChannelDisconnect&) { return GiveUp(L"the user left"); }
  // Without the server's description no call can be moved in: a focus
  // that refuses the subscription, or never sends a document, ends it.
  sc::result react(const EvConfInfoLost&) { return GiveUp(L"no conference information"); }

  sc::result GiveUp(const wchar_t* why) {
    BLOG_WARNING(brisol::log_channel::localcallchannel) << L"AdHocConfChannelRetrievingConfInfo: ending, " << why;
    if (Fsm().call) Fsm().call->HangupClick();
    return transit<AdHocConfChannelDisconnected>();
  }
};

struct AdHocConfChannelConnected : ConfState<AdHocConfChannelConnected> {
  static constexpr const wchar_t* kName = L"AdHocConfChannelConnected";
  using reactions =
      mpl::list<sc::custom_reaction<EvAdHocConfChannelAddParticipant>, sc::custom_reaction<EvAdHocConfChannelDisconnect>,
                sc::custom_reaction<EvStartRecord>, sc::custom_reaction<EvInfoRequestDone>,
                sc::custom_reaction<EvConfInfoLost>,
                sc::transition<EvAdHocConfChannelDisconnected, AdHocConfChannelDisconnected>>;

  ~AdHocConfChannelConnected() override {
    Fsm().recordRequestPending = false;
    Fsm().transferConnection.reset();
  }

  sc::result react(const EvAdHocConfChannelAddParticipant& event) {
    if (event.call) Fsm().pendingParticipants.insert(event.call);
    Fsm().DoAddParticipants();
    return discard_event();
  }
  // The machine leaves when the call has stopped.
  sc::result react(const EvAdHocConfChannelDisconnect& event) {
    if (Fsm().call) event.park ? Fsm().call->ParkClick() : Fsm().call->HangupClick();
    return discard_event();
  }
  sc::result react(const EvStartRecord& event) {
    Fsm().RequestRecording(event.start);
    return discard_event();
  }
  sc::result react(const EvInfoRequestDone& event) {
    Fsm().OnRecordingAnswer(event.recording);
    return discard_event();
  }
  // The conference goes on without its description.
  sc::result react(const EvConfInfoLost&) {
    Fsm().OnConferenceInfoLost();
    return discard_event();
  }
};

// --- the machine ---

AdHocConfChannelFsm::AdHocConfChannelFsm(boost::weak_ptr<AdHocConfChannel> o, ILocalCallManager& manager,
                                         IUserAccount& account, ConferenceCallMaker maker, ConferenceWatcher watcher)
    : owner(std::move(o)),
      localCallManager(manager),
      userAccount(account),
      makeCall(std::move(maker)),
      watch(std::move(watcher)) {}

AdHocConfChannelFsm::~AdHocConfChannelFsm() {
  // The conference call is not hung up: it belongs to the manager too.
  callStateConnection.reset();
  callStoppedConnection.reset();
  recordRequestConnection.reset();
  transferConnection.reset();
  terminate();
}

void AdHocConfChannelFsm::Start() {
  processing_ = true;
  initiate();
  processing_ = false;
  ResetConference();
}

void AdHocConfChannelFsm::Shutdown() {
  callStateConnection.reset();
  callStoppedConnection.reset();
  recordRequestConnection.reset();
  transferConnection.reset();
  subscription.reset();
  call.reset();
  pendingParticipants.clear();
  queued_.clear();
  shutDown_ = true;
  terminate();
}

void AdHocConfChannelFsm::Handle(const sc::event_base& event) {
  if (shutDown_) return;
  if (processing_) {
    queued_.push_back(event.intrusive_from_this());
    return;
  }
  processing_ = true;
  Run(event);
  while (!queued_.empty()) {
    const auto next = queued_.front();
    queued_.pop_front();
    Run(*next);
  }
  processing_ = false;
}

int AdHocConfChannelFsm::StateIndex() const {
  if (state_cast<const AdHocConfChannelDisconnected*>()) return 0;
  if (state_cast<const AdHocConfChannelConnecting*>()) return 1;
  if (state_cast<const AdHocConfChannelRetrievingConfInfo*>()) return 2;
  if (state_cast<const AdHocConfChannelConnected*>()) return 3;
  return -1;
}

// A state's entry work runs once its transition is complete; the events it
// hands over (a call that fails at once) wait in the queue.
void AdHocConfChannelFsm::Run(const sc::event_base& event) {
  const int before = StateIndex();
  try {
    process_event(event);
  } catch (...) {
    // The machine ended with the exception: it starts again, idle, so the
    // account's one conference stays usable.
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    terminate();
    initiate();
    ResetConference();
    return;
  }
  const int after = StateIndex();
  if (after == before) return;
  switch (after) {
    case 0:
      ResetConference();
      break;
    case 1:
      RaiseConnecting();
      break;
    case 2:
      Subscribe();
      break;
    case 3:
      DoAddParticipants();
      break;
    default:
      break;
  }
}

IAdHocConfChannel::Ptr AdHocConfChannelFsm::Owner() const { return owner.lock(); }

void AdHocConfChannelFsm::Raise(IAdHocConfChannel::ConfSignal& signal) {
  const IAdHocConfChannel::Ptr self = Owner();
  if (!self) return;
  try {
    signal(self);
  }
  MDL_CATCH_ALL
}

void AdHocConfChannelFsm::RaiseChanged() { Raise(changed); }
void AdHocConfChannelFsm::RaiseDisconnected() { Raise(disconnected); }

void AdHocConfChannelFsm::RaiseConnecting() {
  // Listen first, then tell, then call: a call that fails at once is heard.
  const ILocalCallChannel::Ptr conference = call;
  if (!conference) return;
  callStateConnection =
      conference->ConnectOnStateChanged([this](ILocalCallChannel::Ptr changed) { OnChannelStateChanged(changed); });
  callStoppedConnection = conference->ConnectOnStopped([this](IStoppable&) { OnCallStopped(); });
  Raise(connecting);
  conference->InitOutgoing();
}

// Disconnected's entry: the conference is over (or never began).
void AdHocConfChannelFsm::ResetConference() {
  call.reset();
  callStateConnection.reset();
  pendingParticipants.clear();
  subscription.reset();
  confInfo = ConferenceInfo();
  recordState = 0;
  recordRequestPending = false;
  recordRequestConnection.reset();
  RaiseDisconnected();
}

bool AdHocConfChannelFsm::StartConference(const resip::NameAddr& target,
                                          const std::optional<ReplaceDialogInfo>& replaces, bool registerCall) {
  ILocalCallChannel::Ptr made;
  try {
    if (makeCall) made = makeCall(target, replaces);
  }
  MDL_CATCH_ALL
  if (!made) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"AdHocConfChannelFsm: no conference call to " << Masked(resip::Data::from(target.uri()).str());
    return false;
  }
  call = made;
  if (registerCall) localCallManager.AddChannel(call);
  return true;
}

void AdHocConfChannelFsm::Subscribe() {
  subscriptionTold = false;
  const boost::shared_ptr<Session> session = call ? call->GetSession() : nullptr;
  const IAdHocConfChannel::Ptr self = Owner();
  if (call && self && watch) {
    // At the focus's own target; the address called when there is none.
    const resip::Uri focus = session ? session->GetRemoteTarget().uri() : call->GetRemoteNameAddr().uri();
    try {
      subscription = watch(focus, static_cast<AdHocConfChannel&>(*self));
    }
    MDL_CATCH_ALL
  }
  if (!subscription) {
    BLOG_WARNING(brisol::log_channel::localcallchannel) << L"AdHocConfChannelFsm: no conference subscription";
    Handle(EvConfInfoLost());
  }
}

void AdHocConfChannelFsm::OnConferenceInfoLost() {
  // Who is in is no longer known: the users last named are reported gone
  // rather than shown as if the server still said so. The counts stay, as
  // the limits of the conference they set (its room, no recording above two).
  const Participants removed = std::exchange(confInfo.participants, {});
  if (const IAdHocConfChannel::Ptr self = Owner(); self && !removed.empty()) {
    try {
      participantsChanged(self, Participants(), removed, Participants());
    }
    MDL_CATCH_ALL
  }
  RaiseChanged();
  // One new subscription for one that had told something: a focus that
  // ends each subscription before its first document is not asked again
  // and again.
  if (!std::exchange(subscriptionTold, false)) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"AdHocConfChannelConnected: the conference information is lost; the conference goes on without it";
    subscription.reset();
    return;
  }
  BLOG_INFO(brisol::log_channel::localcallchannel)
      << L"AdHocConfChannelConnected: the conference subscription ended; subscribing again";
  Subscribe();
}

void AdHocConfChannelFsm::OnChannelStateChanged(const ILocalCallChannel::Ptr& changedCall) {
  if (!call || changedCall != call) return;
  const ILocalCallChannel::State state = call->GetState();
  ADHOC_TRACE << L"AdHocConfChannelFsm::OnChannelStateChanged: " << static_cast<int>(state);
  switch (state) {
    case ILocalCallChannel::StateFailed:
      Handle(EvAdHocConfChannelConnectFailure());
      break;
    case ILocalCallChannel::StateConnected:
      Handle(EvAdHocConfChannelConnectSuccess());
      break;
    case ILocalCallChannel::StateHolding:
      // Holding the conference stops its recording.
      Handle(EvStartRecord(false));
      break;
    default:
      break;
  }
  RaiseChanged();
}

void AdHocConfChannelFsm::OnCallStopped() { Handle(EvAdHocConfChannelDisconnected()); }

bool AdHocConfChannelFsm::OnConfUpdated(const AdHocConfEvent& document) {
  ConferenceInfo next;
  try {
    // The first getter reads the document.
    const std::optional<resip::Uri>& entity = document.GetEntity();
    next.entity = entity ? brisol::Utf8ToWide(resip::Data::from(*entity).str()) : std::wstring();
    next.userCount = document.GetUserCount().value_or(0);
    next.maxUserCount = document.GetMaxUserCount().value_or(0);
    ADHOC_TRACE << L"AdHocConfChannelFsm::OnConfUpdated: ----\n Entity: " << Masked(brisol::WideToUtf8(next.entity))
                << L"\n Version: " << document.GetVersion().value_or(0) << L"\n Number of users " << next.userCount
                << L"\n Recording " << document.GetRecordingState().value_or(std::wstring());
    for (const auto& [key, user] : document.GetUsers()) {
      ADHOC_TRACE << L"AdHocConfChannelFsm::OnConfUpdated: -- User: " << user.displayText;
      AdHocConfParticipant participant{user.displayText, user.entity, {}};
      for (const ConferenceEndpoint& endpoint : user.endpoints) {
        ADHOC_TRACE << L" Status: " << endpoint.status << L"\n  CallId: " << endpoint.callId << L"\n  To: "
                    << endpoint.toTag << L"\n  From: " << endpoint.fromTag;
        participant.endpoints.push_back(
            AdHocConfEndpoint{endpoint.entity, endpoint.status, endpoint.toTag, endpoint.fromTag, endpoint.callId});
      }
      next.participants.insert(std::move(participant));
    }
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"AdHocConfChannelFsm::OnConfUpdated: unreadable document: " << brisol::Utf8ToWide(e.what());
    return false;
  }
  // Told apart by entity alone: a user whose devices changed is unchanged.
  Participants added, removed, unchanged;
  for (const auto& p : next.participants) (confInfo.participants.count(p) ? unchanged : added).insert(p);
  for (const auto& p : confInfo.participants) {
    if (!next.participants.count(p)) removed.insert(p);
  }
  confInfo = std::move(next);
  subscriptionTold = true;
  Handle(EvADHocConfChannelEvent());
  if (const IAdHocConfChannel::Ptr self = Owner()) {
    try {
      participantsChanged(self, added, removed, unchanged);
    }
    MDL_CATCH_ALL
  }
  RaiseChanged();
  return true;
}

void AdHocConfChannelFsm::DoAddParticipants() {
  if (confInfo.entity.empty() || pendingParticipants.empty()) return;
  ADHOC_TRACE << L"AdHocConfChannelConnected::DoAddParticipants: Adding "
              << Masked(brisol::WideToUtf8(confInfo.entity));
  std::optional<RemoteId> focus;
  try {
    // The entity is a URI (its parameters are the URI's); "isfocus" goes
    // into it, since the transfer target keeps the URI whole and no
    // parameter of the name-address.
    resip::NameAddr address{resip::Uri(resip::Data(brisol::WideToUtf8(confInfo.entity)))};
    address.uri().param(resip::p_isFocus);
    focus.emplace(address, false);
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"AdHocConfChannelConnected::DoAddParticipants: the conference's entity is no address: "
        << brisol::Utf8ToWide(e.what());
    return;
  }
  // Each call is asked once: one the user took back after a failed
  // transfer stays with the user when the next call is added.
  const auto calls = std::exchange(pendingParticipants, {});
  for (const ILocalCallChannel::Ptr& participant : calls) {
    const ICallControl::OperationResult answer = participant->TransferTo(*focus, false, false, true, true, true);
    if (answer == ICallControl::OperationPending) {
      transferConnection = participant->ConnectOnTransferCompleted(
          [this](ILocalCallChannel::Ptr, long code, const std::wstring& text) { OnTransferCompleted(code, text); });
    }
  }
}

void AdHocConfChannelFsm::OnTransferCompleted(long code, const std::wstring& text) {
  ADHOC_TRACE << L"AdHocConfChannelConnected::OnTransferCompleted: " << text << L". Response code=" << code;
}

void AdHocConfChannelFsm::RequestRecording(bool start) {
  if (recordRequestPending || !call) return;
  // Only what changes something: a stop is asked of a recording
  // conference alone (a hold of one never recorded asks nothing).
  if (start ? recordState == 3 : recordState != 3) return;
  // The call drops a request it sees no need for, and one while its own is
  // pending: no answer would come. Its view (the focus's word) is taken.
  const std::int32_t callState = call->GetRecordState();
  if (start ? (callState == 2 || callState == 3) : (callState == 0 || callState == 1)) {
    BLOG_INFO(brisol::log_channel::localcallchannel)
        << L"AdHocConfChannelFsm: no recording request; the conference call's record state is " << callState;
    if (callState == 3 || callState == 0) {
      recordState = callState == 3 ? 3 : 1;
      RaiseChanged();
    }
    return;
  }
  recordRequestConnection = call->ConnectOnRecordingRequestCompleted(
      [this](ILocalCallChannel::Ptr, bool success, bool wasStart, long) { OnInfoRequestDone(success, wasStart); });
  recordRequestPending = true;
  recordState = start ? 2 : 4;
  RaiseChanged();
  // An answer that comes at once waits in the machine's queue.
  call->RequestRecording(start);
}

void AdHocConfChannelFsm::OnInfoRequestDone(bool success, bool start) {
  Handle(EvInfoRequestDone(start == success));
}

void AdHocConfChannelFsm::OnRecordingAnswer(bool recording) {
  recordRequestPending = false;
  recordRequestConnection.reset();
  recordState = recording ? 3 : 1;
  Raise(recordStateConfirmed);
  RaiseChanged();
}

}  // namespace adhocconf
}  // namespace mdl
