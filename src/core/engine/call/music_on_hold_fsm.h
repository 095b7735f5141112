#pragma once

#include <memory>
#include <string>

#include "engine/call/imusic_on_hold_leg.h"

namespace resip {
class NameAddr;
class SdpContents;
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

class ISessionFactory;
class ITimerSource;
class Session;

namespace moh {

// The second SIP leg of a call held with music: an offerless INVITE to the
// music-on-hold server, whose offer the call passes on to the held party and
// whose answer it hands back, so the audio flows between the two directly
// and this device carries only the signalling. Deleting the leg ends its
// dialog. GUI thread only.
class MusicOnHoldFsm : public IMusicOnHoldLeg {
 public:
  // How long the server may leave the INVITE unanswered (64 × T1, the time
  // a transaction of ours waits, T1 being 500 ms): a server that rings or
  // tries for longer is given up, its INVITE cancelled, and the leg ends,
  // so the call is held without music instead of waiting for good.
  static constexpr unsigned kAnswerGuardMs = 64 * 500;

  // Sends the INVITE (no offer) to `target` at once. `timers` runs the
  // answer's guard and reports the leg's end on a later tick, so a listener
  // may delete the leg.
  MusicOnHoldFsm(const std::shared_ptr<resip::UserProfile>& profile, ISessionFactory& factory,
                 const resip::NameAddr& target, ITimerSource& timers);
  ~MusicOnHoldFsm() override;

  MusicOnHoldFsm(const MusicOnHoldFsm&) = delete;
  MusicOnHoldFsm& operator=(const MusicOnHoldFsm&) = delete;

  void ProvideOffer(const resip::SdpContents& offer) override;
  void ProvideAnswer(const resip::SdpContents& answer) override;
  void RequestOffer() override;
  void RejectOffer(int code) override;
  resip::SdpContents GetLocalSdp() const override;
  bool HasCallId(const std::wstring& callId) const override;
  // The leg's state ("Calling", "Proceeding", "Connected", "Terminated").
  std::string GetStateName() const;

  SdpSignal::Connection ConnectOnRemoteOffer(const SdpSignal::Slot& slot) override;
  SdpSignal::Connection ConnectOnRemoteAnswer(const SdpSignal::Slot& slot) override;
  MessageSignal::Connection ConnectOnOfferRequired(const MessageSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override;
  RejectedSignal::Connection ConnectOnOfferRejected(const RejectedSignal::Slot& slot) override;

  class Machine;

 private:
  Session* ConnectedSession() const;

  std::unique_ptr<Machine> machine_;
};

}  // namespace moh
}  // namespace mdl
