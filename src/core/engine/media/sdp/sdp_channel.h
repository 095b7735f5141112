#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/media/rtp_direction.h"
#include "engine/media/rtp_encryption_level.h"
#include "engine/media/sdp/replaced_dialog.h"
#include "resip/dum/handles.h"
#include "resip/name_addr.h"
#include "sip_manager/call_types.h"

namespace resip {
class ClientInviteSession;
class InviteSession;
class SdpContents;
class SipMessage;
}  // namespace resip

namespace mdl {

class Contact;
class IUserAccount;
class RemoteId;
class SdpExecution;
class Session;
class VoiceChannel;
class VoiceEngine;

// The SDP offer/answer of one call leg and the media it negotiates: owns
// the leg's voice channel, shares the voice engine, holds the leg's SIP
// session and keeps the documents the offer/answer needs between two SIP
// events (the pending remote offer, the pair executed last, the send-receive
// copy of our first offer that early media plays against). GUI thread.
//
// SDES keys travel in the SDP, so they are offered only when the call's
// signalling runs over TLS: over plain TCP a leg that prefers SRTP offers
// RTP/AVP without keys, and one that requires SRTP refuses the call. A peer
// that offers RTP/SAVP (SRTP or nothing) gets SRTP from a leg that prefers
// it, over TCP too, and is refused by one that has it off.
class SdpChannel {
 public:
  using EncryptionSignal = Signal<void(const RTPEncryptionLevel&)>;
  using RtpPacketSignal = Signal<void()>;

  // An incoming call, on `session`.
  SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& remote,
             boost::shared_ptr<Session> session, const RtpDirection& direction,
             const PreferedRTPEncryptionLevel& level);
  // An outgoing call to `target`, replacing `replaced` when given (copied).
  // `party` is whom the call is with where `target` is only where its INVITE
  // goes (a pick-up calls the far end's contact); else `target` is.
  SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& target,
             const ReplacedDialog* replaced, const RtpDirection& direction, const AnswerMode& mode,
             const PreferedRTPEncryptionLevel& level, const RemoteId* party = nullptr);
  // A recording leg to `target`.
  SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& target,
             const RtpDirection& direction, const PreferedRTPEncryptionLevel& level);
  // The call a REFER received on `other`'s leg asks for.
  SdpChannel(SdpChannel& other, const resip::NameAddr& target, const RtpDirection& direction);
  // The leg of `session`, which replaces `other`'s call; `party` is its peer.
  SdpChannel(SdpChannel& other, boost::shared_ptr<Session> session, const RemoteId& party,
             const RtpDirection& direction);
  virtual ~SdpChannel();

  SdpChannel(const SdpChannel&) = delete;
  SdpChannel& operator=(const SdpChannel&) = delete;

  // --- outgoing set-up ---
  // Sends the INVITE with our first offer; null, with nothing sent, when
  // the leg requires SRTP and the signalling to the target is not TLS.
  boost::shared_ptr<Session> Invite();
  boost::shared_ptr<Session> InviteFromRefer(const resip::SipMessage& refer, resip::ServerSubscriptionHandle sub);
  // Our offer; keeps a send-receive copy of the very same document (same
  // origin, same keys) for early media, so the peer's early answer pairs
  // with what it really got.
  resip::SdpContents CreateInitialLocalSdp(PreferedRTPEncryptionLevel level, RtpDirection direction);
  // That copy; null before the first offer.
  const resip::SdpContents* GetInitialLocalSdp() const { return initialLocalSdp_.get(); }

  // --- incoming set-up ---
  void SetRemoteOffer(const resip::SdpContents& offer);
  // Whether the pending remote offer (or `sdp`) can be served.
  bool IsMediaPossible() const;
  bool IsMediaPossible(const resip::SdpContents& sdp) const;
  // Accepts the incoming session: true when it answered the pending offer,
  // false when it sent an offer in the 200 (or has no media any more).
  bool Answer();
  // Why the call cannot be taken on this leg's security terms, "" when it can.
  std::string RefusalReason() const;

  // --- offer/answer in the call ---
  bool OnRemoteOffer(const resip::SdpContents& offer);
  void ProvideLocalOffer();
  void ProvideAnswer(const resip::SdpContents& answer);
  void RequestOffer();
  // With a Warning that says why when the leg's security terms refuse the call.
  void Reject(int code);

  // --- hold and direction ---
  void DoHold();
  void DoUnhold();
  void DoMohHold(resip::SdpContents musicSdp);
  void DoUnholdWithSdp(const resip::SdpContents& saved);
  void ChangeDirection(RtpDirection direction);
  bool IsOnHold() const;
  // Stops the voice channel's playout and sending, remembering which ran,
  // and restarts only those (around a change of sound devices); nothing
  // without a voice channel.
  void SuspendMedia();
  void ResumeMedia();

  // --- execution ---
  bool ExecuteSdps(const resip::SdpContents& local, const resip::SdpContents* remote);
  bool ExecuteInviteSessionSdps(const resip::InviteSession& session);
  bool ExecuteCurrentSdps();
  bool ExecuteEarlyMediaSdps(const resip::ClientInviteSession& session);
  bool ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession& session);
  resip::SdpContents GenerateNewSdpFromLocalSdpWithDirection(resip::SdpContents local, RtpDirection direction,
                                                             const resip::SdpContents* remote) const;

  // --- media; each does nothing once the media are released ---
  void StartPlayout();
  void StopPlayout();
  void StartSend();
  void StopSend();
  void PlayFileLocally(const std::wstring& fileName);
  void StopPlayingFile();
  // A sound file heard once by our side only (VoiceChannel::PlayFileOnce).
  void PlayAlertSound(const std::wstring& fileName);
  void SetMute(bool mute);
  bool IsMuted() const { return muted_; }
  // 0-9 the digits, 10 "*", 11 "#". True only when the digit went out: as
  // an RTP event, an INFO, or a tone in audio we are sending.
  bool SendDtmf(int event);
  RtpPacketSignal::Connection ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot);
  EncryptionSignal::Connection ConnectOnEncryptionLevelChanged(const EncryptionSignal::Slot& slot);
  RTPEncryptionLevel GetEncryptionLevel() const;

  // --- session ---
  void Refer(const resip::NameAddr& target);
  void ReferWithReplaces(const boost::shared_ptr<Session>& other);
  void Provisional(int code);
  void End();
  void ReleaseMedia();

  // --- accessors ---
  std::wstring GetCallId() const;
  std::wstring GetCTICallId() const;
  boost::shared_ptr<Contact> GetContact() const { return contact_; }
  const resip::SdpContents& GetLocalSdp() const;
  boost::shared_ptr<Session> GetSession() const { return session_; }
  // Null once the media are released.
  VoiceChannel* GetVoiceChannel() const { return voiceChannel_.get(); }
  std::wstring GetSubject() const;
  bool GetReplacedPartyInfo(RemoteId& party, std::map<std::wstring, std::wstring>& properties) const;
  bool IsCampOn() const;
  // Reads the peer's headers (X-Brisol-DTMF, X-Brisol-Service) and, from an
  // INVITE, whether its signalling came over TLS.
  void UpdateFromMessage(const resip::SipMessage& message);

  PreferedRTPEncryptionLevel GetPreferedEncryptionLevel() const { return level_; }
  RtpDirection GetDirection() const { return direction_; }
  bool IsMediaStarted() const;
  bool HasTelephoneEvent() const;
  // Whether the call's signalling is encrypted (TLS or sips).
  bool IsSignallingSecure() const { return secureSignalling_; }

 private:
  SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& remote,
             const RemoteId* party, const RtpDirection& direction, const PreferedRTPEncryptionLevel& level);
  boost::shared_ptr<Session> CreateSession();
  // The level our documents are written at: no keys over clear signalling.
  PreferedRTPEncryptionLevel DocumentLevel() const;
  // The level of our answer to `offer`: the document level, except that at
  // "prefer" an offer that requires SRTP (RTP/SAVP) is answered with it.
  PreferedRTPEncryptionLevel AnswerLevel(const resip::SdpContents& offer) const;
  void ProvideHoldOffer(resip::SdpContents document, bool hold);
  resip::InviteSession* CurrentInviteSession() const;

  IUserAccount& account_;
  const PreferedRTPEncryptionLevel level_;
  RtpDirection direction_;
  AnswerMode answerMode_ = AnswerModeNormal;
  boost::shared_ptr<Session> session_;
  std::shared_ptr<VoiceEngine> voiceEngine_;
  std::unique_ptr<VoiceChannel> voiceChannel_;
  boost::shared_ptr<Contact> contact_;
  resip::NameAddr target_;
  std::optional<ReplacedDialog> replaced_;
  std::unique_ptr<resip::SdpContents> pendingOffer_;
  std::unique_ptr<SdpExecution> execution_;
  std::unique_ptr<resip::SdpContents> initialLocalSdp_;
  bool infoDtmf_ = false;
  int infoDtmfMode_ = 0;
  bool serviceHeaderSeen_ = false;
  bool campOn_ = false;
  bool muted_ = false;
  bool secureSignalling_ = false;
};

}  // namespace mdl
