#pragma once
// The ad-hoc conference's machine. Private to the call component.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/call/iadhoc_conf_channel.h"
#include "resip/name_addr.h"
#include "sip_manager/call_types.h"

namespace mdl {

class AdHocConfEvent;
class ILocalCallManager;
class IUserAccount;

namespace adhocconf {

class AdHocConfChannel;
struct AdHocConfChannelDisconnected;

// Makes the conference's own call to `target` (replacing `replaces` when
// set), neither started nor registered; null when no call can be made.
using ConferenceCallMaker = std::function<ILocalCallChannel::Ptr(const resip::NameAddr& target,
                                                                  const std::optional<ReplaceDialogInfo>& replaces)>;
// Subscribes the channel to the conference at `focus`: every document goes
// to its OnConfUpdated, the subscription's end to its OnConfInfoLost. The
// handle keeps the subscription; dropping it ends it. Null: none was made.
using ConferenceWatcher = std::function<std::shared_ptr<void>(const resip::Uri& focus, AdHocConfChannel& channel)>;

// What the conference was last told by the server.
struct ConferenceInfo {
  std::wstring entity;
  int userCount = 0;
  int maxUserCount = 0;
  AdHocConfParticipants participants;
};

struct EvAdHocConfChannelAddParticipant : boost::statechart::event<EvAdHocConfChannelAddParticipant> {
  explicit EvAdHocConfChannelAddParticipant(ILocalCallChannel::Ptr c) : call(std::move(c)) {}
  ILocalCallChannel::Ptr call;
};
struct EvAdHocConfChannelDisconnect : boost::statechart::event<EvAdHocConfChannelDisconnect> {
  explicit EvAdHocConfChannelDisconnect(bool p) : park(p) {}
  bool park;
};
struct EvPickupRemoteConference : boost::statechart::event<EvPickupRemoteConference> {
  EvPickupRemoteConference(const resip::NameAddr& c, std::optional<ReplaceDialogInfo> r)
      : conference(c), replaces(std::move(r)) {}
  resip::NameAddr conference;
  std::optional<ReplaceDialogInfo> replaces;
};
struct EvStartRecord : boost::statechart::event<EvStartRecord> {
  explicit EvStartRecord(bool s) : start(s) {}
  bool start;
};
struct EvAdHocConfChannelConnectSuccess : boost::statechart::event<EvAdHocConfChannelConnectSuccess> {};
struct EvAdHocConfChannelConnectFailure : boost::statechart::event<EvAdHocConfChannelConnectFailure> {};
struct EvAdHocConfChannelDisconnected : boost::statechart::event<EvAdHocConfChannelDisconnected> {};
struct EvADHocConfChannelEvent : boost::statechart::event<EvADHocConfChannelEvent> {};
// The subscription ended (refused, lost, or no document in time).
struct EvConfInfoLost : boost::statechart::event<EvConfInfoLost> {};
struct EvInfoRequestDone : boost::statechart::event<EvInfoRequestDone> {
  explicit EvInfoRequestDone(bool r) : recording(r) {}
  bool recording;
};

// Disconnected → Connecting → RetrievingConfInfo → Connected → Disconnected.
// No exception translator: a reaction that throws ends the machine, which
// the channel then restarts.
class AdHocConfChannelFsm
    : public boost::statechart::state_machine<AdHocConfChannelFsm, AdHocConfChannelDisconnected,
                                              std::allocator<void>, boost::statechart::null_exception_translator> {
 public:
  using Participants = AdHocConfParticipants;

  AdHocConfChannelFsm(boost::weak_ptr<AdHocConfChannel> owner, ILocalCallManager& manager, IUserAccount& account,
                      ConferenceCallMaker makeCall, ConferenceWatcher watch);
  ~AdHocConfChannelFsm() override;

  AdHocConfChannelFsm(const AdHocConfChannelFsm&) = delete;
  AdHocConfChannelFsm& operator=(const AdHocConfChannelFsm&) = delete;

  // Processes the event; one handed over while the machine is at work (by
  // a listener it told) waits until the running one is done.
  void Handle(const boost::statechart::event_base& event);
  void Start();
  // Ends the machine for good: no call, no subscription, no reactions.
  void Shutdown();
  bool IsDisconnected() const { return StateIndex() == 0; }

  // The conference's inputs.
  void OnChannelStateChanged(const ILocalCallChannel::Ptr& changed);
  void OnCallStopped();
  // False when the document cannot be read (it is then ignored).
  bool OnConfUpdated(const AdHocConfEvent& document);
  void OnInfoRequestDone(bool success, bool start);
  void OnTransferCompleted(long code, const std::wstring& text);

  // The state's work, for the states.
  // Places the conference call to `target`; false when none could be made.
  bool StartConference(const resip::NameAddr& target, const std::optional<ReplaceDialogInfo>& replaces,
                       bool registerCall);
  void Subscribe();
  // Connected's answer to the subscription's end: the list goes, and a new
  // subscription is made when the lost one had told something.
  void OnConferenceInfoLost();
  void DoAddParticipants();
  void RequestRecording(bool start);
  void OnRecordingAnswer(bool recording);
  void ResetConference();
  void RaiseChanged();
  void RaiseDisconnected();
  void RaiseConnecting();

  boost::weak_ptr<AdHocConfChannel> owner;
  ILocalCallManager& localCallManager;
  IUserAccount& userAccount;
  ConferenceCallMaker makeCall;
  ConferenceWatcher watch;
  std::set<ILocalCallChannel::Ptr> pendingParticipants;
  ILocalCallChannel::Ptr call;
  ILocalCallChannel::ChannelSignal::Connection callStateConnection;
  IStoppable::StoppedSignal::Connection callStoppedConnection;
  std::shared_ptr<void> subscription;
  // The running subscription has delivered a document.
  bool subscriptionTold = false;
  ConferenceInfo confInfo;
  int recordState = 0;
  bool recordRequestPending = false;
  ILocalCallChannel::RecordingSignal::Connection recordRequestConnection;
  ILocalCallChannel::TransferCompletedSignal::Connection transferConnection;

  IAdHocConfChannel::ParticipantsSignal participantsChanged;
  IAdHocConfChannel::ConfSignal changed;
  IAdHocConfChannel::ConfSignal connecting;
  IAdHocConfChannel::ConfSignal disconnected;
  IAdHocConfChannel::ConfSignal recordStateConfirmed;

 private:
  IAdHocConfChannel::Ptr Owner() const;
  void Run(const boost::statechart::event_base& event);
  // 0 Disconnected, 1 Connecting, 2 RetrievingConfInfo, 3 Connected.
  int StateIndex() const;
  void Raise(IAdHocConfChannel::ConfSignal& signal);

  bool processing_ = false;
  bool shutDown_ = false;
  std::deque<boost::intrusive_ptr<const boost::statechart::event_base>> queued_;
};

}  // namespace adhocconf
}  // namespace mdl
