/*
 * Carries out the SDP execution's calls on one voice channel, with the engine answering what is
 * possible and which codecs and crypto suites it knows. Most methods pass straight through; the
 * others convert on the way, between port types, from Codec to webrtc::CodecInst, and from base64
 * key text to raw bytes. Nothing is remembered between calls, so their order is up to the caller.
 */
#include "engine/media/sdp/voice_channel_media_target.h"

#include "sonvex/voe_codec.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

#include "engine/media/voice_channel/sdp_crypto.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "engine/media/voice_engine/voice_engine.h"

namespace mdl {

VoiceChannelMediaTarget::VoiceChannelMediaTarget(VoiceEngine& engine, VoiceChannel& channel)
    : engine_(engine), channel_(channel) {}

bool VoiceChannelMediaTarget::IsMediaPossible(const resip::SdpContents& remote,
                                              PreferedRTPEncryptionLevel level) const {
  return engine_.IsMediaPossible(remote, level);
}

void VoiceChannelMediaTarget::StopPlayout() { channel_.StopPlayout(); }
void VoiceChannelMediaTarget::StopListen() { channel_.StopListen(); }
void VoiceChannelMediaTarget::StopSend() { channel_.StopSend(); }

bool VoiceChannelMediaTarget::SetupCodecs(const SdpMedium& local, const SdpMedium& remote, Codec& localCodec,
                                          Codec& sendCodec, int& remotePort) {
  // The channel reports the port as 16 bits while the interface uses int, hence the local. It is
  // copied out even when no codec is found, so remotePort is overwritten either way.
  unsigned short port = 0;
  const bool found = channel_.SetupCodecs(local, remote, localCodec, sendCodec, port);
  remotePort = port;
  return found;
}

// The suite is chosen from the remote medium alone and then used to look up the key on both sides.
// Without a suite it returns false before the channel is touched.
bool VoiceChannelMediaTarget::EnableSrtp(const SdpMedium& local, const SdpMedium& remote) {
  SRTPCrypto suite;
  if (!engine_.FindCryptoSuite(remote, suite)) return false;
  // The view points into a temporary, so the bytes are copied into a string within the same
  // statement. Decoding turns 40 base64 characters into 30 key bytes.
  const std::string localKey(resip::Data(GetCryptoKey(suite, local)).base64decode().view());
  const std::string remoteKey(resip::Data(GetCryptoKey(suite, remote)).base64decode().view());
  // Which line each way, never the keys: what a failing call's keys are
  // compared by.
  BLOG_INFO(brisol::log_channel::srtp) << L"SRTP " << suite.name.c_str() << L": sending under our crypto tag "
                                       << GetCryptoTag(suite, local).c_str() << L" (" << localKey.size()
                                       << L" key bytes), receiving under their tag "
                                       << GetCryptoTag(suite, remote).c_str() << L" (" << remoteKey.size()
                                       << L" key bytes)";
  return channel_.EnableSrtp(suite, localKey, remoteKey);
}

void VoiceChannelMediaTarget::DisableSrtp() { channel_.DisableSrtp(); }

bool VoiceChannelMediaTarget::HasBuiltInCodec(const Codec& codec) const {
  // Only the lookup's yes or no matters here; the filled-in instance is thrown away.
  webrtc::CodecInst inst{};
  return engine_.GetCodecInst(codec, inst);
}

// The decoder pointer is handed on as it is; this class neither keeps nor deletes it.
void VoiceChannelMediaTarget::SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder,
                                                      int sampleRate) {
  channel_.SetExternalReceiveCodec(payloadType, decoder, sampleRate);
}

void VoiceChannelMediaTarget::StartListen() { channel_.StartListen(); }
void VoiceChannelMediaTarget::StartPlayout() { channel_.StartPlayout(); }

void VoiceChannelMediaTarget::SetSendCodec(const Codec& codec) {
  webrtc::CodecInst inst{};
  // This is the lookup HasBuiltInCodec makes, so a codec it answers false for leaves the channel's
  // send codec as it was.
  if (engine_.GetCodecInst(codec, inst)) channel_.SetSendCodec(inst);
}

void VoiceChannelMediaTarget::SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder) {
  channel_.SetExternalSendCodec(payloadType, encoder);
}

void VoiceChannelMediaTarget::SetSendDestination(int port, const std::string& address) {
  // The cast keeps the low 16 bits, so the port has to lie within 0 to 65535, as one obtained from
  // SetupCodecs does.
  channel_.SetSendDestination(static_cast<unsigned short>(port), address);
}

void VoiceChannelMediaTarget::StartSend() { channel_.StartSend(); }

}  // namespace mdl
