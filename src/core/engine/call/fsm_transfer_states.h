#pragma once
// The states of a call being transferred, blind or attended, and the
// preparation on hold. They react with transitions and deferrals only so far.
// Private to the call component.

#include "engine/call/fsm_state_base.h"

namespace mdl {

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

}  // namespace mdl
