#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {
namespace adhocconf {

// One device of a participant as the conference document names it; the
// dialog (Call-ID and tags) is the focus's dialog with that device.
struct AdHocConfEndpoint {
  std::wstring entity;
  std::wstring status;
  std::wstring toTag;
  std::wstring fromTag;
  std::wstring callId;
};

// One user of the conference. Participants are told apart by their entity
// (a SIP URI), which orders them.
struct AdHocConfParticipant {
  std::wstring displayText;
  std::wstring entity;
  std::vector<AdHocConfEndpoint> endpoints;

  bool operator<(const AdHocConfParticipant& other) const { return entity < other.entity; }
};

using AdHocConfParticipants = std::set<AdHocConfParticipant>;

// Disconnect(true) could not read the meeting server's address.
class MeetingAddressInvalid : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The account's one ad-hoc conference over the conference server, there
// whether or not a conference runs. GUI thread.
class IAdHocConfChannel {
 public:
  using Ptr = boost::shared_ptr<IAdHocConfChannel>;
  using ConfSignal = Signal<void(Ptr)>;
  // The conference, then the participants added, removed and changed.
  using ParticipantsSignal = Signal<void(Ptr, const AdHocConfParticipants&, const AdHocConfParticipants&,
                                         const AdHocConfParticipants&)>;

  virtual ~IAdHocConfChannel() = default;

  // The state of the conference's call (ILocalCallChannel::State);
  // StateTerminated while there is none.
  virtual ILocalCallChannel::State GetState() const = 0;
  // The conference call's state text; "Disconnected" without a call.
  virtual std::wstring GetStateText() const = 0;
  // For log lines: the conference's address, empty without a conference.
  virtual std::wstring GetIdentity() const = 0;
  virtual ConfSignal::Connection ConnectOnConfCallCreated(const ConfSignal::Slot& slot) = 0;
  virtual ConfSignal::Connection ConnectOnConfCallTerminated(const ConfSignal::Slot& slot) = 0;

  // The users of the conference document last received.
  virtual std::size_t GetParticipantCount() const = 0;
  virtual AdHocConfParticipants GetParticipants() const = 0;
  // Whether the user's own call into the conference exists.
  virtual bool HasCallChannel() const = 0;
  // Whether the user talks in the conference now (its call is connected and
  // held by neither side); false without a call.
  virtual bool IsTalking() const = 0;
  virtual bool CanHold() const = 0;
  virtual void Hold() = 0;
  virtual bool CanResume() const = 0;
  virtual void Resume() = 0;
  // The user leaves. With `keepOthersConnected` the meeting first moves to
  // the meeting server, so the others talk on; that throws
  // MeetingAddressInvalid when the server's address cannot be read, and
  // another std::exception for any other failure.
  virtual void Disconnect(bool keepOthersConnected) = 0;

  virtual ParticipantsSignal::Connection ConnectOnParticipantsUpdated(const ParticipantsSignal::Slot& slot) = 0;
  virtual ConfSignal::Connection ConnectOnStateChanged(const ConfSignal::Slot& slot) = 0;
  // A recording request through the conference call was answered.
  virtual ConfSignal::Connection ConnectOnRecordRequest(const ConfSignal::Slot& slot) = 0;

  // --- building the conference out of the user's calls ---
  // Moves `call` into the conference, starting one when none runs: the
  // call is transferred to the conference once the server has described it.
  virtual void AddParticipant(const ILocalCallChannel::Ptr& call) = 0;
  // Whether `call` (or, when empty, any call) could be added now: the
  // server offers conferences, no call is being set up or ringing, the call
  // can be transferred, the conference has room and is not being recorded.
  virtual bool CanAddParticipant(const ILocalCallChannel::Ptr& call) const = 0;
  // Whether the server offers conferences (its settings name the service).
  virtual bool IsAvailable() const = 0;
  // Asks the server to start (stop) recording the conference; nothing for
  // more than two users or outside a running conference.
  virtual void StartRecord(bool start) = 0;
  // 0 none, 1 not recording, 2 start requested, 3 recording, 4 stop requested.
  virtual int GetRecordState() const = 0;
  // The conference call's SIP Call-ID; empty without a call.
  virtual std::wstring GetCallIdText() const = 0;
  virtual bool MatchesCallId(const std::wstring& callId) const = 0;
};

}  // namespace adhocconf
}  // namespace mdl
