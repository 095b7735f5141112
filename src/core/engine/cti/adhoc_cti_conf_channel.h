/*
 * Declares one conference held on the server side: host_ is the call that carries it and
 * participants_ the list of its parties. Callers create, update and end it through the CTI half of
 * the interface, hear of changes through the CTI signals, and read the parties from participants_.
 * The general conference half is mostly fixed answers, so code that needs the real parties or
 * events must use the CTI members.
 */
#pragma once

#include <boost/enable_shared_from_this.hpp>

#include "engine/cti/iadhoc_cti_conf_channel.h"
#include "engine/istoppable.h"

namespace mdl {

class IUserAccount;

namespace adhocconf {

// The ad-hoc CTI conference (see IAdHocCTIConfChannel). The CTI call
// manager makes it and holds it for its whole life; it is never stopped.
class AdHocCTIConfChannel : public IAdHocCTIConfChannel,
                            public IStoppable,
                            public boost::enable_shared_from_this<AdHocCTIConfChannel> {
 public:
  // The account outlives the channel; it gives the user's own entry.
  explicit AdHocCTIConfChannel(IUserAccount& account);
  ~AdHocCTIConfChannel() override;

  // --- IAdHocConfChannel ---
  ILocalCallChannel::State GetState() const override;
  std::wstring GetStateText() const override;
  std::wstring GetIdentity() const override { return GetConferenceCallId(); }
  // The slot is dropped and an empty connection returned, so it is never called; ConnectOnCreated
  // is the one that keeps its slot. The other general signals below that return {} work the same
  // way.
  ConfSignal::Connection ConnectOnConfCallCreated(const ConfSignal::Slot&) override { return {}; }
  ConfSignal::Connection ConnectOnConfCallTerminated(const ConfSignal::Slot&) override { return {}; }
  // Zero even with parties present: GetCTIParticipantCount counts participants_, so three entries
  // there give 3 and still 0 here.
  std::size_t GetParticipantCount() const override { return 0; }
  AdHocConfParticipants GetParticipants() const override { return {}; }
  bool HasCallChannel() const override { return true; }
  bool IsTalking() const override;
  bool CanHold() const override;
  void Hold() override;
  bool CanResume() const override;
  void Resume() override;
  void Disconnect(bool keepOthersConnected) override;
  ParticipantsSignal::Connection ConnectOnParticipantsUpdated(const ParticipantsSignal::Slot&) override { return {}; }
  ConfSignal::Connection ConnectOnStateChanged(const ConfSignal::Slot&) override { return {}; }
  ConfSignal::Connection ConnectOnRecordRequest(const ConfSignal::Slot&) override { return {}; }
  void AddParticipant(const ILocalCallChannel::Ptr&) override {}
  bool CanAddParticipant(const ILocalCallChannel::Ptr&) const override { return true; }
  bool IsAvailable() const override { return false; }
  void StartRecord(bool) override {}
  int GetRecordState() const override { return 0; }
  std::wstring GetCallIdText() const override { return GetConferenceCallId(); }
  bool MatchesCallId(const std::wstring& callId) const override { return IsConferenceCallId(callId); }

  // --- IAdHocCTIConfChannel ---
  void CreateConference(boost::shared_ptr<ICTICallChannel> host) override;
  void UpdateConference(boost::shared_ptr<ICTICallChannel> host) override;
  void TerminateConference() override;
  void AddCallToConference(boost::shared_ptr<ICTICallChannel> call) override;
  void RemoveParticipant(std::wstring participantId) override;
  void LeaveConference() override;
  int GetCTIParticipantCount() const override { return static_cast<int>(participants_.size()); }
  // Hands out the member itself, not a copy. A caller that keeps the reference sees later changes
  // to the list and must not use it after the channel is gone.
  const AdHocCTIConfParticipants& GetCTIParticipants() const override { return participants_; }
  boost::shared_ptr<ICTICallChannel> GetHostChannel() const override { return host_; }
  bool IsOnOtherDevice() const override;
  bool IsMonitored() const override;
  std::wstring GetConferenceCallId() const override;
  bool IsConferenceCallId(const std::wstring& callId) const override;
  CTIConfSignal::Connection ConnectOnCreated(const CTIConfSignal::Slot& slot) override {
    return created_.Connect(slot);
  }
  CTIParticipantsSignal::Connection ConnectOnCTIParticipantsUpdated(const CTIParticipantsSignal::Slot& slot) override {
    return participantsUpdated_.Connect(slot);
  }
  CTIConfSignal::Connection ConnectOnCTIStateChanged(const CTIConfSignal::Slot& slot) override {
    return stateChanged_.Connect(slot);
  }
  CTIConfSignal::Connection ConnectOnCTITerminated(const CTIConfSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }

  // --- IStoppable: nothing to stop ---
  void Stop() override {}
  // The slot is stored, but Stop has an empty body and so does not fire it.
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

 private:
  // Needs a shared_ptr that already owns the channel, so it cannot be used in the constructor or
  // the destructor.
  CTIPtr Self() { return shared_from_this(); }
  // The host's parties, the first of a party id kept.
  AdHocCTIConfParticipants HostParticipants() const;

  CTIConfSignal created_;
  CTIParticipantsSignal participantsUpdated_;
  CTIConfSignal stateChanged_;
  CTIConfSignal terminated_;
  IUserAccount& account_;
  // Shared ownership: the host call's channel stays alive for as long as it is held here.
  boost::shared_ptr<ICTICallChannel> host_;
  AdHocCTIConfParticipants participants_;
  StoppedSignal stopped_;
};

}  // namespace adhocconf
}  // namespace mdl
