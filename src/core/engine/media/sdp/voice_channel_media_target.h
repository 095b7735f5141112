/*
 * Lets code that knows only ISdpMediaTarget query, configure, start and stop a real voice channel.
 * Changes go to the channel, while questions about codecs and possible media go to the engine.
 */
#pragma once

#include "engine/media/sdp/isdp_media_target.h"

namespace mdl {

// Forward declarations are enough because the class holds only references, which keeps the voice
// headers out of this one.
class VoiceChannel;
class VoiceEngine;

// A leg's voice channel and the voice engine behind it, as the SDP
// execution drives them.
class VoiceChannelMediaTarget : public ISdpMediaTarget {
 public:
  VoiceChannelMediaTarget(VoiceEngine& engine, VoiceChannel& channel);

  bool IsMediaPossible(const resip::SdpContents& remote, PreferedRTPEncryptionLevel level) const override;
  void StopPlayout() override;
  void StopListen() override;
  void StopSend() override;
  bool SetupCodecs(const SdpMedium& local, const SdpMedium& remote, Codec& localCodec, Codec& sendCodec,
                   int& remotePort) override;
  bool EnableSrtp(const SdpMedium& local, const SdpMedium& remote) override;
  void DisableSrtp() override;
  bool HasBuiltInCodec(const Codec& codec) const override;
  void SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int sampleRate) override;
  void StartListen() override;
  void StartPlayout() override;
  void SetSendCodec(const Codec& codec) override;
  void SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder) override;
  void SetSendDestination(int port, const std::string& address) override;
  void StartSend() override;

 private:
  // Neither object is owned, so both have to outlive this one.
  VoiceEngine& engine_;
  VoiceChannel& channel_;
};

}  // namespace mdl
