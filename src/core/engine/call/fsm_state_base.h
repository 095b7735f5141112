#pragma once
// What every state of the call's machine shares: entry logging and entry
// event, the answers to the state queries, and the names of all states (a
// state's reactions may lead to any of them). Private to the call component.

#include <type_traits>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/deferral.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/call_events.h"
#include "engine/call/local_call_channel.h"
#include "engine/call/local_call_channel_fsm.h"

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

}  // namespace mdl
