#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <webrtc/common_types.h>

#include "sonvex/builtin_codecs.h"
#include "sonvex/receive_statistics.h"
#include "sonvex/rtcp.h"

namespace webrtc {
class AudioEncoder;
class AudioDecoder;
class Encryption;
class Transport;
class TelephoneEventObserver;
struct CallStatistics;
}  // namespace webrtc

namespace sonvex {

class DtmfToneDetector;
class DtmfToneGenerator;
class JitterBuffer;
class Resampler;
class SharedEncoders;
class FilePlayer;

// Engine time, shared by the channels of one engine.
class EngineClock {
 public:
  std::int64_t NowMs() const { return nowMs_.load(std::memory_order_acquire); }
  void Set(std::int64_t ms) { nowMs_.store(ms, std::memory_order_release); }
  // NTP time (32.32) of engine time `ms`.
  std::uint64_t Ntp(std::int64_t ms) const;
  void SetNtpBase(std::uint64_t ntpAtZero) { ntpAtZero_ = ntpAtZero; }

 private:
  std::atomic<std::int64_t> nowMs_{0};
  std::uint64_t ntpAtZero_ = 0;
};

// One call's media: its send and receive streams, RTCP, DTMF and file
// playout. The operations return 0 or a VoeError; every one takes the
// channel's lock, so the audio thread, the receive thread and the caller
// never meet inside it.
class Channel {
 public:
  Channel(int id, const EngineClock& clock, int minimumJitterDelayMs);
  ~Channel();

  int Id() const { return id_; }

  int SetSendCodec(const webrtc::CodecInst& codec);
  int GetSendCodec(webrtc::CodecInst& codec);
  int SetRecPayloadType(const webrtc::CodecInst& codec);
  int SetSendCNPayloadType(int type, int frequency);
  int SetVADStatus(bool enable);
  int SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder);
  int SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int rtpRate);

  int StartReceive();
  int StopReceive();
  int StartPlayout();
  int StopPlayout();
  int StartSend();
  int StopSend();
  bool Playing();

  int SetSendTelephoneEventPayloadType(int type, int clockRate);
  int SendTelephoneEvent(int eventCode, bool outOfBand, int lengthMs, int attenuationDb);
  void SetDtmfFeedback(bool enable);
  void SetTelephoneEventObserver(webrtc::TelephoneEventObserver* observer);

  int SetInputMute(bool mute);
  bool InputMute();
  unsigned OutputLevelFullRange();

  int StartPlayingFile(const std::string& path, bool loop, float scale);
  int StopPlayingFile();
  bool IsPlayingFile();

  int SetRtcpStatus(bool enable);
  bool RtcpStatus();
  void GetStatistics(webrtc::CallStatistics& stats);
  int GetRemoteRtcpData(unsigned& ntpHigh, unsigned& ntpLow, unsigned& timestamp, unsigned& playoutTimestamp,
                        unsigned* jitter, unsigned short* fractionLost);
  std::uint32_t LocalSsrc();
  int RemoteSsrc(std::uint32_t& ssrc);

  void SetTransport(webrtc::Transport* transport);
  void SetEncryption(webrtc::Encryption* encryption);
  void SetReceivedAudioTap(std::function<void(const std::int16_t*, std::size_t)> tap);
  int JitterDelayMs();

  // From the network, on any thread.
  void ReceivedRtp(const std::uint8_t* data, std::size_t len);
  void ReceivedRtcp(const std::uint8_t* data, std::size_t len);

  // Audio thread, once per 10 ms frame. Takes the packets of a shared
  // encoding when it can (`encoders` null: never); returns the packets it
  // encoded itself.
  int ProcessSend(const std::int16_t* microphone, SharedEncoders* encoders);
  // Adds this channel's output to `mix` (32-bit sums); false when silent.
  bool ProcessPlayout(std::int32_t* mix);
  void ProcessRtcp();

 private:
  struct ReceiveCodec {
    CodecKind kind = CodecKind::Pcmu;
    int rtpRate = 8000;
    std::unique_ptr<webrtc::AudioDecoder> owned;
    webrtc::AudioDecoder* external = nullptr;
    webrtc::AudioDecoder* Decoder() const { return external ? external : owned.get(); }
  };
  struct PendingEvent {
    int code;
    bool outOfBand;
    int lengthMs;
    int attenuationDb;
  };

  void SendPacketLocked(bool marker, std::uint8_t pt, std::uint32_t timestamp, const std::uint8_t* payload,
                        std::size_t bytes);
  void SendRtcpLocked();
  // Sends a packet of `audio`: comfort noise when silent and asked for,
  // else `encoded` (the encoder's payload) or what the channel's encoder
  // makes of it (then returns true).
  bool EncodeLocked(const std::int16_t* audio, const std::vector<std::uint8_t>* encoded = nullptr);
  bool SendEventPacketLocked();
  void StartNextEventLocked();
  void DecodeStepLocked(std::vector<std::int16_t>& out48);
  bool JoinAfterFillLocked(const std::int16_t* pcm, std::size_t n, int rate, std::vector<std::int16_t>& joined);
  // Leaves out some of the `cutSamples_` of decoded audio the jitter buffer
  // allows, faded across: how the delay comes down after the jitter that
  // built it. A quiet stretch (a pause, a syllable's edge) goes at once and
  // whole; in sound it waits a little for one, then goes a step at most.
  void CutLocked();
  void LeftOutLocked(std::size_t samples);
  void ReceivedEventLocked(const std::uint8_t* payload, std::size_t bytes, std::uint32_t timestamp);
  void FeedInbandDetectorLocked(const std::int16_t* frame48);
  ReceiveCodec* ReceiveCodecLocked(int payloadType);
  std::int64_t Now() const { return clock_.NowMs(); }

  const int id_;
  const EngineClock& clock_;
  const int minimumJitterDelayMs_;
  std::mutex mutex_;
  std::mt19937 random_;

  bool receiving_ = false, playing_ = false, sending_ = false;
  webrtc::Transport* transport_ = nullptr;
  webrtc::Encryption* encryption_ = nullptr;
  webrtc::TelephoneEventObserver* observer_ = nullptr;
  std::function<void(const std::int16_t*, std::size_t)> tap_;

  // Sending.
  webrtc::CodecInst sendCodec_{};
  bool haveSendCodec_ = false;
  int sendPayloadType_ = -1;
  int sendRtpRate_ = 8000;
  CodecKind sendKind_ = CodecKind::Pcmu;
  bool sendFresh_ = true;  // nothing sent since StartSend
  std::unique_ptr<webrtc::AudioEncoder> ownedEncoder_;
  webrtc::AudioEncoder* encoder_ = nullptr;
  std::unique_ptr<Resampler> sendResampler_;
  std::vector<std::int16_t> sendPcm_;
  std::uint32_t ssrc_;
  std::uint16_t sequence_;
  std::uint32_t timestamp_;  // of the next packet's first sample
  bool markerNext_ = true;
  bool mute_ = false;
  std::uint32_t packetsSent_ = 0, octetsSent_ = 0;
  std::int64_t lastRtpSentMs_ = -1;
  bool vad_ = false;
  int cnPayloadType_ = 13;
  int cnWideType16_ = 105, cnWideType32_ = -1;
  int silentFrames_ = 0;

  // Telephone events.
  int eventPayloadType_ = 106;
  int eventRate_ = 8000;
  bool feedback_ = false;
  std::deque<PendingEvent> events_;
  bool eventActive_ = false;
  PendingEvent event_{};
  std::uint32_t eventTimestamp_ = 0;
  int eventElapsedMs_ = 0;
  std::unique_ptr<DtmfToneGenerator> inband_;
  std::unique_ptr<Resampler> inbandResampler_;
  std::vector<std::int16_t> inbandPcm_;
  std::unique_ptr<DtmfToneGenerator> feedbackTone_;
  std::unique_ptr<Resampler> feedbackResampler_;
  std::vector<std::int16_t> feedbackPcm_;

  // Receiving.
  std::map<int, ReceiveCodec> receiveCodecs_;
  std::map<int, int> eventTypes_;  // payload type -> clock rate
  std::map<int, int> cnTypes_;
  bool haveRemote_ = false;
  std::uint32_t remoteSsrc_ = 0;
  ReceiveStatistics stats_;
  std::uint64_t bytesReceived_ = 0;
  int packetsReceived_ = 0;
  std::unique_ptr<JitterBuffer> jitter_;
  int lastPayloadType_ = -1;
  ReceiveCodec* lastCodec_ = nullptr;
  std::unique_ptr<Resampler> playResampler_;
  std::vector<std::int16_t> playPcm_;  // decoded, at 48 kHz
  // The last audio decoded (or filled in), at the decoder's rate: what a
  // packet after a fill joins.
  std::vector<std::int16_t> decodedTail_;
  // A fill under way, and where the audio it stands in for ends (RTP units).
  bool filling_ = false;
  std::uint32_t fillEnd_ = 0;
  bool fillGrew_ = false;  // the buffer grew by a step of it
  std::size_t cutSamples_ = 0;         // of playPcm_, that may be left out
  int framesSinceCut_ = 0;
  double playLevel_ = 0;               // the loudest frame played lately (RMS)
  bool comfortNoise_ = false;
  double comfortNoiseRms_ = 0;
  std::uint32_t playoutTimestamp_ = 0;
  bool haveEvent_ = false;
  std::uint32_t lastEventTimestamp_ = 0;
  bool lastEventEnded_ = false;
  std::unique_ptr<DtmfToneDetector> detector_;
  std::unique_ptr<Resampler> detectorResampler_;
  std::vector<std::int16_t> detectorPcm_;
  unsigned outputPeak_ = 0, outputLevel_ = 0;
  int levelFrames_ = 0;

  // RTCP.
  bool rtcp_ = true;
  std::int64_t nextRtcpMs_ = -1;
  std::string cname_;
  std::optional<SenderInfo> remoteSender_;
  std::int64_t remoteSenderArrivalMs_ = 0;
  std::optional<RemoteReportBlock> remoteBlock_;
  int rttMs_ = -1;
  std::map<std::uint32_t, std::int64_t> sentReports_;  // middle NTP bits -> engine ms

  // File playout.
  std::unique_ptr<FilePlayer> file_;
};

}  // namespace sonvex
