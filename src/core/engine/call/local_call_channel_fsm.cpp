#include "engine/call/local_call_channel_fsm.h"

#include <typeinfo>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/deferral.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/call_events.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/local_call_channel.h"

namespace mdl {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

using OR = ICallControl::OperationResult;
constexpr OR k0 = ICallControl::OperationDone;
constexpr OR k1 = ICallControl::OperationPending;
constexpr OR k2 = ICallControl::OperationNotPossible;

// No entry event: WaitForSdpAnswer and the inner states of LocalHold.
struct NoEntry {};

// Entry logging and the entry event, shared by every state.
template <class Self, class Context, class Inner>
class LoggedState : public sc::state<Self, Context, Inner> {
  using Base = sc::state<Self, Context, Inner>;

 public:
  explicit LoggedState(typename Base::my_context ctx) : Base(ctx) {
    BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, Channel().GetCallIdText())
        << Channel().LogPrefix() << L"LocalCallChannelFsm::" << Self::kPath << L"::OnEntry";
    if constexpr (!std::is_same_v<typename Self::EntryEvent, NoEntry>) this->post_event(typename Self::EntryEvent());
  }
  ~LoggedState() {
    BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, Channel().GetCallIdText())
        << Channel().LogPrefix() << L"LocalCallChannelFsm::" << Self::kPath << L"::OnExit";
  }

  LocalCallChannel& Channel() const { return this->outermost_context().Channel(); }
};

// A state that answers the queries from its row of answers.
template <class Self, class Context, class Inner = mpl::list<>>
class CallState : public ILocalCallChannelActivityState,
                  public ILocalCallChannelState,
                  public LoggedState<Self, Context, Inner> {
  using Base = LoggedState<Self, Context, Inner>;

 public:
  explicit CallState(typename Base::my_context ctx) : Base(ctx) {}

  std::wstring GetStateText() const override { return Self::kAnswers.text; }
  bool IsInitialState() const override { return Self::kAnswers.initial; }
  bool AllowsAnswer() const override { return Self::kAnswers.answer; }
  bool AllowsHangup() const override { return Self::kAnswers.hangup; }
  bool IsTalkingState() const override { return Self::kAnswers.talking; }
  bool IsLocalHoldState() const override { return Self::kAnswers.localHold; }
  bool IsTransferState() const override { return Self::kAnswers.transfer; }
  bool AllowsTransfer() const override { return Self::kAnswers.allowsTransfer; }
  bool IsPrepareTransferLocalHoldState() const override { return Self::kAnswers.prepareTransferLocalHold; }
  bool IsRingingState() const override { return Self::kAnswers.ringing; }
  bool IsLiveState() const override { return true; }
  OR HoldAnswer() const override { return Self::kAnswers.hold; }
  OR UnholdAnswer() const override { return Self::kAnswers.unhold; }
  OR TransferToAnswer() const override { return Self::kAnswers.transferTo; }
  bool IsIncomingAlertState() const override { return Self::kAnswers.alert; }
  bool IsHeldState() const override { return Self::kAnswers.held; }
};

// The states. A hold (HoldAnswer 1) and a transfer (TransferToAnswer 1) are
// reported as pending only where a reaction acts on them, so whoever waits
// for the outcome (a batch hold) always gets one; where the call is ending
// there is nothing to hold (0), elsewhere the action is refused (2).
// Answers, in order: text; initial, answer, hang up, talking, local hold,
// transferring, can transfer, preparing transfer on hold, ringing; hold,
// unhold, transfer to; alerting, held.
#define MDL_ANSWERS(text, a, b, c, d, e, f, g, h, i, j, k, l, m, n) \
  static constexpr StateAnswers kAnswers{text, a, b, c, d, e, f, g, h, i, j, k, l, m, n}
// A state that reacts to nothing of its own (its reactions come with the
// call's hold and transfer work, or it has none).
#define MDL_PLAIN_STATE(Name, Context, Inner, Entry, path, ...) \
  struct Name : CallState<Name, Context, Inner> {               \
    using EntryEvent = Entry;                                   \
    static constexpr const wchar_t* kPath = path;               \
    MDL_ANSWERS(__VA_ARGS__);                                   \
    using CallState::CallState;                                 \
  }
constexpr bool T = true;
constexpr bool F = false;

struct Initial;
struct ReplacedInitial;
struct InCall;
struct Calling;
struct Proceeding;
struct Ringing;
struct WaitForSdpAnswer;
struct Rejecting;
struct Failed;
struct DisconnectingIncoming;
struct DisconnectingOutgoing;
struct IncomingHoldingOthers;
struct Connected;
struct Active;
struct LocalHold;
struct B2BUATxIdle;
struct B2BUATxWaitMohAnswer;
struct B2BUATxWaitRemoteAnswer;
struct Holding;
struct Unholding;
struct UnholdingHoldingOthers;
struct UserInitiatedTransfer;
struct Transferring;
struct PrepareTransferHolding;
struct PrepareTransferLocalHold;
struct BlindTransferring;
struct BlindTransferringNotifyWaiting;
struct AttendedTransferring;
struct HoldingOther;
struct AttendedTransferringReplaces;
struct AttendedTransferringNotifyWaiting;

struct Initial : CallState<Initial, LocalCallChannelFsm> {
  using EntryEvent = EvInitialEntry;
  static constexpr const wchar_t* kPath = L"Initial";
  MDL_ANSWERS(L"", T, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvHangupCalled>, sc::custom_reaction<EvInitOutgoing>,
                              sc::custom_reaction<EvOnRemoteOffer>, sc::custom_reaction<EvInitialEntry>,
                              sc::transition<EvOnOfferRequired, Ringing>>;
  using CallState::CallState;
  sc::result react(const EvHangupCalled&) {
    Channel().StartAsyncDelayedRemovalTimer(1);
    return discard_event();
  }
  sc::result react(const EvInitOutgoing&) {
    Channel().DoInitOutgoing();
    return transit<Calling>();
  }
  sc::result react(const EvOnRemoteOffer& e);
  sc::result react(const EvInitialEntry&) {
    Channel().DoInitialEntry();
    return discard_event();
  }
};

struct ReplacedInitial : CallState<ReplacedInitial, LocalCallChannelFsm> {
  using EntryEvent = EvReplacedInitialEntry;
  static constexpr const wchar_t* kPath = L"ReplacedInitial";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvHangupCalled>, sc::custom_reaction<EvHeadsetTerminateCall>,
                              sc::transition<EvOnOfferRequired, Ringing>>;
  using CallState::CallState;
  sc::result react(const EvHangupCalled&) {
    Channel().StartAsyncDelayedRemovalTimer(1);
    return discard_event();
  }
  sc::result react(const EvHeadsetTerminateCall&) {
    Channel().StartAsyncDelayedRemovalTimer(1);
    return discard_event();
  }
};

// Entered only on the way to one of its inner states.
MDL_PLAIN_STATE(InCall, LocalCallChannelFsm, Calling, NoEntry,
                L"InCall",
                L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);

struct Calling : CallState<Calling, InCall> {
  using EntryEvent = EvCallingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Calling";
  MDL_ANSWERS(L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvOnProvisional, Proceeding>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::transition<EvOnFinalFailure, Failed>, sc::custom_reaction<EvCallingEntry>>;
  using CallState::CallState;
  sc::result react(const EvCallingEntry&) {
    Channel().DoCallingEntry();
    return discard_event();
  }
};

struct Proceeding : CallState<Proceeding, InCall> {
  using EntryEvent = EvProceedingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Proceeding";
  MDL_ANSWERS(L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions =
      mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                sc::transition<EvOnFinalFailure, Failed>, sc::custom_reaction<EvProceedingEntry>>;
  using CallState::CallState;
  sc::result react(const EvProceedingEntry&) { return discard_event(); }
};

struct Ringing : CallState<Ringing, InCall> {
  using EntryEvent = EvRingingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Ringing";
  MDL_ANSWERS(L"Ringing", F, T, T, F, F, F, F, F, T, k2, k0, k2, T, F);
  using reactions =
      mpl::list<sc::transition<EvHangupCalled, Rejecting>, sc::transition<EvHeadsetTerminateCall, Rejecting>,
                sc::transition<EvOnTerminated, DisconnectingIncoming>, sc::custom_reaction<EvAnswerClicked>,
                sc::custom_reaction<EvHeadsetAcceptCall>, sc::custom_reaction<EvSilenceRingerClicked>,
                sc::custom_reaction<EvUnsilenceRingerClicked>, sc::custom_reaction<EvRingingEntry>>;
  using CallState::CallState;
  sc::result DoAnswerClick();
  sc::result react(const EvAnswerClicked&) { return DoAnswerClick(); }
  sc::result react(const EvHeadsetAcceptCall&) { return DoAnswerClick(); }
  sc::result react(const EvSilenceRingerClicked&) {
    if (IAlertHandler* alert = Channel().AlertHandler()) alert->StopSound();
    return discard_event();
  }
  sc::result react(const EvUnsilenceRingerClicked&) {
    Channel().StartRinging();
    return discard_event();
  }
  sc::result react(const EvRingingEntry&) {
    Channel().SetStatus(ILocalCallChannel::StateRinging);
    Channel().Media().Provisional(180);
    Channel().StartRinging();
    return discard_event();
  }
};

struct WaitForSdpAnswer : CallState<WaitForSdpAnswer, InCall> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall::WaitForSdpAnswer";
  MDL_ANSWERS(L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F);
  using reactions = mpl::list<sc::transition<EvOnTerminated, DisconnectingIncoming>,
                              sc::transition<EvOnConnectedUas, Connected>>;
  using CallState::CallState;
};

struct Rejecting : CallState<Rejecting, InCall> {
  using EntryEvent = EvRejectingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Rejecting";
  MDL_ANSWERS(L"Declining call", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvRejectingEntry>>;
  using CallState::CallState;
  sc::result react(const EvRejectingEntry&) {
    Channel().DoRejectingEntry();
    return discard_event();
  }
};

struct Failed : CallState<Failed, InCall> {
  using EntryEvent = EvFailedEntry;
  static constexpr const wchar_t* kPath = L"InCall::Failed";
  MDL_ANSWERS(L"Failed", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvHangupCalled>, sc::custom_reaction<EvHeadsetTerminateCall>,
                              sc::custom_reaction<EvFailedEntry>>;
  using CallState::CallState;
  ~Failed() { Channel().DoFailedExit(); }
  sc::result react(const EvHangupCalled&) {
    Channel().StartAsyncDelayedRemovalTimer(1);
    return discard_event();
  }
  sc::result react(const EvHeadsetTerminateCall&) {
    Channel().StartAsyncDelayedRemovalTimer(1);
    return discard_event();
  }
  sc::result react(const EvFailedEntry&) {
    Channel().DoFailedEntry();
    return discard_event();
  }
};

struct DisconnectingIncoming : CallState<DisconnectingIncoming, InCall> {
  using EntryEvent = EvDisconnectingIncomingEntry;
  static constexpr const wchar_t* kPath = L"InCall::DisconnectingIncoming";
  MDL_ANSWERS(L"Disconnected", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvDisconnectingIncomingEntry>>;
  using CallState::CallState;
  sc::result react(const EvDisconnectingIncomingEntry&) {
    Channel().DoDisconnectingIncomingEntry();
    if (Channel().WasConnected()) {
      if (IAlertHandler* alert = Channel().AlertHandler()) alert->PlayHangupSound();
    }
    Channel().SetStatus(ILocalCallChannel::StateTerminated);
    return discard_event();
  }
};

struct DisconnectingOutgoing : CallState<DisconnectingOutgoing, InCall> {
  using EntryEvent = EvDisconnectingOutgoingEntry;
  static constexpr const wchar_t* kPath = L"InCall::DisconnectingOutgoing";
  MDL_ANSWERS(L"Disconnecting", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvDisconnectingOutgoingEntry>>;
  using CallState::CallState;
  sc::result react(const EvDisconnectingOutgoingEntry&) {
    Channel().DoDisconnectingOutgoingEntry();
    if (IAlertHandler* alert = Channel().AlertHandler()) alert->PlayHangupSound();
    Channel().SetStatus(ILocalCallChannel::StateTerminated);
    return discard_event();
  }
};

struct IncomingHoldingOthers : CallState<IncomingHoldingOthers, InCall> {
  using EntryEvent = EvIncomingHoldingOthersEntry;
  static constexpr const wchar_t* kPath = L"InCall::IncomingHoldingOthers";
  MDL_ANSWERS(L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F);
  using reactions =
      mpl::list<sc::transition<EvHangupCalled, Rejecting>, sc::transition<EvHeadsetTerminateCall, Rejecting>,
                sc::transition<EvHoldOtherFailed, Ringing>, sc::transition<EvOnTerminated, DisconnectingIncoming>>;
  using CallState::CallState;
};

struct Connected : CallState<Connected, InCall, Active> {
  using EntryEvent = EvConnectedEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvOnTerminated, DisconnectingIncoming>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                              sc::custom_reaction<EvConnectedEntry>>;
  using CallState::CallState;
  sc::result react(const EvConnectedEntry&) {
    // A second entry (after a replacement) keeps the running timer.
    Channel().StartDurationTimer();
    return discard_event();
  }
};

struct Active : CallState<Active, Connected> {
  using EntryEvent = EvActiveEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Active";
  MDL_ANSWERS(L"Connected", F, F, T, T, F, F, T, F, F, k1, k0, k1, F, F);
  using reactions = mpl::list<sc::transition<EvHoldClicked, Holding>, sc::transition<EvHoldCalled, Holding>,
                              sc::transition<EvHeadsetHoldCall, Holding>,
                              sc::transition<EvTransferClicked, UserInitiatedTransfer>,
                              sc::custom_reaction<EvActiveEntry>>;
  using CallState::CallState;
  bool RemoteHold() const { return Channel().Media().IsOnHold(); }
  std::wstring GetStateText() const override { return RemoteHold() ? L"Remote hold" : L"Connected"; }
  bool IsTalkingState() const override { return !RemoteHold(); }
  bool AllowsTransfer() const override { return !RemoteHold(); }
  sc::result react(const EvActiveEntry&) {
    Channel().SetStatus(RemoteHold() ? ILocalCallChannel::StateRemoteHold : ILocalCallChannel::StateConnected);
    return discard_event();
  }
};

// Held by us; its inner states answer every query.
struct LocalHold : LoggedState<LocalHold, Connected, B2BUATxIdle> {
  using EntryEvent = EvLocalHoldEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::LocalHold";
  using reactions = mpl::list<sc::transition<EvUnholdCalled, Unholding>, sc::custom_reaction<EvHoldCalled>>;
  using LoggedState::LoggedState;
  sc::result react(const EvHoldCalled&) { return discard_event(); }
};

MDL_PLAIN_STATE(B2BUATxIdle, LocalHold, mpl::list<>, NoEntry,
                L"InCall::Connected::LocalHold::B2BUATxIdle",
                L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);

MDL_PLAIN_STATE(B2BUATxWaitMohAnswer, LocalHold, mpl::list<>, NoEntry,
                L"InCall::Connected::LocalHold::B2BUATxWaitMohAnswer",
                L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);

MDL_PLAIN_STATE(B2BUATxWaitRemoteAnswer, LocalHold, mpl::list<>, NoEntry,
                L"InCall::Connected::LocalHold::B2BUATxWaitRemoteAnswer",
                L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);

struct Holding : CallState<Holding, Connected> {
  using EntryEvent = EvHoldingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Holding";
  // A hold under way reports its outcome: a second request waits for it.
  MDL_ANSWERS(L"Holding", F, F, T, F, F, F, F, F, F, k1, k0, k2, F, F);
  using reactions = mpl::list<sc::deferral<EvHoldClicked>>;
  using CallState::CallState;
};

MDL_PLAIN_STATE(Unholding, Connected, mpl::list<>, EvUnholdingEntry,
                L"InCall::Connected::Unholding",
                L"Resuming", F, F, T, F, F, F, F, F, F, k2, k2, k2, F, F);

MDL_PLAIN_STATE(UnholdingHoldingOthers, Connected, mpl::list<>, EvUnholdingHoldingOthersEntry,
                L"InCall::Connected::UnholdingHoldingOthers",
                L"Resuming", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);

MDL_PLAIN_STATE(UserInitiatedTransfer, Connected, mpl::list<>, EvUserInitiatedTransferEntry,
                L"InCall::Connected::UserInitiatedTransfer",
                L"Transfer Started", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, F);

MDL_PLAIN_STATE(Transferring, Connected, PrepareTransferHolding, EvTransferringEntry,
                L"InCall::Connected::Transferring",
                L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);

struct PrepareTransferHolding : CallState<PrepareTransferHolding, Transferring> {
  using EntryEvent = EvPrepareTransferHoldingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::PrepareTransferHolding";
  MDL_ANSWERS(L"Transfer Started", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::deferral<EvTransferCancelClicked>>;
  using CallState::CallState;
};

struct PrepareTransferLocalHold : CallState<PrepareTransferLocalHold, Transferring> {
  using EntryEvent = EvPrepareTransferLocalHoldEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::PrepareTransferLocalHold";
  MDL_ANSWERS(L"On Hold", F, F, T, F, T, T, F, T, F, k0, k2, k1, F, T);
  using reactions =
      mpl::list<sc::transition<EvHoldCalled, LocalHold>, sc::transition<EvTransferCancelClicked, LocalHold>>;
  using CallState::CallState;
};

MDL_PLAIN_STATE(BlindTransferring, Transferring, mpl::list<>, EvBlindTransferringEntry,
                L"InCall::Connected::Transferring::BlindTransferring",
                L"Transfer requested", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, T);

MDL_PLAIN_STATE(BlindTransferringNotifyWaiting, Transferring, mpl::list<>, EvBlindTransferringNotifyWaitingEntry,
                L"InCall::Connected::Transferring::BlindTransferringNotifyWaiting",
                L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T);

MDL_PLAIN_STATE(AttendedTransferring, Transferring, HoldingOther, EvAttendedTransferringEntry,
                L"InCall::Connected::Transferring::AttendedTransferring",
                L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);

MDL_PLAIN_STATE(HoldingOther, AttendedTransferring, mpl::list<>, EvHoldingOtherEntry,
                L"InCall::Connected::Transferring::AttendedTransferring::HoldingOther",
                L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);

MDL_PLAIN_STATE(AttendedTransferringReplaces, AttendedTransferring, mpl::list<>, EvAttendedTransferringReplacesEntry,
                L"InCall::Connected::Transferring::AttendedTransferring::AttendedTransferringReplaces",
                L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);

MDL_PLAIN_STATE(AttendedTransferringNotifyWaiting, AttendedTransferring, mpl::list<>,
                EvAttendedTransferringNotifyWaitingEntry,
                L"InCall::Connected::Transferring::AttendedTransferring::AttendedTransferringNotifyWaiting",
                L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T);

#undef MDL_PLAIN_STATE
#undef MDL_ANSWERS

sc::result Initial::react(const EvOnRemoteOffer& e) {
  ICallMedia& media = Channel().Media();
  media.SetRemoteOffer(e.sdp);
  if (media.IsMediaPossible()) return transit<Ringing>();
  media.Reject(488);
  return transit<DisconnectingOutgoing>();
}

sc::result Ringing::DoAnswerClick() {
  // With an offer in the INVITE the call is answered; without one our offer
  // went in the 200 and the ACK brings the answer.
  if (Channel().Media().Answer()) return transit<Connected>();
  return transit<WaitForSdpAnswer>();
}

// --- the machine ---

LocalCallChannelFsm::~LocalCallChannelFsm() { terminate(); }

void LocalCallChannelFsm::Start() { initiate(); }

void LocalCallChannelFsm::Handle(const sc::event_base& event) { process_event(event); }

const ILocalCallChannelActivityState* LocalCallChannelFsm::Activity() const {
  try {
    return &state_cast<const ILocalCallChannelActivityState&>();
  } catch (const std::bad_cast&) {
    return nullptr;
  }
}

const ILocalCallChannelState* LocalCallChannelFsm::Flags() const {
  try {
    return &state_cast<const ILocalCallChannelState&>();
  } catch (const std::bad_cast&) {
    return nullptr;
  }
}

#define MDL_FORWARD(Type, Name, Fallback)    \
  Type LocalCallChannelFsm::Name() const {   \
    const auto* state = Activity();          \
    return state ? state->Name() : Fallback; \
  }
MDL_FORWARD(bool, AllowsAnswer, false)
MDL_FORWARD(bool, AllowsHangup, false)
MDL_FORWARD(bool, IsTalkingState, false)
MDL_FORWARD(bool, IsLocalHoldState, false)
MDL_FORWARD(bool, IsTransferState, false)
MDL_FORWARD(bool, AllowsTransfer, false)
MDL_FORWARD(bool, IsPrepareTransferLocalHoldState, false)
MDL_FORWARD(bool, IsRingingState, false)
MDL_FORWARD(bool, IsLiveState, false)
MDL_FORWARD(OR, HoldAnswer, k2)
MDL_FORWARD(OR, UnholdAnswer, k2)
MDL_FORWARD(OR, TransferToAnswer, k2)
MDL_FORWARD(std::wstring, GetStateText, L"Unknown")
MDL_FORWARD(bool, IsInitialState, false)
#undef MDL_FORWARD

bool LocalCallChannelFsm::IsIncomingAlertState() const {
  const auto* state = Flags();
  return state && state->IsIncomingAlertState();
}

bool LocalCallChannelFsm::IsHeldState() const {
  const auto* state = Flags();
  return state && state->IsHeldState();
}

namespace {

template <class... States>
std::optional<StateAnswers> Find(const std::wstring& name) {
  std::optional<StateAnswers> found;
  auto match = [&](const wchar_t* path, const StateAnswers& answers) {
    std::wstring p(path);
    const auto last = p.rfind(L"::");
    if ((last == std::wstring::npos ? p : p.substr(last + 2)) == name) found = answers;
  };
  (match(States::kPath, States::kAnswers), ...);
  return found;
}

}  // namespace

std::optional<StateAnswers> AnswersOfState(const std::wstring& name) {
  return Find<Initial, ReplacedInitial, InCall, Calling, Proceeding, Ringing, WaitForSdpAnswer, Rejecting, Failed,
              DisconnectingIncoming, DisconnectingOutgoing, IncomingHoldingOthers, Connected, Active, B2BUATxIdle,
              B2BUATxWaitMohAnswer, B2BUATxWaitRemoteAnswer, Holding, Unholding, UnholdingHoldingOthers,
              UserInitiatedTransfer, Transferring, PrepareTransferHolding, PrepareTransferLocalHold, BlindTransferring,
              BlindTransferringNotifyWaiting, AttendedTransferring, HoldingOther, AttendedTransferringReplaces,
              AttendedTransferringNotifyWaiting>(name);
}

}  // namespace mdl
