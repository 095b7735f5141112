#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/call/icall_media_source.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/recording/icall_recording_manager.h"
#include "engine/service_manager.h"
#include "sip_manager/call_types.h"

namespace boost {
namespace statechart {
class event_base;
}
}  // namespace boost

namespace resip {
class SdpContents;
}

namespace mdl {

class IAlertHandler;
class IOneShotTimer;
class IRecordingLegServices;
class ISessionFactory;
class ISoundSettings;
class ITimerSource;
class IUserAccount;
class LocalCallManagerFsm;
class LocalCallChannel;
namespace adhocconf {
class AdHocConfChannel;
}

// What the account's call manager is made with. A part left empty leaves
// out what it serves: without a media source no call can be made (an INVITE
// is answered 488), without a session factory no INVITE arrives.
struct LocalCallManagerParts {
  IUserAccount& account;
  boost::shared_ptr<IAlertHandler> alertHandler;
  // The program's timers (mdl::GlibTimerSource()); tests move a clock by hand.
  ITimerSource& timers;
  ICallMediaSource* media = nullptr;
  ISoundSettings* soundSettings = nullptr;
  ISessionFactory* sessionFactory = nullptr;
  // Kept as long as the manager: what the parts above need alive (the
  // program's media source, which belongs to the manager).
  std::shared_ptr<void> keepAlive;
  // Gives the heap's free memory back to the system after a burst of
  // refused INVITEs; empty: the platform's (platform::ReturnFreeHeap).
  std::function<void()> returnFreeMemory = {};
};

// The account's calls of this device. One machine serialises what touches
// every call at once (creating an outgoing call, holding the other calls
// before it starts, holding or resuming all but one); while it is busy no
// call is created and every INVITE is answered 486. Started and stopped with
// the account's services; stopping asks every call to hang up and waits for
// their stop reports. GUI thread.
class LocalCallManager : public ILocalCallManager, public Network::ServiceManager {
 public:
  explicit LocalCallManager(const LocalCallManagerParts& parts);
  ~LocalCallManager() override;

  ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& remote, bool holdOthers) override;
  ILocalCallChannel::Ptr CreateOutgoing(const OutgoingCallRequest& request) override;
  bool CanCreateOutgoingCall() const override;
  bool CanAcceptIncomingCall() const override;
  void AddChannel(const ILocalCallChannel::Ptr& channel) override;
  std::vector<ILocalCallChannel::Ptr> GetChannels() const override;
  ILocalCallChannel::Ptr GetChannel(const std::wstring& id) const override;
  std::size_t GetChannelCount() const override { return channels_.size(); }
  ILocalCallChannel::Ptr GetCallingChannel() const override;
  std::vector<ILocalCallChannel::Ptr> GetRingingChannels() const override;
  ILocalCallChannel::Ptr GetActiveChannel() const override;
  int GetNonHoldedCallsCount() const override;
  bool IsLocalCallId(const std::wstring& callId) const override;
  int GetSpeechInputLevel() const override;
  // The voice engine the calls use, made when no call holds one; empty
  // without a sound device, or when the media library failed.
  std::shared_ptr<VoiceEngine> GetVoiceEngine() { return media_ ? media_->GetVoiceEngine() : nullptr; }
  void SendDtmf(int tone) override;
  void HoldCalls(const std::wstring& exceptId, Completion done = {}) override;
  void UnholdCalls(const std::wstring& exceptId, Completion done = {}) override;
  void HangupAll() override;
  ChannelSignal::Connection ConnectOnChannelAdded(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnCallStateChanged(const ChannelSignal::Slot& slot) override;
  ResultSignal::Connection ConnectOnHoldCallsCompleted(const ResultSignal::Slot& slot) override;
  ResultSignal::Connection ConnectOnUnholdCallsCompleted(const ResultSignal::Slot& slot) override;
  NotStartedSignal::Connection ConnectOnCallNotStarted(const NotStartedSignal::Slot& slot) override;
  ScreenSharingSignal::Connection ConnectOnScreenSharingInvite(const ScreenSharingSignal::Slot& slot) override;
  boost::shared_ptr<adhocconf::IAdHocConfChannel> GetAdHocConfChannel() const override;

  // Admits or refuses a new incoming INVITE (503 while the manager is not
  // started); connected to the session factory for the manager's life.
  void CreateIncoming(const resip::SipMessage& invite, const boost::shared_ptr<Session>& session);

  // The calls the hold steps and the counts look at: every call but the
  // hidden auxiliary ones, then the ad-hoc conference's call (holding the
  // others before a new call holds a running conference too).
  std::vector<ILocalCallChannel::Ptr> GetAllChannels() const;
  // A new outgoing call under `id`, made like the manager's own but neither
  // started nor registered; null when none can be made (no media).
  boost::shared_ptr<LocalCallChannel> MakeOutgoingLeg(const std::wstring& id, const resip::NameAddr& target,
                                                      const std::optional<ReplaceDialogInfo>& replaces,
                                                      bool outgoingFlag);
  // Whether the machine waits for a request (false while it runs one, and
  // before the manager was first started).
  bool IsIdle() const;

  // --- the account's recording calls ---
  // Takes the recording manager: the dialogs of its recording calls count
  // as local calls (IsLocalCallId). It goes before the media side it uses.
  void SetCallRecordingManager(std::unique_ptr<ICallRecordingManager> recording);
  ICallRecordingManager* GetCallRecordingManager() const { return recording_.get(); }
  // The media encryption the account asks of new calls now.
  PreferedRTPEncryptionLevel GetEncryptionLevel() const { return EncryptionLevel(); }

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  struct Entry {
    ILocalCallChannel::Ptr channel;
    IStoppable::StoppedSignal::Connection stopped;
    ILocalCallChannel::ChannelSignal::Connection stateChanged;
  };
  // A hold or resume request the machine carries out.
  struct BatchRequest {
    bool hold = true;
    std::vector<ILocalCallChannel::Ptr> calls;
    Completion done;
  };

  friend class ChannelRecordingLegs;
  friend class LocalCallManagerFsm;
  friend struct LcmIdle;
  friend struct LcmCreating;
  friend struct LcmCreateHolding;
  friend struct LcmHolding;
  friend struct LcmUnholding;
  template <class>
  friend struct LcmStepState;
  template <class, class, class, bool>
  friend struct LcmRequestState;

  void OnStopped(IStoppable& stopped);
  // Hands the event to the machine; an event raised while the machine is at
  // work waits until it is done. Results found meanwhile are told after.
  void Process(const boost::statechart::event_base& event);
  void ProcessNow(const boost::statechart::event_base& event);
  void NewMachine();
  void StartBatch(bool hold, const std::wstring& exceptId, Completion done);
  // The machine's ends of a step.
  void OnStepDone(bool ok);
  void FinishRequest(bool ok);
  // Tells `done` its answer from a 0 ms timer.
  void AnswerLater(Completion done, bool ok);
  // Gives the engine the devices the user chose when it does not have them
  // yet, every call's media suspended meanwhile; they are resumed (each to
  // what it ran before) whatever happens, and a failure is passed on.
  void DoSetSoundDevices();
  void SetSoundDevicesForNewCall();
  void OnMicMuteChanged(bool muted);
  // Drops the remembered Call-IDs that neither a call nor a recording holds.
  void ForgetStaleCallIds();
  CallChannelContext Context();
  PreferedRTPEncryptionLevel EncryptionLevel() const;
  bool IsIncomingCallLimitReached() const;
  // Refuses the INVITE; a failure to do so is logged.
  void Reject(Session& session, int code, bool mediaWarning = false);
  // A burst of refusals: the memory the SIP layer held for them is given
  // back once it has let them go.
  void CountRefusal();

  IUserAccount& account_;
  boost::shared_ptr<IAlertHandler> alertHandler_;
  ITimerSource& timers_;
  std::shared_ptr<void> keepAlive_;
  ICallMediaSource* media_;
  ISoundSettings* soundSettings_;
  ISessionFactory* sessionFactory_;
  // What the proxies of the calls need of their legs to record a call.
  boost::shared_ptr<IRecordingLegServices> recordingLegs_;
  // Ids compare as wide strings ("10" before "9").
  std::map<std::wstring, Entry> channels_;
  ChannelSignal added_;
  ChannelSignal removed_;
  ChannelSignal stateChanged_;
  ResultSignal holdCompleted_;
  ResultSignal unholdCompleted_;
  NotStartedSignal notStarted_;
  ScreenSharingSignal screenSharing_;
  Signal<void(const resip::SipMessage&, boost::shared_ptr<Session>)>::Connection incomingConnection_;
  Signal<void()>::Connection devicesConnection_;
  Signal<void(bool)>::Connection micMuteConnection_;
  // The user's microphone mute as last reported.
  bool micMuted_ = false;
  std::unique_ptr<LocalCallManagerFsm> fsm_;
  std::deque<boost::intrusive_ptr<const boost::statechart::event_base>> queued_;
  bool processing_ = false;
  // The running hold or resume request, and the one the machine finished.
  std::unique_ptr<BatchRequest> request_;
  std::vector<std::pair<BatchRequest, bool>> finished_;
  std::vector<std::unique_ptr<IOneShotTimer>> answers_;
  std::unique_ptr<ICallRecordingManager> recording_;
  // Call-IDs of recording calls, remembered once asked about: a dialog
  // report of a recording call that comes after the recording manager let
  // the call go still names a call of this device. Forgotten at the next
  // AddChannel that finds no call holding them, and at DoStop.
  mutable std::set<std::wstring> knownCallIds_;
  std::function<void()> returnFreeMemory_;
  int refusalsSinceReturn_ = 0;
  std::unique_ptr<IOneShotTimer> returnTimer_;
  // Made last and let go first: it holds on to the manager.
  boost::shared_ptr<adhocconf::AdHocConfChannel> adHocConfChannel_;
};

}  // namespace mdl
