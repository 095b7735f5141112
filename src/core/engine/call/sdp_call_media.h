#pragma once

#include <memory>

#include "engine/call/icall_media.h"

namespace mdl {

class SdpChannel;

// The program's media leg of a call: the SDP channel of the media library,
// which owns the call's voice channel and holds its SIP session. Every
// operation is the SDP channel's own; the voice channel's queries answer
// false or 0 once the media are released. GUI thread.
class SdpCallMedia : public ICallMedia {
 public:
  // Takes a leg already made for the call (incoming: on its session;
  // outgoing: to its target, the INVITE goes out on Invite).
  explicit SdpCallMedia(std::unique_ptr<SdpChannel> channel);
  ~SdpCallMedia() override;

  SdpCallMedia(const SdpCallMedia&) = delete;
  SdpCallMedia& operator=(const SdpCallMedia&) = delete;

  SdpChannel& Channel() const { return *channel_; }

  boost::shared_ptr<Session> GetSession() const override;
  std::wstring GetCallId() const override;
  std::wstring GetCTICallId() const override;
  resip::NameAddr GetRemoteNameAddr() const override;
  bool IsOnHold() const override;

  bool Invite() override;
  void SetRemoteOffer(const resip::SdpContents& offer) override;
  bool IsMediaPossible() const override;
  bool Answer() override;
  void Provisional(int code) override;

  void End() override;
  void Reject(int code) override;
  void ReleaseMedia() override;

  void SetMute(bool mute) override;
  bool IsMuted() const override;

  bool HasVoiceChannel() const override;
  VoiceChannel* GetVoiceChannel() const override;
  bool IsSending() const override;
  int GetSpeechOutputLevel() const override;
  int GetPerceivedQuality() const override;

  EncryptionSignal::Connection ConnectOnEncryptionLevelChanged(const EncryptionSignal::Slot& slot) override;

  bool IsMediaPossible(const resip::SdpContents& sdp) const override;
  bool ExecuteInviteSessionSdps(const resip::InviteSession& session) override;
  bool ExecuteEarlyMediaSdps(const resip::ClientInviteSession& session) override;
  bool ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession& session) override;
  RtpPacketSignal::Connection ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot) override;
  void PlayFileLocally(const std::wstring& fileName) override;
  void StopPlayingFile() override;
  void PlayAlertSound(const std::wstring& fileName) override;
  void UpdateFromMessage(const resip::SipMessage& message) override;
  std::unique_ptr<ICallMedia> MakeReplacement(boost::shared_ptr<Session> session,
                                              const resip::NameAddr& party) override;

  bool OnRemoteOffer(const resip::SdpContents& offer) override;
  void ProvideLocalOffer() override;
  void ProvideAnswer(const resip::SdpContents& answer) override;
  void RequestOffer() override;
  void DoHold() override;
  void DoUnhold() override;
  void DoMohHold(const resip::SdpContents& musicSdp) override;
  void DoUnholdWithSdp(const resip::SdpContents& saved) override;
  bool ExecuteCurrentSdps() override;
  resip::SdpContents GetLocalSdp() const override;
  void StartPlayout() override;
  void StartSend() override;
  void StopSend() override;

  void StopPlayout() override;
  void Refer(const resip::NameAddr& target) override;
  void ReferWithReplaces(const boost::shared_ptr<Session>& other) override;
  bool GetRemotePartyInfo(RemoteId& party, std::map<std::wstring, std::wstring>& parameters) const override;

  void SuspendMedia() override;
  void ResumeMedia() override;

  bool SendDtmf(int tone) override;
  std::unique_ptr<ICallMedia> MakeReferredCall(const resip::NameAddr& target) override;
  bool InviteFromRefer(const resip::SipMessage& refer, resip::ServerSubscriptionHandle subscription) override;
  void ChangeDirection(RtpDirection direction) override;

 private:
  std::unique_ptr<SdpChannel> channel_;
};

}  // namespace mdl
