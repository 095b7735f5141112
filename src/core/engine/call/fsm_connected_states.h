#pragma once
// The states of a connected call: talking, held by us (with or without music
// on hold relayed through LocalHold's inner states), holding and resuming.
// Their reactions are in fsm_connected_states.cpp. Private to the call
// component.

#include <memory>

#include "engine/call/fsm_state_base.h"
#include "engine/session/safe_session_modification.h"
#include "resip/sdp_contents.h"

namespace mdl {

struct Connected : CallState<Connected, InCall, Active> {
  using EntryEvent = EvConnectedEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvOnTerminated, DisconnectingIncoming>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                              sc::custom_reaction<EvOnRemoteOffer>, sc::custom_reaction<EvOnRemoteAnswer>,
                              sc::custom_reaction<EvOnRemoteSdpChanged>, sc::custom_reaction<EvOnOfferRequired>,
                              sc::custom_reaction<EvConnectedEntry>>;
  using CallState::CallState;
  ~Connected();
  sc::result react(const EvOnRemoteOffer& e);
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnRemoteSdpChanged& e);
  sc::result react(const EvOnOfferRequired&);
  sc::result react(const EvConnectedEntry&);
  // 13 while the far end holds the call, 5 otherwise.
  void SetHeldByRemoteStatus();
};

struct Active : CallState<Active, Connected> {
  using EntryEvent = EvActiveEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Active";
  MDL_ANSWERS(L"Connected", F, F, T, T, F, F, T, F, F, k1, k0, k1, F, F);
  using reactions = mpl::list<sc::transition<EvHoldClicked, Holding>, sc::transition<EvHoldCalled, Holding>,
                              sc::transition<EvHeadsetHoldCall, Holding>,
                              sc::transition<EvTransferClicked, UserInitiatedTransfer>,
                              sc::transition<EvOnReplaced, ReplacedInitial>, sc::custom_reaction<EvActiveEntry>,
                              sc::custom_reaction<EvTransferToNameAddr>, sc::custom_reaction<EvTransferToChannel>,
                              sc::custom_reaction<EvOnRefer>>;
  using CallState::CallState;
  sc::result react(const EvTransferToNameAddr& e);
  sc::result react(const EvTransferToChannel& e);
  sc::result react(const EvOnRefer&);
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
  using reactions =
      mpl::list<sc::transition<EvUnholdCalled, Unholding>, sc::custom_reaction<EvOnRemoteOffer>,
                sc::custom_reaction<EvHoldCalled>, sc::custom_reaction<EvHoldClicked>,
                sc::custom_reaction<EvHeadsetResumeCall>, sc::custom_reaction<EvOnMohTerminated>,
                sc::transition<EvOnReplaced, ReplacedInitial>, sc::custom_reaction<EvLocalHoldEntry>,
                sc::custom_reaction<EvTransferClicked>, sc::custom_reaction<EvTransferToNameAddr>,
                sc::custom_reaction<EvTransferToChannel>, sc::custom_reaction<EvOnRefer>>;
  using LoggedState::LoggedState;
  sc::result react(const EvOnRefer&);
  ~LocalHold();
  sc::result react(const EvTransferClicked&);
  sc::result react(const EvTransferToNameAddr& e);
  sc::result react(const EvTransferToChannel& e);
  sc::result react(const EvOnRemoteOffer& e);
  sc::result react(const EvHoldCalled&);
  sc::result react(const EvHoldClicked&) { return Resume(); }
  sc::result react(const EvHeadsetResumeCall&) { return Resume(); }
  sc::result react(const EvOnMohTerminated&);
  sc::result react(const EvLocalHoldEntry&);
  // The other calls are held first while any of them is not.
  sc::result Resume();

  std::unique_ptr<IOneShotTimer> reminder;
};

// No offer/answer exchange is open between the far end and the music leg.
struct B2BUATxIdle : CallState<B2BUATxIdle, LocalHold> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::LocalHold::B2BUATxIdle";
  MDL_ANSWERS(L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);
  using reactions = mpl::list<sc::custom_reaction<EvOnRemoteOffer>, sc::custom_reaction<EvOnOfferRequired>,
                              sc::custom_reaction<EvOnMohOffer>, sc::custom_reaction<EvOnMohOfferRequired>>;
  using CallState::CallState;
  sc::result react(const EvOnRemoteOffer& e);
  sc::result react(const EvOnOfferRequired&);
  sc::result react(const EvOnMohOffer& e);
  sc::result react(const EvOnMohOfferRequired&);
};

// The far end's offer waits for the music leg's answer. Whatever answer the
// state holds when it is left goes to the far end, so no relayed offer stays
// unanswered (at worst it gets the SDP in force).
struct B2BUATxWaitMohAnswer : CallState<B2BUATxWaitMohAnswer, LocalHold> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::LocalHold::B2BUATxWaitMohAnswer";
  MDL_ANSWERS(L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);
  using reactions = mpl::list<sc::custom_reaction<EvOnMohAnswer>, sc::custom_reaction<EvOnMohOfferRejected>,
                              sc::custom_reaction<EvOnTerminated>, sc::custom_reaction<EvOnMohTerminated>>;
  explicit B2BUATxWaitMohAnswer(my_context ctx);
  ~B2BUATxWaitMohAnswer();
  sc::result react(const EvOnMohAnswer& e);
  sc::result react(const EvOnMohOfferRejected& e);
  sc::result react(const EvOnTerminated&);
  sc::result react(const EvOnMohTerminated&);

  std::unique_ptr<resip::SdpContents> answer;
};

// The music leg's offer waits for the far end's answer; the exit gives the
// leg what the state holds.
struct B2BUATxWaitRemoteAnswer : CallState<B2BUATxWaitRemoteAnswer, LocalHold> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::LocalHold::B2BUATxWaitRemoteAnswer";
  MDL_ANSWERS(L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T);
  using reactions = mpl::list<sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvOnRemoteOfferRejected>,
                              sc::custom_reaction<EvOnMohTerminated>>;
  explicit B2BUATxWaitRemoteAnswer(my_context ctx);
  ~B2BUATxWaitRemoteAnswer();
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnRemoteOfferRejected& e);
  sc::result react(const EvOnMohTerminated&);

  std::unique_ptr<resip::SdpContents> answer;
};

struct Holding : CallState<Holding, Connected> {
  using EntryEvent = EvHoldingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Holding";
  // A hold under way reports its outcome: a second request waits for it.
  MDL_ANSWERS(L"Holding", F, F, T, F, F, F, F, F, F, k1, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvOnRemoteOfferRejected>,
                              sc::custom_reaction<EvHoldingEntry>, sc::custom_reaction<EvOnMohOffer>,
                              sc::custom_reaction<EvOnMohTerminated>, sc::deferral<EvHoldClicked>>;
  using CallState::CallState;
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnRemoteOfferRejected&);
  sc::result react(const EvHoldingEntry&);
  sc::result react(const EvOnMohOffer& e);
  sc::result react(const EvOnMohTerminated&);
  // The hold re-INVITE: our own SDP "inactive", or the music server's.
  void DoSafeHold();
  void DoSafeHold(const resip::SdpContents& musicSdp);

  // At most one hold attempt retries; deleting it cancels its retry.
  std::unique_ptr<SafeSessionModification> pending;
};

// Shared by the hold before a transfer. The hold re-INVITE (our SDP
// "inactive", or the music server's), retried while the dialog refuses it.
std::unique_ptr<SafeSessionModification> StartSafeHold(LocalCallChannel& channel,
                                                       const resip::SdpContents* musicSdp = nullptr);
// The far end took the hold: the music leg gets the answer, the pair is
// played, and we stop sending.
void ApplyHoldAnswer(LocalCallChannel& channel, const EvOnRemoteAnswer& answer);
// The hold was refused: the media run again, and neither the music leg nor
// the SDP saved for a resume stays (the next hold offers anew).
void RestoreRefusedHold(LocalCallChannel& channel);

struct Unholding : CallState<Unholding, Connected> {
  using EntryEvent = EvUnholdingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::Unholding";
  MDL_ANSWERS(L"Resuming", F, F, T, F, F, F, F, F, F, k2, k2, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvOnRemoteOfferRejected>,
                              sc::custom_reaction<EvUnholdingEntry>>;
  using CallState::CallState;
  ~Unholding();
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnRemoteOfferRejected&);
  sc::result react(const EvUnholdingEntry&);

  std::unique_ptr<SafeSessionModification> pending;
};

struct UnholdingHoldingOthers : CallState<UnholdingHoldingOthers, Connected> {
  using EntryEvent = EvUnholdingHoldingOthersEntry;
  static constexpr const wchar_t* kPath = L"InCall::Connected::UnholdingHoldingOthers";
  MDL_ANSWERS(L"Resuming", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvHoldOtherSuccess, Unholding>,
                              sc::transition<EvHoldOtherFailed, LocalHold>,
                              sc::custom_reaction<EvUnholdingHoldingOthersEntry>>;
  using CallState::CallState;
  sc::result react(const EvUnholdingHoldingOthersEntry&);
};

}  // namespace mdl
