#pragma once
// The states of a connected call: talking, held by us (with or without music
// on hold relayed through LocalHold's inner states), holding and resuming.
// Their reactions are in fsm_connected_states.cpp. Private to the call
// component.

#include "engine/call/fsm_state_base.h"

namespace mdl {

struct Connected : CallState<Connected, InCall, Active> {
  using EntryEvent = EvConnectedEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvOnTerminated, DisconnectingIncoming>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                              sc::custom_reaction<EvConnectedEntry>>;
  using CallState::CallState;
  sc::result react(const EvConnectedEntry&);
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
  sc::result react(const EvActiveEntry&);
};

// Held by us; its inner states answer every query.
struct LocalHold : LoggedState<LocalHold, Connected, B2BUATxIdle> {
  using EntryEvent = EvLocalHoldEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::LocalHold";
  using reactions = mpl::list<sc::transition<EvUnholdCalled, Unholding>, sc::custom_reaction<EvHoldCalled>>;
  using LoggedState::LoggedState;
  sc::result react(const EvHoldCalled&);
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

}  // namespace mdl
