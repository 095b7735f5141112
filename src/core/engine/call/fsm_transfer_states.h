/*
 * Models a call transfer as nested states of a Boost.Statechart machine: first the hold, then the
 * choice of a target, then the REFER and the wait for its NOTIFYs. An event goes to the innermost
 * state first and moves outward until a state reacts, so Transferring handles hangup for the
 * states nested in it. Blind and attended transfers both enter their waiting state on
 * EvReferAccepted. The outcome is shared through Transferring::succeeded, which survives moves
 * between the nested states because Transferring itself is not left. FallBack sends a failed step
 * back to the target choice or out to plain hold.
 */
#pragma once
// The states of a call being transferred, blind or attended, and the
// preparation on hold. Their reactions are in fsm_transfer_states.cpp.
// Private to the call component.

#include <memory>

#include "engine/call/fsm_state_base.h"
#include "engine/session/safe_session_modification.h"

namespace mdl {

// Nested directly in Connected, not in Transferring, so neither the hangup transitions nor the
// outcome report of Transferring apply while the call is here. Events other than its entry event
// go on to Connected.
struct UserInitiatedTransfer : CallState<UserInitiatedTransfer, Connected> {
  using EntryEvent = EvUserInitiatedTransferEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::UserInitiatedTransfer";
  MDL_ANSWERS(L"Transfer Started", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvUserInitiatedTransferEntry>>;
  using CallState::CallState;
  sc::result react(const EvUserInitiatedTransferEntry&);
};

// Leaving it, however, reports the outcome (after the transition).
struct Transferring : CallState<Transferring, Connected, PrepareTransferHolding> {
  using EntryEvent = EvTransferringEntry;
  // The path spells out the nesting that the base's second argument sets up; moving a state under
  // another parent changes both.
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                              sc::custom_reaction<EvTransferringEntry>>;
  using CallState::CallState;
  // Runs after the nested state has been destroyed, on leaving for DisconnectingOutgoing for
  // example, but not on a move such as BlindTransferring to BlindTransferringNotifyWaiting. The
  // nested states can therefore set `succeeded` up to their own end.
  ~Transferring();
  sc::result react(const EvTransferringEntry&);

  // A NOTIFY reported that the far end reached the target.
  bool succeeded = false;
};

// The state entered first when a transition targets Transferring itself. A cancel click that
// arrives here is deferred: the machine keeps it and delivers it again once this state is left, so
// in PrepareTransferLocalHold it leads to LocalHold instead of being lost halfway through the
// hold.
struct PrepareTransferHolding : CallState<PrepareTransferHolding, Transferring> {
  using EntryEvent = EvPrepareTransferHoldingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::PrepareTransferHolding";
  MDL_ANSWERS(L"Transfer Started", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::deferral<EvTransferCancelClicked>, sc::custom_reaction<EvOnRemoteAnswer>,
                              sc::custom_reaction<EvOnRemoteOfferRejected>,
                              sc::custom_reaction<EvPrepareTransferHoldingEntry>, sc::custom_reaction<EvOnMohOffer>,
                              sc::custom_reaction<EvOnMohTerminated>>;
  using CallState::CallState;
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnRemoteOfferRejected&);
  sc::result react(const EvPrepareTransferHoldingEntry&);
  sc::result react(const EvOnMohOffer& e);
  sc::result react(const EvOnMohTerminated&);
  void DoSafeHold();
  void DoSafeHold(const resip::SdpContents& musicSdp);

  // Owned by this state, so leaving it in any way, a hangup included, destroys the modification
  // too. The implicit destructor needs the complete type, hence the include.
  std::unique_ptr<SafeSessionModification> pending;
};

// The call waits here for a target. EvHoldCalled and a cancel go straight to LocalHold, while
// EvHoldClicked passes through a reaction that decides what follows.
struct PrepareTransferLocalHold : CallState<PrepareTransferLocalHold, Transferring> {
  using EntryEvent = EvPrepareTransferLocalHoldEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::PrepareTransferLocalHold";
  MDL_ANSWERS(L"On Hold", F, F, T, F, T, T, F, T, F, k0, k2, k1, F, T);
  using reactions =
      mpl::list<sc::transition<EvHoldCalled, LocalHold>, sc::transition<EvTransferCancelClicked, LocalHold>,
                sc::custom_reaction<EvTransferToChannel>, sc::custom_reaction<EvTransferToNameAddr>,
                sc::custom_reaction<EvHoldClicked>, sc::custom_reaction<EvPrepareTransferLocalHoldEntry>>;
  using CallState::CallState;
  // Runs on every way out: a chosen target, a cancel, or a hangup that Transferring handles.
  ~PrepareTransferLocalHold();
  sc::result react(const EvTransferToChannel& e);
  sc::result react(const EvTransferToNameAddr& e);
  sc::result react(const EvHoldClicked&);
  sc::result react(const EvPrepareTransferLocalHoldEntry&);
};

struct BlindTransferring : CallState<BlindTransferring, Transferring> {
  using EntryEvent = EvBlindTransferringEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::BlindTransferring";
  MDL_ANSWERS(L"Transfer requested", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, T);
  using reactions = mpl::list<sc::transition<EvReferAccepted, BlindTransferringNotifyWaiting>,
                              sc::custom_reaction<EvBlindTransferringEntry>, sc::custom_reaction<EvReferFailed>>;
  using CallState::CallState;
  sc::result react(const EvBlindTransferringEntry&);
  sc::result react(const EvReferFailed&);
};

// An accepted REFER only means that the far end will try the target. Whether it got there comes
// later in NOTIFYs, which is why acceptance leads to a state of its own rather than to success.
struct BlindTransferringNotifyWaiting : CallState<BlindTransferringNotifyWaiting, Transferring> {
  using EntryEvent = EvBlindTransferringNotifyWaitingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::BlindTransferringNotifyWaiting";
  MDL_ANSWERS(L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T);
  using reactions = mpl::list<sc::custom_reaction<EvOnReferNotifyTerminated>,
                              sc::custom_reaction<EvBlindTransferringNotifyWaitingEntry>,
                              sc::custom_reaction<EvOnReferNotifyActive>>;
  using CallState::CallState;
  sc::result react(const EvOnReferNotifyTerminated& e);
  sc::result react(const EvBlindTransferringNotifyWaitingEntry&);
  sc::result react(const EvOnReferNotifyActive& e);
};

// Has no reaction to the REFER's answer or its NOTIFYs; the nested states take those. Its
// EvOtherTerminated reaction serves HoldingOther and AttendedTransferringReplaces, which do not
// list that event.
struct AttendedTransferring : CallState<AttendedTransferring, Transferring, HoldingOther> {
  using EntryEvent = EvAttendedTransferringEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::AttendedTransferring";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions =
      mpl::list<sc::custom_reaction<EvOtherTerminated>, sc::custom_reaction<EvAttendedTransferringEntry>>;
  using CallState::CallState;
  sc::result react(const EvOtherTerminated&);
  sc::result react(const EvAttendedTransferringEntry&) { return discard_event(); }
};

// The partner call is held before the REFER: only EvHoldOtherSuccess leads on to
// AttendedTransferringReplaces.
struct HoldingOther : CallState<HoldingOther, AttendedTransferring> {
  using EntryEvent = EvHoldingOtherEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Transferring::AttendedTransferring::HoldingOther";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvHoldOtherSuccess, AttendedTransferringReplaces>,
                              sc::custom_reaction<EvHoldingOtherEntry>, sc::custom_reaction<EvHoldOtherFailed>>;
  using CallState::CallState;
  // The partner's later holds and resumes are none of this call's business.
  ~HoldingOther() { Channel().StopWatchingOtherHold(); }
  sc::result react(const EvHoldingOtherEntry&);
  sc::result react(const EvHoldOtherFailed&);
};

struct AttendedTransferringReplaces : CallState<AttendedTransferringReplaces, AttendedTransferring> {
  using EntryEvent = EvAttendedTransferringReplacesEntry;
  static constexpr const wchar_t* kPath =
      L"InCall::Connected::Transferring::AttendedTransferring::AttendedTransferringReplaces";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvAttendedTransferringReplacesEntry>,
                              sc::transition<EvReferAccepted, AttendedTransferringNotifyWaiting>,
                              sc::custom_reaction<EvReferFailed>>;
  using CallState::CallState;
  sc::result react(const EvAttendedTransferringReplacesEntry&);
  sc::result react(const EvReferFailed&);
};

struct AttendedTransferringNotifyWaiting : CallState<AttendedTransferringNotifyWaiting, AttendedTransferring> {
  using EntryEvent = EvAttendedTransferringNotifyWaitingEntry;
  static constexpr const wchar_t* kPath =
      L"InCall::Connected::Transferring::AttendedTransferring::AttendedTransferringNotifyWaiting";
  MDL_ANSWERS(L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T);
  // The partner call ends here as a matter of course: the target took the
  // far end's INVITE with Replaces and hung it up.
  using reactions =
      mpl::list<sc::custom_reaction<EvOnReferNotifyTerminated>, sc::custom_reaction<EvOnReferNotifyActive>,
                sc::custom_reaction<EvAttendedTransferringNotifyWaitingEntry>, sc::custom_reaction<EvOtherTerminated>>;
  using CallState::CallState;
  sc::result react(const EvOnReferNotifyTerminated& e);
  sc::result react(const EvOnReferNotifyActive& e);
  sc::result react(const EvAttendedTransferringNotifyWaitingEntry&) { return discard_event(); }
  // Discarding counts as handling, so the event stops here and does not reach the reaction of
  // AttendedTransferring.
  sc::result react(const EvOtherTerminated&) { return discard_event(); }
};

// Where a failed step of a transfer goes: back to the choice of a target
// when the user started the transfer, else to plain hold (which ends it).
template <class State>
sc::result FallBack(State& state) {
  // Everything needed from the state is fetched before transit, which destroys it. Callers return
  // this result at once and touch no member afterwards.
  LocalCallChannel& channel = state.Channel();
  channel.ClearTransferTargets();
  // This target is nested in Transferring, so the transfer goes on and its destructor does not run
  // yet.
  if (channel.IsUserTransfer()) return state.template transit<PrepareTransferLocalHold>();
  return state.template transit<LocalHold>();
}

}  // namespace mdl
