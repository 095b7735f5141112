#pragma once
// The proxy machine's recording through the recording server: a second leg
// to the server, the remote party transferred into the server's conference,
// and a pick-up leg with Replaces that takes the party back. Private to the
// call component.

#include <memory>
#include <string>

#include "engine/call/local_call_channel_proxy_fsm.h"

namespace mdl {

class IOneShotTimer;

struct ConnectingMRS;
struct ConnectingCall;
struct InRecordChannel;
struct StoppingRecording;

// Ours: the pick-up leg could not take the remote party back (none could be
// made, it failed, or it took too long); the recording leg keeps the call.
struct EvPickupFailed : psc::event<EvPickupFailed> {};

// Holds the recording leg while the recording set-up lasts. In the
// conference case the call itself is the recording leg.
struct SettingUpRecordChannel : psc::state<SettingUpRecordChannel, LocalCallChannelProxyFSM, ConnectingMRS> {
  explicit SettingUpRecordChannel(my_context ctx);
  ~SettingUpRecordChannel();

  boost::shared_ptr<LocalCallChannel> recordingLeg;
  bool conference = false;
};

// What a state of the recording set-up shows while the legs change: a
// connected call that offers nothing but hanging up.
class SetUpAnswers : public IRecordingState {
 public:
  bool IsAlerting() const override { return false; }
  bool IsTerminated() const override { return false; }
  bool IsHeld() const override { return false; }
  std::wstring GetStateText() const override { return L"Connected"; }
  bool IsInitial() const override { return false; }
  bool CanAnswer() const override { return false; }
  bool IsTalking() const override { return false; }
  bool IsOnLocalHold() const override { return false; }
  bool IsTransferring() const override { return false; }
  bool CanTransfer() const override { return false; }
  bool IsPreparingTransferOnHold() const override { return false; }
  bool IsRinging() const override { return false; }
  bool IsTransferFailed() const override { return false; }
  bool IsStateActive() const override { return false; }
  ICallControl::OperationResult CanHold() const override { return ICallControl::OperationNotPossible; }
};

// What ConnectingMRS and ConnectingCall share: both legs watched, a
// connected call shown whose recording is starting, both hang-ups honoured
// on both legs, every other request dropped.
class SetupStep : public SetUpAnswers, public RelayingHandler {
 public:
  SetupStep(LocalCallChannelProxyFSM& machine, const wchar_t* name);
  ~SetupStep() override;

  // --- IRecordingState ---
  bool CanHangup() const override;
  std::int32_t GetRecordState() const override { return emulatedRecordState_; }
  bool IsRecording() const override { return false; }
  ILocalCallChannel::State GetState() const override { return emulatedState_; }
  bool MatchesCallId(const std::wstring& callId) const override;

  // --- reports dropped while the set-up runs ---
  void OnHoldReminder(Ptr) override {}
  void OnRecordingRequestCompleted(Ptr, bool, bool, long) override {}
  void OnHoldSucceeded(ICallControl&) override {}
  void OnHoldFailed(ICallControl&) override {}
  void OnUnholdSucceeded(ICallControl&) override {}
  void OnUnholdFailed(ICallControl&) override {}
  void OnTransferComplete(Ptr, long, const std::wstring&) override {}
  void OnTransferSucceeded(ICallControl&) override {}
  void OnTransferUnsuccessful(ICallControl&) override {}

  void OnChannelStopped(IStoppable& channel) override;
  void OnTerminated(ICallControl& channel, int reason, int detail) override;

 protected:
  // Watches both legs (one handler when they are the same call).
  void Watch(const boost::shared_ptr<LocalCallChannel>& remote, const boost::shared_ptr<LocalCallChannel>& rec);
  // The two hang-ups end both legs; true when the event was one of them.
  bool HandleHangup(const EvCallChannelAction& event);
  bool FromRemote(const void* channel) const { return channel == remote_.get() && remote_ != rec_; }
  LocalCallChannel& Remote() const { return *remote_; }
  LocalCallChannel& Rec() const { return *rec_; }
  bool SameLeg() const { return remote_ == rec_; }
  std::wstring Prefix() const { return std::wstring(L"LocalCallChannelProxyFsm::") + name_; }

  ILocalCallChannel::State emulatedState_ = ILocalCallChannel::StateConnected;
  std::int32_t emulatedRecordState_ = 2;
  bool hangupRequested_ = false;
  std::unique_ptr<IOneShotTimer> timer_;

 private:
  const wchar_t* name_;
  boost::shared_ptr<LocalCallChannel> remote_;
  boost::shared_ptr<LocalCallChannel> rec_;
  boost::shared_ptr<ChannelConnectionHandler> remoteHandler_;
  boost::shared_ptr<ChannelConnectionHandler> recHandler_;
  bool remoteStopped_ = false;
  bool recStopped_ = false;
};

// The recording leg calls the server and waits until the server has
// answered and announced its conference.
struct ConnectingMRS : psc::state<ConnectingMRS, SettingUpRecordChannel>, SetupStep {
  using reactions =
      boost::mpl::list<psc::custom_reaction<EvCallChannelAction>, psc::custom_reaction<EvMRSChannelConnected>,
                       psc::transition<EvFailedToCreateRecChannel, InNormalCall>>;

  // How long the server may take to answer and announce its conference.
  static constexpr unsigned kConferenceTimeoutMs = 32000;

  explicit ConnectingMRS(my_context ctx);
  ~ConnectingMRS() override;

  psc::result react(const EvCallChannelAction& event);
  psc::result react(const EvMRSChannelConnected& event);

  void OnStateChanged(Ptr channel) override;

 private:
  // The leg connected with its conference known: the set-up goes on.
  void CheckConnected();

  std::unique_ptr<IOneShotTimer> guard_;
};

// The remote party is asked to transfer itself into the server's
// conference.
struct ConnectingCall : psc::state<ConnectingCall, SettingUpRecordChannel>, SetupStep {
  using reactions =
      boost::mpl::list<psc::custom_reaction<EvCallChannelAction>, psc::custom_reaction<EvOnTransferCompleted>,
                       psc::custom_reaction<EvOnTransferFailed>, psc::transition<EvFailedToCreateRecChannel, InNormalCall>>;

  explicit ConnectingCall(my_context ctx);
  ~ConnectingCall() override;

  psc::result react(const EvCallChannelAction& event);
  psc::result react(const EvOnTransferCompleted& event);
  psc::result react(const EvOnTransferFailed& event);

  void OnStateChanged(Ptr channel) override;
  void OnTransferComplete(Ptr channel, long code, const std::wstring& destination) override;
  void OnTransferSucceeded(ICallControl& channel) override;
  void OnTransferUnsuccessful(ICallControl& channel) override;
};

// The recording leg carries the call: every request goes there.
struct InRecordChannel : psc::state<InRecordChannel, SettingUpRecordChannel>, ForwardingState, RelayingHandler {
  using reactions = boost::mpl::list<psc::custom_reaction<EvCallChannelAction>>;

  explicit InRecordChannel(my_context ctx);
  ~InRecordChannel() override;

  psc::result react(const EvCallChannelAction& event);

 protected:
  LocalCallChannel& Leg() const override { return *rec_; }

 private:
  boost::shared_ptr<LocalCallChannel> rec_;
  boost::shared_ptr<LocalCallChannel> remote_;
  boost::shared_ptr<ChannelConnectionHandler> handler_;
};

// A pick-up leg calls the remote party with Replaces for its dialog with
// the server; once it is connected it carries the call.
struct StoppingRecording : psc::state<StoppingRecording, SettingUpRecordChannel>, SetUpAnswers, RelayingHandler {
  using reactions =
      boost::mpl::list<psc::transition<EvRemotePartyPickUpComplete, InNormalCall>, psc::deferral<EvRecordingDidStop>,
                       psc::transition<EvPickupFailed, InRecordChannel>, psc::custom_reaction<EvCallChannelAction>>;

  // How long the pick-up may take before the recording leg takes the call
  // back.
  static constexpr unsigned kPickupTimeoutMs = 32000;

  explicit StoppingRecording(my_context ctx);
  ~StoppingRecording() override;

  psc::result react(const EvCallChannelAction& event);

  // --- IRecordingState ---
  bool CanHangup() const override;
  std::int32_t GetRecordState() const override { return 1; }
  bool IsRecording() const override { return rec_->IsRecording(); }
  ILocalCallChannel::State GetState() const override { return ILocalCallChannel::StateConnected; }
  bool MatchesCallId(const std::wstring& callId) const override;

  // --- reports ---
  void OnStateChanged(Ptr channel) override;
  void OnChannelStopped(IStoppable& channel) override;
  void OnTerminated(ICallControl& channel, int reason, int detail) override;
  void OnIncompatibleMedia(Ptr, const std::wstring&) override {}
  void OnHoldReminder(Ptr) override {}
  void OnHoldSucceeded(ICallControl&) override {}
  void OnHoldFailed(ICallControl&) override {}
  void OnUnholdSucceeded(ICallControl&) override {}
  void OnUnholdFailed(ICallControl&) override {}
  void OnTransferComplete(Ptr, long, const std::wstring&) override {}
  void OnTransferSucceeded(ICallControl&) override {}
  void OnTransferUnsuccessful(ICallControl&) override {}

 private:
  void MakePickupLeg();
  // The stop did not work out: the listeners hear so, and the recording leg
  // carries the call again.
  void GiveUp(const wchar_t* why);

  boost::shared_ptr<LocalCallChannel> rec_;
  boost::shared_ptr<LocalCallChannel> pickup_;
  boost::shared_ptr<ChannelConnectionHandler> recHandler_;
  boost::shared_ptr<ChannelConnectionHandler> pickupHandler_;
  std::unique_ptr<IOneShotTimer> startTimer_;
  std::unique_ptr<IOneShotTimer> timeout_;
  bool hangupRequested_ = false;
  bool recStopped_ = false;
  bool pickupStopped_ = false;
  bool givenUp_ = false;
};

}  // namespace mdl
