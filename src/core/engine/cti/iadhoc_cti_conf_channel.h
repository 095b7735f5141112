#pragma once

#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/callcontrol/icti_call_control_manager.h"

namespace mdl {

class ICTICallChannel;

// One party of the ad-hoc conference the server runs for the user's CTI
// calls. Parties are told apart, and ordered, by their party id.
struct AdHocCTIConfParticipant {
  // The party's name, else its number; the user's own name for the user.
  std::wstring displayName;
  // The party's id; "<user id>@<domain>" for the user.
  std::wstring partyId;
  // The participant's id in the call's report; "-1" for the user.
  std::wstring id;

  bool operator<(const AdHocCTIConfParticipant& other) const { return partyId < other.partyId; }
  bool operator==(const AdHocCTIConfParticipant& other) const { return partyId == other.partyId; }
};
using AdHocCTIConfParticipants = std::set<AdHocCTIConfParticipant>;

namespace adhocconf {

// The account's one ad-hoc conference of CTI calls: its host call (the
// conference call the server reports) and the parties the server lists.
// Every action goes to the host call; the parties change only with the
// server's next report. The operations of the SIP conference that have no
// meaning here do nothing and answer their defaults. GUI thread.
class IAdHocCTIConfChannel : public IAdHocConfChannel {
 public:
  using CTIPtr = boost::shared_ptr<IAdHocCTIConfChannel>;
  using CTIConfSignal = Signal<void(CTIPtr)>;
  // The conference, then the parties added, removed and changed.
  using CTIParticipantsSignal = Signal<void(CTIPtr, const AdHocCTIConfParticipants&,
                                            const AdHocCTIConfParticipants&, const AdHocCTIConfParticipants&)>;

  // The first report of the conference call with parties.
  virtual void CreateConference(boost::shared_ptr<ICTICallChannel> host) = 0;
  virtual void UpdateConference(boost::shared_ptr<ICTICallChannel> host) = 0;
  // The conference is over (also when none ran).
  virtual void TerminateConference() = 0;
  // Asks the server to bring the call into the conference; without a
  // conference the call becomes the host.
  virtual void AddCallToConference(boost::shared_ptr<ICTICallChannel> call) = 0;
  virtual void RemoveParticipant(std::wstring participantId) = 0;
  virtual void LeaveConference() = 0;
  virtual int GetCTIParticipantCount() const = 0;
  virtual const AdHocCTIConfParticipants& GetCTIParticipants() const = 0;
  virtual boost::shared_ptr<ICTICallChannel> GetHostChannel() const = 0;
  virtual bool IsOnOtherDevice() const = 0;
  // The conference runs on one of the user's other devices (its call is
  // monitored); false while it has no call.
  virtual bool IsMonitored() const = 0;
  // The conference call's id; empty without a host.
  virtual std::wstring GetConferenceCallId() const = 0;
  virtual bool IsConferenceCallId(const std::wstring& callId) const = 0;
  virtual CTIConfSignal::Connection ConnectOnCreated(const CTIConfSignal::Slot& slot) = 0;
  virtual CTIParticipantsSignal::Connection ConnectOnCTIParticipantsUpdated(
      const CTIParticipantsSignal::Slot& slot) = 0;
  virtual CTIConfSignal::Connection ConnectOnCTIStateChanged(const CTIConfSignal::Slot& slot) = 0;
  virtual CTIConfSignal::Connection ConnectOnCTITerminated(const CTIConfSignal::Slot& slot) = 0;
};

}  // namespace adhocconf
}  // namespace mdl
