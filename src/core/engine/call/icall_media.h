#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/media/rtp_direction.h"
#include "engine/media/rtp_encryption_level.h"
#include "resip/dum/handles.h"

namespace resip {
class ClientInviteSession;
class InviteSession;
class NameAddr;
class SdpContents;
class SipMessage;
}  // namespace resip

namespace mdl {

class RemoteId;
class Session;
class VoiceChannel;

// What a call channel asks of its media leg: the SDP offer/answer, the voice
// channel and the SIP session under them. The SDP channel of the media
// library is the program's leg; the names are its own. GUI thread.
class ICallMedia {
 public:
  using EncryptionSignal = Signal<void(const RTPEncryptionLevel&)>;
  using RtpPacketSignal = Signal<void()>;

  virtual ~ICallMedia() = default;

  // The call's session; empty before an outgoing call has sent its INVITE.
  virtual boost::shared_ptr<Session> GetSession() const = 0;
  // The session's Call-ID, "" without a session.
  virtual std::wstring GetCallId() const = 0;
  // The server's call identifier header seen on the session, "" when none.
  virtual std::wstring GetCTICallId() const = 0;
  virtual resip::NameAddr GetRemoteNameAddr() const = 0;
  // Whether the far end holds the call (our current local SDP is recvonly or
  // inactive).
  virtual bool IsOnHold() const = 0;

  // Outgoing: sends the INVITE with our first offer; false when nothing
  // could be sent (the leg's security terms refuse the target).
  virtual bool Invite() = 0;
  // Incoming: keeps the INVITE's offer, and says whether it can be served.
  virtual void SetRemoteOffer(const resip::SdpContents& offer) = 0;
  virtual bool IsMediaPossible() const = 0;
  // Accepts the incoming session: true when it answered the INVITE's offer,
  // false when it sent an offer of its own in the 200.
  virtual bool Answer() = 0;
  virtual void Provisional(int code) = 0;

  // Ends the session: CANCEL while it is early, BYE once connected.
  virtual void End() = 0;
  // Refuses the incoming INVITE with `code`.
  virtual void Reject(int code) = 0;
  // Drops the voice channel and the other media; the session stays.
  virtual void ReleaseMedia() = 0;

  virtual void SetMute(bool mute) = 0;
  virtual bool IsMuted() const = 0;

  // The voice channel's side; each false or 0 without a voice channel.
  virtual bool HasVoiceChannel() const = 0;
  // Null without one (released, or a leg that has none).
  virtual VoiceChannel* GetVoiceChannel() const = 0;
  virtual bool IsSending() const = 0;
  // Throws the media library's exception when the level cannot be read.
  virtual int GetSpeechOutputLevel() const = 0;
  virtual int GetPerceivedQuality() const = 0;

  virtual EncryptionSignal::Connection ConnectOnEncryptionLevelChanged(const EncryptionSignal::Slot& slot) = 0;

  // --- set-up: answers, early media, the local ring-back ---
  // Whether `sdp` (an answer to our offer) can be served.
  virtual bool IsMediaPossible(const resip::SdpContents& sdp) const = 0;
  // Plays the session's current local and remote SDP; false when the pair
  // cannot be served.
  virtual bool ExecuteInviteSessionSdps(const resip::InviteSession& session) = 0;
  // Plays the early answer against our first offer.
  virtual bool ExecuteEarlyMediaSdps(const resip::ClientInviteSession& session) = 0;
  // Plays an updated early answer; false when there was nothing to play.
  virtual bool ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession& session) = 0;
  // The first and every later RTP packet received; throws the media
  // library's exception without a voice channel.
  virtual RtpPacketSignal::Connection ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot) = 0;
  // A sound file played at our speaker (the local ring-back), and its end.
  virtual void PlayFileLocally(const std::wstring& fileName) = 0;
  virtual void StopPlayingFile() = 0;
  // A sound file played once at our side only, in place of a file playing
  // there; nothing without a voice channel. Throws the media library's exception
  // for a file it cannot play.
  virtual void PlayAlertSound(const std::wstring& fileName) = 0;
  // Reads the peer's call headers from a provisional response or an offer.
  virtual void UpdateFromMessage(const resip::SipMessage& message) = 0;
  // The leg of `session`, which takes this leg's call over; `party` is its
  // peer. This leg is left as it was.
  virtual std::unique_ptr<ICallMedia> MakeReplacement(boost::shared_ptr<Session> session,
                                                      const resip::NameAddr& party) = 0;

  // --- hold and in-call offer/answer ---
  // The operations that start an offer or answer throw the dialog usage's
  // exception when the session has an exchange of its own open.
  // Answers a re-offer of the far end, or refuses it with 488 when it cannot
  // be served; whether it was answered.
  virtual bool OnRemoteOffer(const resip::SdpContents& offer) = 0;
  // The far end asked for an offer (a re-INVITE without SDP).
  virtual void ProvideLocalOffer() = 0;
  virtual void ProvideAnswer(const resip::SdpContents& answer) = 0;
  // A re-INVITE without SDP: the far end makes the offer.
  virtual void RequestOffer() = 0;
  // Re-offers our current SDP, version + 1, audio "inactive" / "sendrecv".
  virtual void DoHold() = 0;
  virtual void DoUnhold() = 0;
  // Offers the music server's SDP with our own origin line, version + 1.
  virtual void DoMohHold(const resip::SdpContents& musicSdp) = 0;
  // Offers the SDP in force before a music-on-hold hold, "sendrecv".
  virtual void DoUnholdWithSdp(const resip::SdpContents& saved) = 0;
  // Plays the session's current SDP pair again (after a hold or resume).
  virtual bool ExecuteCurrentSdps() = 0;
  // A copy of the session's current local SDP (empty without one).
  virtual resip::SdpContents GetLocalSdp() const = 0;
  virtual void StartPlayout() = 0;
  virtual void StartSend() = 0;
  virtual void StopSend() = 0;

  // --- transfer ---
  virtual void StopPlayout() = 0;
  // Sends REFER to the far end with `target` as Refer-To, asking for the
  // refer subscription.
  virtual void Refer(const resip::NameAddr& target) = 0;
  // REFER naming `other`'s far end with a Replaces of its dialog; throws
  // std::runtime_error when either call is not connected.
  virtual void ReferWithReplaces(const boost::shared_ptr<Session>& other) = 0;
  // Who the call came through (a queue or an attendant) and its parameters;
  // false for other calls.
  virtual bool GetRemotePartyInfo(RemoteId& party, std::map<std::wstring, std::wstring>& parameters) const = 0;

  // --- suspended around a change of sound devices ---
  // Stops the voice channel's playout and sending, remembering which ran;
  // the resume restarts only those, so a held call stays silent. Throws the
  // media library's exception when it fails; nothing without a voice channel.
  virtual void SuspendMedia() = 0;
  virtual void ResumeMedia() = 0;

  // --- in-call requests ---
  // One DTMF tone (0-9, 10 "*", 11 "#") the way the call negotiated it: an
  // RTP event, an INFO or a tone in the audio; false when none went out.
  virtual bool SendDtmf(int tone) = 0;

  // --- a call the far end transfers to another party (REFER) ---
  // A new leg to `target` on this leg's account, voice engine and security
  // terms, sending and receiving; nothing is sent yet.
  virtual std::unique_ptr<ICallMedia> MakeReferredCall(const resip::NameAddr& target) = 0;
  // Sends the INVITE `refer` asks for; its progress goes to the referrer on
  // `subscription`. False when nothing could be sent.
  virtual bool InviteFromRefer(const resip::SipMessage& refer, resip::ServerSubscriptionHandle subscription) = 0;
  // Plays the SDP in force again with our side set to `direction` (no
  // re-offer): Inactive silences a leg kept aside, SendRecv takes it back.
  virtual void ChangeDirection(RtpDirection direction) = 0;
};

}  // namespace mdl
