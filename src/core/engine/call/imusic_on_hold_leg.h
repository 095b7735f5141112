#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace resip {
class SdpContents;
class SipMessage;
}  // namespace resip

namespace mdl::moh {

// What a held call uses of its second leg to the music-on-hold server
// (MusicOnHoldFsm): the offer/answer operations towards the server and its
// reports. Deleting the leg ends its dialog. GUI thread.
class IMusicOnHoldLeg {
 public:
  using SdpSignal = Signal<void(const resip::SipMessage&, const resip::SdpContents&)>;
  using MessageSignal = Signal<void(const resip::SipMessage&)>;
  using TerminatedSignal = Signal<void()>;
  // The message that refused our offer, null when there was none.
  using RejectedSignal = Signal<void(const resip::SipMessage*)>;

  virtual ~IMusicOnHoldLeg() = default;

  // Each acts only once the server has answered the INVITE; before, or after
  // the leg ended, it is dropped.
  virtual void ProvideOffer(const resip::SdpContents& offer) = 0;
  virtual void ProvideAnswer(const resip::SdpContents& answer) = 0;
  virtual void RequestOffer() = 0;
  virtual void RejectOffer(int code) = 0;
  // The leg's current local SDP (empty once the leg has ended).
  virtual resip::SdpContents GetLocalSdp() const = 0;
  // Whether `callId` is the leg's Call-ID or the server's call identifier.
  virtual bool HasCallId(const std::wstring& callId) const = 0;

  virtual SdpSignal::Connection ConnectOnRemoteOffer(const SdpSignal::Slot& slot) = 0;
  virtual SdpSignal::Connection ConnectOnRemoteAnswer(const SdpSignal::Slot& slot) = 0;
  virtual MessageSignal::Connection ConnectOnOfferRequired(const MessageSignal::Slot& slot) = 0;
  // On a tick after the leg ended (refused, or hung up by the server).
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
  virtual RejectedSignal::Connection ConnectOnOfferRejected(const RejectedSignal::Slot& slot) = 0;
};

}  // namespace mdl::moh
