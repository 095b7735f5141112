#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/media/rtp_direction.h"
#include "engine/media/voice_channel/iexternal_encryption_host.h"
#include "engine/media/rtp_encryption_level.h"
#include "resip/sdp_contents.h"

namespace webrtc {
class AudioDecoder;
class AudioEncoder;
class VoEBase;
class VoiceChannelTransport;
struct CodecInst;
}  // namespace webrtc

namespace mdl {

class ExternalSrtp;
class ITimerSource;
class VoiceEngine;
class STUNPacketSender;
struct SRTPCrypto;

// The media side of one call: a network channel of the media library that
// sends and receives the call's RTP through our own transport, and a local
// channel that only plays files to the loudspeaker. Around them the receive
// port, send destination, SRTP object, STUN keep-alive and call id. GUI thread
// only. Media-library failures throw RidiZoziveviz with the operation's text
// and the library's last error code.
class VoiceChannel : public IExternalEncryptionHost, private boost::noncopyable {
 public:
  typedef resip::SdpContents::Session::Codec Codec;
  typedef resip::SdpContents::Session::Medium Medium;
  typedef Signal<void()>::Connection Connection;

  struct FilePlayback {
    std::wstring fileName;
    bool loop = true;
    int fileFormat = 1;  // WAV
    float volumeScaling = 1.0f;
  };

  // Creates both channels, the transport and binds a receive port. Throws
  // (boost::system::system_error for a text that is no IP address,
  // RidiZoziveviz for the media library) and then leaves no channel behind.
  // `timers` drives the STUN keep-alive and must outlive the channel.
  // Made by VoiceEngine::CreateChannel in the program.
  VoiceChannel(std::shared_ptr<VoiceEngine> engine, const std::string& localIp, ITimerSource& timers);
  // The same on the program's timers.
  VoiceChannel(std::shared_ptr<VoiceEngine> engine, const std::string& localIp);
  ~VoiceChannel() override;

  void SetCallId(const std::wstring& callId);
  std::wstring GetCallId() const { return callId_; }
  int GetSessionId() const { return sessionId_; }
  int GetReceivePort() const { return receivePort_; }
  int GetRemoteChannel() const { return remoteChannel_; }
  int GetLocalChannel() const { return localChannel_; }

  // Each start does nothing when already running; each stop does nothing
  // when stopped and leaves the stream marked stopped even when the library
  // fails. While SRTP is required and not protecting the channel (see
  // RequireSrtp), the three starts throw instead of running media in clear;
  // StartSend does nothing while the send destination is unusable.
  void StartListen();
  void StopListen();
  void StartPlayout();
  void StopPlayout();
  void StartSend();
  void StopSend();
  bool IsSending() const { return sending_; }
  bool IsListening() const { return listening_; }
  bool IsPlaying() const { return playing_; }

  // Stops playout and sending and remembers them; receiving goes on. A
  // second Hold keeps what the first remembered. Unhold restarts what the
  // Hold stopped, and nothing without a Hold before it.
  void Hold();
  void Unhold();

  void SetInputMute(bool mute);
  // True when the event went to the media library: 400 ms at 10 dB, as an
  // RFC 4733 event when `outOfBand`, else as a tone in the audio. False, and
  // nothing sent, while the channel does not send.
  bool SendDTMF(int eventCode, bool outOfBand);
  unsigned GetSpeechOutputLevel();
  // The slot runs on the GUI thread for the first RTP packet and then for
  // every tenth.
  Connection ConnectOnRTPPacket(const Signal<void()>::Slot& slot);

  void SetSendCodec(const webrtc::CodecInst& codec);
  void SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder);
  void SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int sampleRate);
  void SetRecPayloadType(const webrtc::CodecInst& codec);
  void SetSendCNPayloadType(int payloadType, int frequency);
  void SetSendTelephoneEventPayloadType(int payloadType, int clockRate);
  void SetRTCPStatus(bool on);

  // Applies a negotiated pair of audio media: fills the local and the send
  // codec and the remote port, sets the telephone-event, comfort-noise and
  // receive payload types. False, with nothing changed, for a rejected remote
  // stream (port 0); otherwise whether a common codec was found. The caller
  // sets the send codec.
  bool SetupCodecs(const Medium& local, const Medium& remote, Codec& localCodec, Codec& sendCodec,
                   unsigned short& remotePort);

  // Sends RTP there and starts the STUN keep-alive (at once, then every
  // 15 s). An address that does not reach the peer (0.0.0.0 or ::, or a
  // loopback address while our own address is not one) is not used: nothing
  // is sent, no STUN, sending stops, and the answer is false.
  bool SetSendDestination(unsigned short port, const std::string& ip);

  // Keys are the raw master key followed by the master salt (ours as in our
  // SDP, the peer's from its SDP). The same two keys again keep the SRTP
  // object in force; other keys replace it. True when SRTP protects the
  // channel afterwards; when false, sending and playout stop and stay
  // refused until SRTP works or is disabled: negotiated SRTP never falls
  // back to clear media.
  bool EnableSrtp(const SRTPCrypto& suite, const std::string& localKey, const std::string& remoteKey);
  void DisableSrtp();
  // Encryption in force for this call's media.
  bool IsSrtpProtecting() const;
  // While required (the account's mandatory level), the starts refuse to run
  // without working SRTP, even after DisableSrtp.
  void RequireSrtp(bool required);

  // IExternalEncryptionHost, used by the SRTP object.
  void RegisterExternalEncryption(webrtc::Encryption& encryption) override;
  void DeRegisterExternalEncryption() override;

  // Our offer (no `remote`) or our answer to `remote`.
  resip::SdpContents CreateLocalSdp(PreferedRTPEncryptionLevel level, RtpDirection direction,
                                    const resip::SdpContents* remote);

  void PlayFileLocally(const std::wstring& fileName);
  // Plays the file once at our side, at its own volume, in place of any file
  // playing there now (a second alert must not be lost behind the first).
  // Throws the media library's exception for a file it cannot play.
  void PlayFileOnce(const std::wstring& fileName);
  void StartPlayingFileLocally(const FilePlayback& playback);
  void StopPlayingFile();
  bool IsPlayingFile();

  // Never throw: false (outputs 0) while the library has no figures.
  bool GetRTCPStatistics(std::uint16_t& fractionLost, unsigned& cumulativeLost, unsigned& extendedMax,
                         unsigned& jitterSamples, int& rttMs);
  // RTP packets sent to the far end since the channel began (the
  // library's count, media and telephone events); 0 while it has none.
  unsigned GetRTPPacketsSent();
  bool GetRemoteRTCPData(unsigned& ntpHigh, unsigned& ntpLow, unsigned& timestamp, unsigned& playoutTimestamp,
                         unsigned* jitter, std::uint16_t* fractionLost);
  // Call quality 0..100 from the local and the remote report; 0 until the
  // remote report has come.
  int GetPerceivedQuality();
  // The score of GetPerceivedQuality from both reports' RTCP fraction lost
  // (0..255) and jitter (samples): the mean of four qualities, 100 each
  // when perfect, not below 0.
  static double QualityScore(unsigned localFractionLost, unsigned localJitter, unsigned remoteFractionLost,
                             unsigned remoteJitter);

 private:
  std::wstring UseCase() const;
  void Check(int result, const char* failure) const;
  bool MediaRefused() const;
  void DeleteChannels();

  int sessionId_ = 0;
  std::shared_ptr<VoiceEngine> engine_;
  bool ipv6_ = false;
  bool localIsLoopback_ = false;
  std::string localAddress_;
  int remoteChannel_ = -1;
  int localChannel_ = -1;
  bool playing_ = false;
  bool sending_ = false;
  bool listening_ = false;
  bool wasPlaying_ = false;
  bool wasSending_ = false;
  bool held_ = false;
  bool srtpRequired_ = false;
  bool srtpMandatory_ = false;
  bool destinationUnusable_ = false;
  std::unique_ptr<ExternalSrtp> srtp_;
  std::shared_ptr<webrtc::VoEBase> base_;
  std::shared_ptr<webrtc::VoiceChannelTransport> transport_;
  std::unique_ptr<STUNPacketSender> stun_;
  ITimerSource& timers_;
  int receivePort_ = -1;
  std::wstring callId_ = L"?";
};

}  // namespace mdl
