#pragma once

#include <string>

#include "engine/media/rtp_encryption_level.h"
#include "engine/media/sdp/sdp_media.h"

namespace webrtc {
class AudioDecoder;
class AudioEncoder;
}  // namespace webrtc

namespace mdl {

// What the execution of an SDP pair drives: the leg's voice channel and
// the voice engine's tables behind it. The SDP channel puts its voice
// channel behind this; the operations throw what the voice channel throws.
class ISdpMediaTarget {
 public:
  using Codec = resip::SdpContents::Session::Codec;

  virtual ~ISdpMediaTarget() = default;

  // The remote SDP's first audio stream has a codec in common with the
  // engine and, at Mandatory, a supported crypto suite.
  virtual bool IsMediaPossible(const resip::SdpContents& remote, PreferedRTPEncryptionLevel level) const = 0;

  virtual void StopPlayout() = 0;
  virtual void StopListen() = 0;
  virtual void StopSend() = 0;
  // The first remote codec (remote order) that matches a local voice codec,
  // our side of it and the remote port; false without one.
  virtual bool SetupCodecs(const SdpMedium& local, const SdpMedium& remote, Codec& localCodec, Codec& sendCodec,
                           int& remotePort) = 0;
  // SRTP with the suite the remote medium names and the keys both media
  // give for it; false when the remote medium names no supported suite.
  virtual bool EnableSrtp(const SdpMedium& local, const SdpMedium& remote) = 0;
  virtual void DisableSrtp() = 0;
  // The engine encodes and decodes the codec itself.
  virtual bool HasBuiltInCodec(const Codec& codec) const = 0;
  virtual void SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int sampleRate) = 0;
  virtual void StartListen() = 0;
  virtual void StartPlayout() = 0;
  virtual void SetSendCodec(const Codec& codec) = 0;
  virtual void SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder) = 0;
  virtual void SetSendDestination(int port, const std::string& address) = 0;
  virtual void StartSend() = 0;
};

}  // namespace mdl
