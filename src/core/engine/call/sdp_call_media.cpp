/*
 * Adapts one SDP channel to the call media interface, so that call code can drive a leg without
 * knowing the channel type. Nearly every call goes straight to the channel, and its result comes
 * straight back. What is added here is small: null results become bools, a missing contact or
 * voice channel gets a neutral answer, and new legs are built from the current one. Apart from the
 * owned channel the object holds no state, so call, hold and mute state is read from the channel
 * on each query.
 */
#include "engine/call/sdp_call_media.h"

#include <stdexcept>

#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/media/sdp/sdp_channel.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "sip_manager/session.h"

namespace mdl {

// Ownership moves into the member before the body runs. The check below must therefore test
// channel_, because the parameter, despite its similar name, is already empty by then.
SdpCallMedia::SdpCallMedia(std::unique_ptr<SdpChannel> channel) : channel_(std::move(channel)) {
  // Refusing null here is what lets the methods below dereference channel_ without a test of their
  // own.
  if (!channel_) throw std::invalid_argument("SdpCallMedia: no SDP channel");
}

// Defined in this file because the header only forward-declares SdpChannel, and unique_ptr needs
// the complete type to delete it. Defaulting it in the header would not compile.
SdpCallMedia::~SdpCallMedia() = default;

boost::shared_ptr<Session> SdpCallMedia::GetSession() const { return channel_->GetSession(); }
std::wstring SdpCallMedia::GetCallId() const { return channel_->GetCallId(); }
std::wstring SdpCallMedia::GetCTICallId() const { return channel_->GetCTICallId(); }

// Without a contact the result is a default-constructed address, so callers must be ready for one
// that names nobody.
resip::NameAddr SdpCallMedia::GetRemoteNameAddr() const {
  const auto contact = channel_->GetContact();
  return contact ? contact->GetRemoteId().GetNameAddr() : resip::NameAddr();
}

bool SdpCallMedia::IsOnHold() const { return channel_->IsOnHold(); }

// Only success is reported: the channel's result is tested for null and then dropped.
bool SdpCallMedia::Invite() { return channel_->Invite() != nullptr; }
void SdpCallMedia::SetRemoteOffer(const resip::SdpContents& offer) { channel_->SetRemoteOffer(offer); }
bool SdpCallMedia::IsMediaPossible() const { return channel_->IsMediaPossible(); }
bool SdpCallMedia::Answer() { return channel_->Answer(); }
void SdpCallMedia::Provisional(int code) { channel_->Provisional(code); }

void SdpCallMedia::End() { channel_->End(); }
void SdpCallMedia::Reject(int code) { channel_->Reject(code); }
void SdpCallMedia::ReleaseMedia() { channel_->ReleaseMedia(); }

void SdpCallMedia::SetMute(bool mute) { channel_->SetMute(mute); }
bool SdpCallMedia::IsMuted() const { return channel_->IsMuted(); }

bool SdpCallMedia::HasVoiceChannel() const { return channel_->GetVoiceChannel() != nullptr; }
// The pointer is borrowed and may be null. Test it on each use, as the three queries below do.
VoiceChannel* SdpCallMedia::GetVoiceChannel() const { return channel_->GetVoiceChannel(); }

bool SdpCallMedia::IsSending() const {
  const VoiceChannel* voice = channel_->GetVoiceChannel();
  return voice && voice->IsSending();
}

// A 0 is ambiguous: it can be a measured level of 0 or the lack of a voice channel.
// HasVoiceChannel tells the two apart.
int SdpCallMedia::GetSpeechOutputLevel() const {
  VoiceChannel* voice = channel_->GetVoiceChannel();
  return voice ? static_cast<int>(voice->GetSpeechOutputLevel()) : 0;
}

int SdpCallMedia::GetPerceivedQuality() const {
  VoiceChannel* voice = channel_->GetVoiceChannel();
  return voice ? voice->GetPerceivedQuality() : 0;
}

// The slot is connected on the channel itself, so no signal is relayed through this object.
ICallMedia::EncryptionSignal::Connection SdpCallMedia::ConnectOnEncryptionLevelChanged(
    const EncryptionSignal::Slot& slot) {
  return channel_->ConnectOnEncryptionLevelChanged(slot);
}

bool SdpCallMedia::IsMediaPossible(const resip::SdpContents& sdp) const { return channel_->IsMediaPossible(sdp); }

bool SdpCallMedia::ExecuteInviteSessionSdps(const resip::InviteSession& session) {
  return channel_->ExecuteInviteSessionSdps(session);
}

bool SdpCallMedia::ExecuteEarlyMediaSdps(const resip::ClientInviteSession& session) {
  return channel_->ExecuteEarlyMediaSdps(session);
}

bool SdpCallMedia::ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession& session) {
  return channel_->ExecuteEarlyMediaUpdateSdps(session);
}

ICallMedia::RtpPacketSignal::Connection SdpCallMedia::ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot) {
  return channel_->ConnectOnRTPPacket(slot);
}

void SdpCallMedia::PlayFileLocally(const std::wstring& fileName) { channel_->PlayFileLocally(fileName); }
void SdpCallMedia::StopPlayingFile() { channel_->StopPlayingFile(); }
void SdpCallMedia::PlayAlertSound(const std::wstring& fileName) { channel_->PlayAlertSound(fileName); }
void SdpCallMedia::UpdateFromMessage(const resip::SipMessage& message) { channel_->UpdateFromMessage(message); }

// The new leg gets its own channel, constructed from this one together with the given session and
// party. This object keeps its channel, so both legs exist afterwards and the caller owns the
// returned one.
std::unique_ptr<ICallMedia> SdpCallMedia::MakeReplacement(boost::shared_ptr<Session> session,
                                                          const resip::NameAddr& party) {
  return std::make_unique<SdpCallMedia>(
      std::make_unique<SdpChannel>(*channel_, std::move(session), RemoteId(party, false), SendRecv));
}

// --- hold and in-call offer/answer ---

bool SdpCallMedia::OnRemoteOffer(const resip::SdpContents& offer) { return channel_->OnRemoteOffer(offer); }
void SdpCallMedia::ProvideLocalOffer() { channel_->ProvideLocalOffer(); }
void SdpCallMedia::ProvideAnswer(const resip::SdpContents& answer) { channel_->ProvideAnswer(answer); }
void SdpCallMedia::RequestOffer() { channel_->RequestOffer(); }
void SdpCallMedia::DoHold() { channel_->DoHold(); }
void SdpCallMedia::DoUnhold() { channel_->DoUnhold(); }
void SdpCallMedia::DoMohHold(const resip::SdpContents& musicSdp) { channel_->DoMohHold(musicSdp); }
void SdpCallMedia::DoUnholdWithSdp(const resip::SdpContents& saved) { channel_->DoUnholdWithSdp(saved); }
bool SdpCallMedia::ExecuteCurrentSdps() { return channel_->ExecuteCurrentSdps(); }

// Returned by value, so a copy the caller keeps does not follow later negotiation.
resip::SdpContents SdpCallMedia::GetLocalSdp() const { return channel_->GetLocalSdp(); }

void SdpCallMedia::StartPlayout() { channel_->StartPlayout(); }
void SdpCallMedia::StartSend() { channel_->StartSend(); }
void SdpCallMedia::StopSend() { channel_->StopSend(); }

void SdpCallMedia::StopPlayout() { channel_->StopPlayout(); }
void SdpCallMedia::Refer(const resip::NameAddr& target) { channel_->Refer(target); }
void SdpCallMedia::ReferWithReplaces(const boost::shared_ptr<Session>& other) { channel_->ReferWithReplaces(other); }
// The answer is the channel's replaced-party information, despite the different name here. Both
// reference arguments are outputs handed on to the channel.
bool SdpCallMedia::GetRemotePartyInfo(RemoteId& party, std::map<std::wstring, std::wstring>& parameters) const {
  return channel_->GetReplacedPartyInfo(party, parameters);
}

void SdpCallMedia::SuspendMedia() { channel_->SuspendMedia(); }
void SdpCallMedia::ResumeMedia() { channel_->ResumeMedia(); }

// --- in-call requests and REFER ---

bool SdpCallMedia::SendDtmf(int tone) { return channel_->SendDtmf(tone); }

// Unlike MakeReplacement, this passes a target and no session. Nothing is sent by this method's
// own code: inviting is a separate call on a leg.
std::unique_ptr<ICallMedia> SdpCallMedia::MakeReferredCall(const resip::NameAddr& target) {
  return std::make_unique<SdpCallMedia>(std::make_unique<SdpChannel>(*channel_, target, SendRecv));
}

// As with Invite, a null result from the channel becomes false.
bool SdpCallMedia::InviteFromRefer(const resip::SipMessage& refer, resip::ServerSubscriptionHandle subscription) {
  return channel_->InviteFromRefer(refer, subscription) != nullptr;
}

// Legs from MakeReplacement and MakeReferredCall are constructed with SendRecv; a later change of
// direction can go through here.
void SdpCallMedia::ChangeDirection(RtpDirection direction) { channel_->ChangeDirection(direction); }

}  // namespace mdl
