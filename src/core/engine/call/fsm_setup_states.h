/*
 * Declares one Boost.Statechart class per state, driven by the events in its reactions list. The
 * bases read three names from each class: EntryEvent, posted by LoggedState's constructor unless
 * it is NoEntry, kPath for the entry and exit log lines, and kAnswers for the state queries.
 * Initial and ReplacedInitial sit directly under the machine. The other states here nest in
 * InCall, so moves between them keep the InCall object alive. An event an inner state does not
 * list goes on to InCall, which takes only EvOnReplaced.
 */
#pragma once
// The states of a call being set up or torn down: from Initial to ringing or
// connected, and every way out (rejected, failed, disconnecting). Their
// reactions are in fsm_setup_states.cpp. Private to the call component.

#include <memory>
#include <string>

#include "brisolutils/timer_source.h"
#include "engine/call/fsm_state_base.h"

namespace mdl {

// A transition from here to Ringing constructs InCall first and then Ringing; Calling, InCall's
// default inner state, is skipped because the target is named.
struct Initial : CallState<Initial, LocalCallChannelFsm> {
  using EntryEvent = EvInitialEntry;
  static constexpr const wchar_t* kPath = L"Initial";
  MDL_ANSWERS(L"", T, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvHangupCalled>, sc::custom_reaction<EvInitOutgoing>,
                              sc::custom_reaction<EvAnswerClicked>, sc::custom_reaction<EvOnRemoteOffer>,
                              sc::custom_reaction<EvInitialEntry>, sc::transition<EvOnOfferRequired, Ringing>>;
  using CallState::CallState;
  sc::result react(const EvHangupCalled&);
  sc::result react(const EvInitOutgoing&);
  sc::result react(const EvAnswerClicked&);
  sc::result react(const EvOnRemoteOffer& e);
  // Work on entry is a reaction, not constructor code, because only a reaction can return a
  // transition. The posted event is queued and handled after the transition into this state is
  // complete.
  sc::result react(const EvInitialEntry&);
};

// Proceeding comes here on EvOnReplaced. This state lies outside InCall, so that step destroys
// InCall, and a following EvOnOfferRequired builds a new InCall around Ringing.
struct ReplacedInitial : CallState<ReplacedInitial, LocalCallChannelFsm> {
  using EntryEvent = EvReplacedInitialEntry;
  static constexpr const wchar_t* kPath = L"ReplacedInitial";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvReplacedInitialEntry>, sc::custom_reaction<EvHangupCalled>,
                              sc::custom_reaction<EvHeadsetTerminateCall>, sc::custom_reaction<EvOnRemoteOffer>,
                              sc::transition<EvOnOfferRequired, Ringing>>;
  using CallState::CallState;
  sc::result react(const EvReplacedInitialEntry&);
  sc::result react(const EvHangupCalled&);
  sc::result react(const EvHeadsetTerminateCall&);
  sc::result react(const EvOnRemoteOffer& e);
};

// Entered only on the way to one of its inner states; leaving it ends the
// call's duration count.
struct InCall : CallState<InCall, LocalCallChannelFsm, Calling> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall";
  MDL_ANSWERS(L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F);
  // A replacement no inner state takes is refused.
  using reactions = mpl::list<sc::custom_reaction<EvOnReplaced>>;
  using CallState::CallState;
  // Runs when a transition leaves InCall, as Proceeding to ReplacedInitial does, but not between
  // siblings, as Calling to Proceeding. An exception escaping a destructor would end the program.
  ~InCall();
  sc::result react(const EvOnReplaced&);
};

// The default inner state of InCall. TakeRefer also transits here, so a call can enter Calling
// after it was answered, not just when it is first dialled.
struct Calling : CallState<Calling, InCall> {
  using EntryEvent = EvCallingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Calling";
  MDL_ANSWERS(L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions = mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvOnProvisional, Proceeding>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::custom_reaction<EvOnFinalFailure>, sc::custom_reaction<EvOnRemoteAnswer>,
                              sc::custom_reaction<EvCallingEntry>>;
  using CallState::CallState;
  // The SDP answer and the connection are separate events: the move to Connected is bound to
  // EvOnConnectedUac, not to this reaction.
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvOnFinalFailure&);
  sc::result react(const EvCallingEntry&);
};

// The far end has answered provisionally: it may ring (we play the local
// ring-back after 1000 ms without early media) or send early media, whose
// first RTP packet stops the ring-back.
struct Proceeding : CallState<Proceeding, InCall> {
  using EntryEvent = EvProceedingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Proceeding";
  MDL_ANSWERS(L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F);
  using reactions =
      mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                sc::transition<EvHeadsetTerminateCall, DisconnectingOutgoing>,
                sc::custom_reaction<EvOnFinalFailure>, sc::transition<EvOnReplaced, ReplacedInitial>,
                sc::custom_reaction<EvOnAlerting>,
                sc::custom_reaction<EvOnEarlyMedia>, sc::custom_reaction<EvOnEarlyMediaUpdate>,
                sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvProceedingEntry>>;
  explicit Proceeding(my_context ctx);
  ~Proceeding();
  // Replaces the answer from the row above: readers get text_, so a change of the shown text has
  // to be written there.
  std::wstring GetStateText() const override { return text_; }
  sc::result react(const EvOnAlerting&);
  sc::result react(const EvOnFinalFailure&);
  sc::result react(const EvOnEarlyMedia& e);
  sc::result react(const EvOnEarlyMediaUpdate& e);
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvProceedingEntry&);
  // This and OnRTPPacket return no sc::result, so they are plain calls outside the reaction list
  // and cannot hand the machine a transition. The state object is destroyed on exit, so neither
  // may be called after that.
  void OnLocalAlertDelayElapsed();
  void OnRTPPacket();

 private:
  void WatchFirstRtpPacket();

  std::wstring text_;
  bool localAlertPlaying_ = false;
  bool mediaSeen_ = false;
  ICallMedia::RtpPacketSignal::Connection rtpPacket_;
  // Owned by the state: each entry to Proceeding starts with no timer, and leaving destroys the
  // one that was set.
  std::unique_ptr<IOneShotTimer> alertDelay_;
};

// A new object is built on each entry, also when IncomingHoldingOthers falls back here on
// EvHoldOtherFailed. EvRingingEntry is then posted a second time for the same call, and
// autoAnswer_ starts out null again.
struct Ringing : CallState<Ringing, InCall> {
  using EntryEvent = EvRingingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Ringing";
  // Read by position: initial F, answer T, hang up T, five times F, ringing T, then hold 2, unhold
  // 0, transfer 2, alerting T, held F. No other state in this header allows an answer.
  MDL_ANSWERS(L"Ringing", F, T, T, F, F, F, F, F, T, k2, k0, k2, T, F);
  using reactions =
      mpl::list<sc::transition<EvHangupCalled, Rejecting>, sc::transition<EvHeadsetTerminateCall, Rejecting>,
                sc::transition<EvOnTerminated, DisconnectingIncoming>, sc::custom_reaction<EvAnswerClicked>,
                sc::custom_reaction<EvHeadsetAcceptCall>, sc::custom_reaction<EvSilenceRingerClicked>,
                sc::custom_reaction<EvUnsilenceRingerClicked>, sc::custom_reaction<EvRingingEntry>>;
  using CallState::CallState;
  ~Ringing();
  // The result belongs to the reaction being run: a caller has to return it at once and touch no
  // member afterwards, since a transit has already destroyed this state.
  sc::result DoAnswerClick();
  void OnAutoAnswerTimer();
  sc::result react(const EvAnswerClicked&);
  sc::result react(const EvHeadsetAcceptCall&);
  sc::result react(const EvSilenceRingerClicked&);
  sc::result react(const EvUnsilenceRingerClicked&);
  sc::result react(const EvRingingEntry&);

 private:
  std::unique_ptr<IOneShotTimer> autoAnswer_;
};

struct WaitForSdpAnswer : CallState<WaitForSdpAnswer, InCall> {
  using EntryEvent = NoEntry;
  static constexpr const wchar_t* kPath = L"InCall::WaitForSdpAnswer";
  // Still an incoming alert (the T before last), but neither ringing nor answerable, so a query on
  // IsRingingState differs here from one on IsIncomingAlertState.
  MDL_ANSWERS(L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F);
  // Answered, the call waits for the far end's SDP (in its ACK): a
  // hang-up then ends it as a connected call's does. It was dropped, and a
  // call whose ACK never came stayed until the answer's retransmissions
  // ran out.
  using reactions = mpl::list<sc::transition<EvOnTerminated, DisconnectingIncoming>,
                              sc::transition<EvOnConnectedUas, Connected>,
                              sc::transition<EvHangupCalled, DisconnectingOutgoing>,
                              sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvOnRefer>>;
  using CallState::CallState;
  sc::result react(const EvOnRemoteAnswer& e);
  // If TakeRefer gets the REFER accepted, the call goes to Calling, a sibling, so InCall is not
  // left.
  sc::result react(const EvOnRefer&);
};

// Reached by hanging up before the call is answered. A further hang-up finds no reaction here or
// in InCall.
struct Rejecting : CallState<Rejecting, InCall> {
  using EntryEvent = EvRejectingEntry;
  static constexpr const wchar_t* kPath = L"InCall::Rejecting";
  MDL_ANSWERS(L"Declining call", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvRejectingEntry>>;
  using CallState::CallState;
  sc::result react(const EvRejectingEntry&);
};

// Unlike the rejecting and disconnecting states, this one still reacts to a hang-up, from the user
// or the headset.
struct Failed : CallState<Failed, InCall> {
  using EntryEvent = EvFailedEntry;
  static constexpr const wchar_t* kPath = L"InCall::Failed";
  MDL_ANSWERS(L"Failed", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvHangupCalled>, sc::custom_reaction<EvHeadsetTerminateCall>,
                              sc::custom_reaction<EvFailedEntry>>;
  using CallState::CallState;
  ~Failed();
  sc::result react(const EvHangupCalled&);
  sc::result react(const EvHeadsetTerminateCall&);
  sc::result react(const EvFailedEntry&);
};

// The far end ended the call; the text says why when its request gave a
// Q.850 cause.
struct DisconnectingIncoming : CallState<DisconnectingIncoming, InCall> {
  using EntryEvent = EvDisconnectingIncomingEntry;
  static constexpr const wchar_t* kPath = L"InCall::DisconnectingIncoming";
  MDL_ANSWERS(L"Disconnected", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvDisconnectingIncomingEntry>>;
  explicit DisconnectingIncoming(my_context ctx);
  // As in Proceeding, the text comes from the member and not from the row.
  std::wstring GetStateText() const override { return text_; }
  sc::result react(const EvDisconnectingIncomingEntry&);

 private:
  std::wstring text_;
};

// Named for the side that ends the call, not for the call's direction: WaitForSdpAnswer, an
// incoming call, leads here too. So does a transfer: a final NOTIFY with code 200 (succeeded) or
// 302 (followed no further) ends here, while 503 goes to Holding.
struct DisconnectingOutgoing : CallState<DisconnectingOutgoing, InCall> {
  using EntryEvent = EvDisconnectingOutgoingEntry;
  static constexpr const wchar_t* kPath = L"InCall::DisconnectingOutgoing";
  MDL_ANSWERS(L"Disconnecting", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F);
  using reactions = mpl::list<sc::custom_reaction<EvDisconnectingOutgoingEntry>>;
  using CallState::CallState;
  sc::result react(const EvDisconnectingOutgoingEntry&);
};

// The answer waits here for the other call's hold. Answering is refused meanwhile and
// EvAnswerClicked has no reaction, so a second click does nothing; if the hold fails, Ringing
// allows the answer again.
struct IncomingHoldingOthers : CallState<IncomingHoldingOthers, InCall> {
  using EntryEvent = EvIncomingHoldingOthersEntry;
  static constexpr const wchar_t* kPath = L"InCall::IncomingHoldingOthers";
  MDL_ANSWERS(L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F);
  using reactions =
      mpl::list<sc::transition<EvHangupCalled, Rejecting>, sc::transition<EvHeadsetTerminateCall, Rejecting>,
                sc::transition<EvHoldOtherFailed, Ringing>, sc::custom_reaction<EvHoldOtherSuccess>,
                sc::transition<EvOnTerminated, DisconnectingIncoming>,
                sc::custom_reaction<EvIncomingHoldingOthersEntry>>;
  using CallState::CallState;
  sc::result react(const EvHoldOtherSuccess&);
  sc::result react(const EvIncomingHoldingOthersEntry&);
};

}  // namespace mdl
