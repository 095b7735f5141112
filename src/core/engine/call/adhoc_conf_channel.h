#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/call/iadhoc_conf_channel.h"
#include "engine/istoppable.h"
#include "sip_manager/call_types.h"

namespace resip {
class NameAddr;
class Uri;
}  // namespace resip

namespace mdl {

class AdHocConfEvent;
class ILocalCallManager;
class IUserAccount;

namespace adhocconf {

class AdHocConfChannelFsm;
struct ConferenceInfo;

// The account's one conference built out of the user's calls: the user's
// own call to the server's conference service, the calls moved into it, the
// users the server reports and the conference's recording. Idle until the
// first participant is added, and used again after a conference ended. Its
// machine (AdHocConfChannelFsm) owns the conference call. GUI thread.
//
// Stopped with its manager: a conference call the manager holds is the
// manager's to stop, so the conference reports at once; a picked-up
// conference's call, which only the conference holds, is hung up and the
// report waits for the conference to end. A forced stop hangs that call up
// and reports nothing.
class AdHocConfChannel : public IAdHocConfChannel,
                         public IStoppable,
                         public boost::enable_shared_from_this<AdHocConfChannel> {
 public:
  // What the conference is made with; the two functions default to the
  // manager's calls and the account's user agent.
  struct Parts {
    IUserAccount& account;
    ILocalCallManager& manager;
    std::function<ILocalCallChannel::Ptr(const resip::NameAddr&, const std::optional<ReplaceDialogInfo>&)> makeCall;
    std::function<std::shared_ptr<void>(const resip::Uri&, AdHocConfChannel&)> watch = {};
  };

  static boost::shared_ptr<AdHocConfChannel> Create(const Parts& parts);
  ~AdHocConfChannel() override;

  // --- IAdHocConfChannel ---
  ILocalCallChannel::State GetState() const override;
  std::wstring GetStateText() const override;
  std::wstring GetIdentity() const override;
  ConfSignal::Connection ConnectOnConfCallCreated(const ConfSignal::Slot& slot) override;
  ConfSignal::Connection ConnectOnConfCallTerminated(const ConfSignal::Slot& slot) override;
  std::size_t GetParticipantCount() const override;
  AdHocConfParticipants GetParticipants() const override;
  bool HasCallChannel() const override;
  bool IsTalking() const override;
  bool CanHold() const override;
  void Hold() override;
  bool CanResume() const override;
  void Resume() override;
  // With `keepOthersConnected` the conference call is parked: the meeting
  // goes on at the server's park (meeting) service while the user leaves.
  void Disconnect(bool keepOthersConnected) override;
  ParticipantsSignal::Connection ConnectOnParticipantsUpdated(const ParticipantsSignal::Slot& slot) override;
  ConfSignal::Connection ConnectOnStateChanged(const ConfSignal::Slot& slot) override;
  ConfSignal::Connection ConnectOnRecordRequest(const ConfSignal::Slot& slot) override;
  void AddParticipant(const ILocalCallChannel::Ptr& call) override;
  bool CanAddParticipant(const ILocalCallChannel::Ptr& call) const override;
  bool IsAvailable() const override;
  void StartRecord(bool start) override;
  int GetRecordState() const override;
  std::wstring GetCallIdText() const override;
  bool MatchesCallId(const std::wstring& callId) const override;

  // --- IStoppable ---
  void Stop() override;
  void ForceStop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // Takes over a conference that runs on another of the user's devices:
  // the conference call replaces that device's dialog with the focus.
  void PickupRemoteConference(const resip::NameAddr& conference, const std::optional<ReplaceDialogInfo>& replaces);
  // The conference call; empty outside a conference.
  ILocalCallChannel::Ptr GetCall() const;

  // The manager goes: the conference forgets its call and its account and
  // takes nothing from now on (a window may still hold it).
  void Detach();

  // The subscription's reports (through the watcher).
  void OnConfUpdated(const AdHocConfEvent& document);
  void OnConfInfoLost(long code, const std::wstring& reason);

 private:
  explicit AdHocConfChannel(const Parts& parts);
  const ConferenceInfo& Info() const;

  IUserAccount& userAccount_;
  ILocalCallManager& localCallManager_;
  Parts parts_;
  std::unique_ptr<AdHocConfChannelFsm> fsm_;
  bool detached_ = false;
  StoppedSignal stopped_;
  // A Stop waits for the conference's own call to end.
  bool stopPending_ = false;
  ConfSignal::Connection stopWatch_;
};

// The default watcher: a "conference" subscription through the account's
// user agent.
std::shared_ptr<void> WatchConference(IUserAccount& account, const resip::Uri& focus, AdHocConfChannel& channel);

}  // namespace adhocconf
}  // namespace mdl
