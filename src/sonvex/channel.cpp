/*
 * Runs one voice channel: 10 ms microphone frames become RTP packets, received RTP becomes 10 ms
 * playout frames, and RTCP reports go both ways. ProcessSend collects resampled audio in sendPcm_
 * and sends each full packet as voice, comfort noise or a telephone event. ReceivedRtp fills the
 * jitter buffer, from which ProcessPlayout pulls decoded audio into playPcm_, cutting some out
 * when the buffer wants less delay. Methods ending in Locked expect mutex_ to be held. The
 * transport, encryption, observer and tap are called under that non-recursive lock, so they must
 * not call back into a method that takes it.
 */
#include "sonvex/channel.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sonvex/audio_decoder.h"
#include "sonvex/audio_device.h"
#include "sonvex/audio_encoder.h"
#include "sonvex/dtmf_tones.h"
#include "sonvex/encryption.h"
#include "sonvex/file_player.h"
#include "sonvex/jitter_buffer.h"
#include "sonvex/resampler.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/shared_encoders.h"
#include "sonvex/telephone_event_observer.h"
#include "sonvex/voe_errors.h"
#include "sonvex/voe_network.h"
#include "sonvex/voe_rtp_rtcp.h"

namespace sonvex {
namespace {

constexpr int kRtcpIntervalMs = 5000;
constexpr int kEndPacketRepeats = 3;
// Also the limit on a single stretch of concealment, since decoded and concealed audio share one
// buffer of this size in DecodeStepLocked.
constexpr std::size_t kMaxDecodedSamples = 5760;  // 120 ms at 48 kHz
// Below this RMS a packet counts as silence for comfort noise (about -60 dBov).
constexpr double kSilenceRms = 33.0;

// The middle of an NTP time is 16 bits of seconds and 16 of fraction, the 1/65536 s unit in which
// RTCP carries the last-report time and the delay since it.
std::uint32_t Middle32(std::uint64_t ntp) { return static_cast<std::uint32_t>(ntp >> 16); }

double FrameRms(const std::int16_t* audio, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(audio[i]) * audio[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

}  // namespace

std::uint64_t EngineClock::Ntp(std::int64_t ms) const {
  // NTP keeps seconds in the upper 32 bits and the fraction in the lower, so 1500 ms adds 1.5
  // times 2^32.
  return ntpAtZero_ + (static_cast<std::uint64_t>(ms) << 32) / 1000;
}

Channel::Channel(int id, const EngineClock& clock, int minimumJitterDelayMs)
    : id_(id), clock_(clock), minimumJitterDelayMs_(minimumJitterDelayMs), random_(std::random_device{}()) {
  ssrc_ = random_();
  sequence_ = static_cast<std::uint16_t>(random_());
  // With the top bit cleared the random start lies in the lower half of the range, so the
  // timestamp has at least 2^31 units to go before it wraps.
  timestamp_ = random_() & 0x7FFFFFFF;
  char cname[20];
  std::snprintf(cname, sizeof cname, "sonvex-%08x", static_cast<unsigned>(random_()));
  cname_ = cname;
  // Every built-in entry can be received under its default payload type from the start;
  // SetRecPayloadType adds to these bindings or replaces them.
  for (const BuiltinCodec& c : BuiltinCodecs()) {
    if (IsVoiceCodec(c.kind)) {
      ReceiveCodec rc;
      rc.kind = c.kind;
      rc.rtpRate = c.rtpRate;
      rc.owned = MakeDecoder(c.kind);
      receiveCodecs_[c.inst.pltype] = std::move(rc);
    } else if (c.kind == CodecKind::TelephoneEvent) {
      eventTypes_[c.inst.pltype] = c.rtpRate;
    } else {
      cnTypes_[c.inst.pltype] = c.rtpRate;
    }
  }
  // PCMU in 20 ms packets until told otherwise.
  SetSendCodec(FindBuiltinCodec("PCMU", 8000)->inst);
}

Channel::~Channel() = default;

// The encoder is built before the lock is taken and before any member changes, so a refused codec
// leaves the current one sending.
int Channel::SetSendCodec(const webrtc::CodecInst& codec) {
  const BuiltinCodec* builtin = FindBuiltinCodec(codec.plname, codec.plfreq);
  // G722 samples at 16000 Hz but is described with an 8000 Hz clock in RTP, so callers may name it
  // either way.
  if (!builtin && strcasecmp(codec.plname, "G722") == 0 && codec.plfreq == 8000)
    builtin = FindBuiltinCodec("G722", 16000);
  if (!builtin) return kVoeInvalidPlname;
  if (!IsVoiceCodec(builtin->kind)) return kVoeInvalidPlname;
  if (codec.pltype < 0 || codec.pltype > 127) return kVoeInvalidPltype;
  webrtc::CodecInst inst = codec;
  // The table's sampling rate replaces the caller's, because MakeEncoder derives the packet
  // duration from it: 320 samples of G722 are 20 ms at 16000 Hz but would count as 40 ms at 8000.
  inst.plfreq = builtin->inst.plfreq;
  auto encoder = MakeEncoder(builtin->kind, inst);
  if (!encoder) return kVoeInvalidPacsize;
  std::lock_guard<std::mutex> lock(mutex_);
  ownedEncoder_ = std::move(encoder);
  encoder_ = ownedEncoder_.get();
  sendCodec_ = inst;
  sendKind_ = builtin->kind;
  haveSendCodec_ = true;
  sendPayloadType_ = inst.pltype;
  sendRtpRate_ = encoder_->RtpTimestampRateHz();
  sendResampler_ = std::make_unique<Resampler>(kEngineRateHz, encoder_->SampleRateHz());
  // What is left in sendPcm_ was resampled for the previous encoder and would play at the wrong
  // speed through one with another rate.
  sendPcm_.clear();
  return 0;
}

int Channel::GetSendCodec(webrtc::CodecInst& codec) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveSendCodec_) return kVoeInvalidPlname;
  codec = sendCodec_;
  return 0;
}

int Channel::SetRecPayloadType(const webrtc::CodecInst& codec) {
  const BuiltinCodec* builtin = FindBuiltinCodec(codec.plname, codec.plfreq);
  if (!builtin && strcasecmp(codec.plname, "G722") == 0 && codec.plfreq == 8000)
    builtin = FindBuiltinCodec("G722", 16000);
  if (!builtin) return kVoeInvalidPlname;
  std::lock_guard<std::mutex> lock(mutex_);
  // The static types below 96 (PCMU 0, PCMA 8, G722 9, CN 13) stay bound, and so do external
  // decoders.
  if (codec.pltype == -1) {
    // Take back every dynamic binding of this codec.
    auto drop = [&](auto& table, auto matches) {
      for (auto it = table.begin(); it != table.end();)
        it = (it->first >= 96 && matches(it->second)) ? table.erase(it) : std::next(it);
    };
    if (builtin->kind == CodecKind::TelephoneEvent)
      drop(eventTypes_, [&](int rate) { return rate == builtin->rtpRate; });
    else if (builtin->kind == CodecKind::ComfortNoise)
      drop(cnTypes_, [&](int rate) { return rate == builtin->rtpRate; });
    else
      drop(receiveCodecs_, [&](const ReceiveCodec& rc) { return !rc.external && rc.kind == builtin->kind; });
    // lastCodec_ points into receiveCodecs_, so it must not outlive an erased entry. Without it a
    // gap is filled with silence until the next packet is decoded.
    lastCodec_ = nullptr;
    return 0;
  }
  if (codec.pltype < 96 || codec.pltype > 127) return kVoeInvalidPltype;
  // A payload type has one meaning at a time. ReceivedRtp looks in the event table first, then
  // comfort noise, then codecs, so an old event binding left here would hide a new codec.
  eventTypes_.erase(codec.pltype);
  cnTypes_.erase(codec.pltype);
  receiveCodecs_.erase(codec.pltype);
  lastCodec_ = nullptr;
  if (builtin->kind == CodecKind::TelephoneEvent) {
    eventTypes_[codec.pltype] = builtin->rtpRate;
  } else if (builtin->kind == CodecKind::ComfortNoise) {
    cnTypes_[codec.pltype] = builtin->rtpRate;
  } else {
    ReceiveCodec rc;
    rc.kind = builtin->kind;
    rc.rtpRate = builtin->rtpRate;
    rc.owned = MakeDecoder(builtin->kind);
    receiveCodecs_[codec.pltype] = std::move(rc);
  }
  return 0;
}

// Sets the types for the 16000 and 32000 Hz clocks alone; a stream on an 8000 Hz clock sends its
// comfort noise under cnPayloadType_, which this method does not touch.
int Channel::SetSendCNPayloadType(int type, int frequency) {
  if (type < 96 || type > 127) return kVoeInvalidPltype;
  std::lock_guard<std::mutex> lock(mutex_);
  if (frequency == 16000)
    cnWideType16_ = type;
  else if (frequency == 32000)
    cnWideType32_ = type;
  else
    return kVoeInvalidPlfreq;
  return 0;
}

int Channel::SetVADStatus(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  vad_ = enable;
  return 0;
}

int Channel::SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder) {
  if (!encoder) return kVoeInvalidArgument;
  if (payloadType < 0 || payloadType > 127) return kVoeInvalidPltype;
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty ownedEncoder_ also keeps ProcessSend from sharing encodings, as that path needs an
  // encoder of the library's own. The external encoder belongs to the caller and has to live for
  // as long as it is set here.
  ownedEncoder_.reset();
  encoder_ = encoder;
  sendCodec_ = webrtc::CodecInst{};
  sendCodec_.pltype = payloadType;
  std::strncpy(sendCodec_.plname, "external", RTP_PAYLOAD_NAME_SIZE - 1);
  sendCodec_.plfreq = encoder->SampleRateHz();
  sendCodec_.pacsize = static_cast<int>(encoder->SamplesPerPacket());
  sendCodec_.channels = 1;
  haveSendCodec_ = true;
  sendPayloadType_ = payloadType;
  sendRtpRate_ = encoder->RtpTimestampRateHz();
  sendResampler_ = std::make_unique<Resampler>(kEngineRateHz, encoder->SampleRateHz());
  sendPcm_.clear();
  return 0;
}

// A null decoder just removes the binding, so the clock rate is checked only when there is one.
// The decoder is not owned and must outlive its registration.
int Channel::SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int rtpRate) {
  if (payloadType < 0 || payloadType > 127) return kVoeInvalidPltype;
  if (decoder && rtpRate <= 0) return kVoeInvalidPlfreq;
  std::lock_guard<std::mutex> lock(mutex_);
  receiveCodecs_.erase(payloadType);
  lastCodec_ = nullptr;
  if (!decoder) return 0;
  ReceiveCodec rc;
  rc.external = decoder;
  rc.rtpRate = rtpRate;
  receiveCodecs_[payloadType] = std::move(rc);
  return 0;
}

int Channel::StartReceive() {
  std::lock_guard<std::mutex> lock(mutex_);
  receiving_ = true;
  return 0;
}
int Channel::StopReceive() {
  std::lock_guard<std::mutex> lock(mutex_);
  receiving_ = false;
  return 0;
}
int Channel::StartPlayout() {
  std::lock_guard<std::mutex> lock(mutex_);
  playing_ = true;
  return 0;
}
int Channel::StopPlayout() {
  std::lock_guard<std::mutex> lock(mutex_);
  playing_ = false;
  return 0;
}
bool Channel::Playing() {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_;
}
int Channel::StartSend() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!encoder_) return kVoeInvalidPlname;
  // Starting a channel that already sends changes nothing. A real start marks the first packet and
  // drops samples left from before the stop, which would otherwise open the new talk spurt.
  if (!sending_) {
    sending_ = true;
    markerNext_ = true;
    sendFresh_ = true;
    sendPcm_.clear();
  }
  return 0;
}
int Channel::StopSend() {
  std::lock_guard<std::mutex> lock(mutex_);
  sending_ = false;
  // Events still waiting are dropped, or they would be sent at the next StartSend.
  events_.clear();
  eventActive_ = false;
  return 0;
}

int Channel::SetSendTelephoneEventPayloadType(int type, int clockRate) {
  if (type < 96 || type > 127) return kVoeInvalidPltype;
  if (clockRate != 8000 && clockRate != 16000 && clockRate != 32000 && clockRate != 48000) return kVoeInvalidPlfreq;
  std::lock_guard<std::mutex> lock(mutex_);
  eventPayloadType_ = type;
  eventRate_ = clockRate;
  return 0;
}

int Channel::SendTelephoneEvent(int eventCode, bool outOfBand, int lengthMs, int attenuationDb) {
  if (eventCode < 0 || eventCode > 15 || lengthMs < 100 || lengthMs > 60000 || attenuationDb < 0 ||
      attenuationDb > 36)
    return kVoeInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sending_) return kVoeNotSending;
  // Queued, not sent: ProcessSend starts one event at a time and takes the next when the current
  // one has ended.
  events_.push_back({eventCode, outOfBand, lengthMs, attenuationDb});
  return 0;
}

void Channel::SetDtmfFeedback(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  feedback_ = enable;
}

void Channel::SetTelephoneEventObserver(webrtc::TelephoneEventObserver* observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = observer;
  if (!observer) {
    // The in-band detector exists only while there is an observer, so a channel without one spends
    // nothing on tone detection.
    detector_.reset();
    return;
  }
  detectorResampler_ = std::make_unique<Resampler>(kEngineRateHz, 8000);
  // Runs inside FeedInbandDetectorLocked, so the observer is called with mutex_ held, as it is for
  // out-of-band events.
  detector_ = std::make_unique<DtmfToneDetector>([this](int code, bool end) {
    if (observer_) observer_->OnReceivedTelephoneEventInband(id_, code, end);
  });
}

int Channel::SetInputMute(bool mute) {
  std::lock_guard<std::mutex> lock(mutex_);
  mute_ = mute;
  return 0;
}
bool Channel::InputMute() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mute_;
}
unsigned Channel::OutputLevelFullRange() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputLevel_;
}

int Channel::StartPlayingFile(const std::string& path, bool loop, float scale) {
  // The file is opened before the lock is taken, so that disk access does not hold up the audio
  // and network calls waiting for mutex_. A player opened while another is running is simply
  // discarded.
  auto player = std::make_unique<FilePlayer>();
  if (!player->Open(path, loop, scale)) return kVoeBadFile;
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) return kVoeAlreadyPlaying;
  file_ = std::move(player);
  return 0;
}
int Channel::StopPlayingFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  file_.reset();
  return 0;
}
bool Channel::IsPlayingFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ != nullptr;
}

int Channel::SetRtcpStatus(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  rtcp_ = enable;
  return 0;
}
bool Channel::RtcpStatus() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rtcp_;
}

void Channel::GetStatistics(webrtc::CallStatistics& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ReportBlock& b = stats_.LastReport();
  s.fractionLost = b.fractionLost;
  s.cumulativeLost = b.cumulativeLost;
  s.extendedMax = b.extendedMax;
  s.jitterSamples = b.jitter;
  s.rttMs = rttMs_;
  s.bytesSent = octetsSent_;
  s.packetsSent = static_cast<int>(packetsSent_);
  s.bytesReceived = bytesReceived_;
  s.packetsReceived = packetsReceived_;
}

int Channel::GetRemoteRtcpData(unsigned& ntpHigh, unsigned& ntpLow, unsigned& timestamp, unsigned& playoutTimestamp,
                               unsigned* jitter, unsigned short* fractionLost) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!remoteSender_) return kVoeNoRemoteReport;
  ntpHigh = static_cast<unsigned>(remoteSender_->ntp >> 32);
  ntpLow = static_cast<unsigned>(remoteSender_->ntp);
  timestamp = remoteSender_->rtpTimestamp;
  playoutTimestamp = playoutTimestamp_;
  // These two come from the remote side's report on our stream, which can be absent although its
  // sender report has arrived; they then read 0.
  if (jitter) *jitter = remoteBlock_ ? remoteBlock_->block.jitter : 0;
  if (fractionLost) *fractionLost = remoteBlock_ ? remoteBlock_->block.fractionLost : 0;
  return 0;
}

std::uint32_t Channel::LocalSsrc() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ssrc_;
}

int Channel::RemoteSsrc(std::uint32_t& ssrc) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveRemote_) return kVoeNoRemoteReport;
  ssrc = remoteSsrc_;
  return 0;
}

void Channel::SetTransport(webrtc::Transport* transport) {
  std::lock_guard<std::mutex> lock(mutex_);
  transport_ = transport;
}

void Channel::SetEncryption(webrtc::Encryption* encryption) {
  std::lock_guard<std::mutex> lock(mutex_);
  encryption_ = encryption;
}

void Channel::SetReceivedAudioTap(std::function<void(const std::int16_t*, std::size_t)> tap) {
  std::lock_guard<std::mutex> lock(mutex_);
  tap_ = std::move(tap);
}

int Channel::JitterDelayMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jitter_ ? jitter_->DelayMs() : 0;
}

// ---- sending ----

void Channel::SendPacketLocked(bool marker, std::uint8_t pt, std::uint32_t timestamp, const std::uint8_t* payload,
                               std::size_t bytes) {
  std::uint8_t packet[kMaxPacketBytes];
  std::uint8_t protectedPacket[kMaxPacketBytes + webrtc::Encryption::kMaxTrailer];
  // Checked before the header is written, so a payload that is too large uses up no sequence
  // number.
  if (bytes + kRtpHeaderBytes > kMaxPacketBytes) return;
  std::size_t len = WriteRtpHeader(packet, marker, pt, sequence_++, timestamp, ssrc_);
  std::memcpy(packet + len, payload, bytes);
  len += bytes;
  // Sequence number and counters move on even without a transport or when encryption yields
  // nothing. The octet count covers the payload without header or trailer, as RTCP sender reports
  // define it.
  ++packetsSent_;
  octetsSent_ += static_cast<std::uint32_t>(bytes);
  lastRtpSentMs_ = Now();
  if (!transport_) return;
  if (encryption_) {
    unsigned out = 0;
    encryption_->encrypt(id_, packet, protectedPacket, static_cast<unsigned>(len), &out);
    if (out == 0 || out > sizeof protectedPacket) return;
    transport_->SendPacket(id_, protectedPacket, out);
  } else {
    transport_->SendPacket(id_, packet, len);
  }
}

// Sends one packet's worth of audio as voice or comfort noise. With encoded set, the payload was
// already made by a shared encoder and is just sent. True means that this channel's own encoder
// ran, which is what ProcessSend counts; it does not mean that a packet went out.
bool Channel::EncodeLocked(const std::int16_t* audio, const std::vector<std::uint8_t>* encoded) {
  std::uint8_t payload[kMaxPacketBytes];
  std::size_t samples = encoder_->SamplesPerPacket();
  if (vad_ && FrameRms(audio, samples) < kSilenceRms) {
    // Chosen by RTP clock, not sampling rate, since the noise packet shares the stream's
    // timestamps. A 48000 Hz clock has no type here, so its silence goes through the encoder like
    // speech.
    int cnType = sendRtpRate_ == 8000 ? cnPayloadType_
                 : sendRtpRate_ == 16000 ? cnWideType16_
                 : sendRtpRate_ == 32000 ? cnWideType32_
                                         : -1;
    if (cnType >= 0) {
      // One comfort-noise packet at the start of a silence and one every
      // 200 ms after it; the next speech packet carries the marker.
      if (silentFrames_ % 10 == 0) {
        // The level byte is the distance below full scale in dB: an RMS of 33 gives 59.9, sent as
        // 60. The floor of 1.0 keeps log10 away from zero, so digital silence is sent as 90.
        double rms = std::max(1.0, FrameRms(audio, samples));
        int dbov = static_cast<int>(std::lround(-20.0 * std::log10(rms / 32768.0)));
        std::uint8_t level = static_cast<std::uint8_t>(std::clamp(dbov, 0, 127));
        SendPacketLocked(false, static_cast<std::uint8_t>(cnType), timestamp_, &level, 1);
      }
      ++silentFrames_;
      markerNext_ = true;
      return false;
    }
  }
  silentFrames_ = 0;
  if (encoded) {
    // An empty payload leaves markerNext_ set, so the marker goes to the next packet that is
    // really sent.
    if (encoded->empty()) return false;
    SendPacketLocked(markerNext_, static_cast<std::uint8_t>(sendPayloadType_), timestamp_, encoded->data(),
                     encoded->size());
    markerNext_ = false;
    return false;
  }
  int bytes = encoder_->Encode(audio, payload, sizeof payload);
  if (bytes > 0) {
    SendPacketLocked(markerNext_, static_cast<std::uint8_t>(sendPayloadType_), timestamp_, payload,
                     static_cast<std::size_t>(bytes));
    markerNext_ = false;
  }
  return true;
}

void Channel::StartNextEventLocked() {
  if (events_.empty()) return;
  event_ = events_.front();
  events_.pop_front();
  eventActive_ = true;
  // Fixed for the whole event: its packets all carry the timestamp at which it began, while
  // timestamp_ keeps advancing underneath.
  eventTimestamp_ = timestamp_;
  eventElapsedMs_ = 0;
  if (!event_.outOfBand) {
    if (!inband_) inband_ = std::make_unique<DtmfToneGenerator>();
    // A new resampler and an empty buffer keep the tail of an earlier tone out of this one.
    inbandResampler_ = std::make_unique<Resampler>(8000, kEngineRateHz);
    inbandPcm_.clear();
    inband_->Start(event_.code, event_.lengthMs, -event_.attenuationDb);
  }
  if (feedback_) {
    if (!feedbackTone_) feedbackTone_ = std::make_unique<DtmfToneGenerator>();
    feedbackResampler_ = std::make_unique<Resampler>(8000, kEngineRateHz);
    feedbackPcm_.clear();
    // The local feedback is 10 dB quieter than the level asked for, and it plays for in-band and
    // out-of-band events alike.
    feedbackTone_->Start(event_.code, event_.lengthMs, -event_.attenuationDb - 10);
  }
}

// Stands in for one voice packet and reports the event's length so far. A 100 ms event with 20 ms
// packets on an 8000 Hz clock sends durations 160, 320, 480, 640 and 800; the fifth carries the
// end bit. Returns true once the event is over.
bool Channel::SendEventPacketLocked() {
  int packetMs = static_cast<int>(encoder_->SamplesPerPacket() * 1000 / static_cast<std::size_t>(encoder_->SampleRateHz()));
  bool first = eventElapsedMs_ == 0;
  eventElapsedMs_ += packetMs;
  bool end = eventElapsedMs_ >= event_.lengthMs;
  int ms = std::min(eventElapsedMs_, event_.lengthMs);
  std::uint32_t duration = static_cast<std::uint32_t>(static_cast<std::int64_t>(ms) * eventRate_ / 1000);
  std::uint8_t payload[4];
  payload[0] = static_cast<std::uint8_t>(event_.code);
  payload[1] = static_cast<std::uint8_t>((end ? 0x80 : 0) | (event_.attenuationDb & 0x3F));
  // The duration field has 16 bits. At 8000 Hz it is full after about 8.2 s, and a longer event
  // keeps reporting 65535 until its end.
  Write16(payload + 2, static_cast<std::uint16_t>(std::min<std::uint32_t>(duration, 0xFFFF)));
  // The end is sent three times because losing it would leave the receiver with an open event. The
  // copies differ in sequence number alone, and ReceivedEventLocked reports such repeats once.
  int repeats = end ? kEndPacketRepeats : 1;
  for (int i = 0; i < repeats; ++i)
    SendPacketLocked(first && i == 0, static_cast<std::uint8_t>(eventPayloadType_), eventTimestamp_, payload, 4);
  if (end) {
    eventActive_ = false;
    markerNext_ = true;
  }
  return end;
}

// Takes one 10 ms frame and returns how many packets this channel encoded itself; packets taken
// from a shared encoding count as 0.
int Channel::ProcessSend(const std::int16_t* microphone, SharedEncoders* encoders) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sending_ || !encoder_) {
    // The media clock runs on while not sending, so a resumed stream's
    // timestamps tell the time that passed.
    timestamp_ += static_cast<std::uint32_t>(sendRtpRate_ / 100);
    return 0;
  }
  if (!eventActive_) StartNextEventLocked();
  const bool inband = eventActive_ && !event_.outOfBand;
  const std::size_t samples = encoder_->SamplesPerPacket();
  // RTP units per packet, which need not equal its samples: 320 samples at 16000 Hz on an 8000 Hz
  // clock advance the timestamp by 160.
  const auto advance = static_cast<std::uint32_t>(samples * static_cast<std::size_t>(sendRtpRate_) /
                                                  static_cast<std::size_t>(encoder_->SampleRateHz()));

  // The microphone as it is, through the library's own encoder: the
  // packets every such channel sends of it are made once.
  if (encoders && !mute_ && !inband && ownedEncoder_) {
    const SharedEncoders::Encoding* shared = encoders->Join(sendKind_, sendCodec_, sendPcm_, sendFresh_, ownedEncoder_);
    if (shared) {
      // Join was handed ownedEncoder_, so encoder_ is read from it again and cannot be left
      // pointing at an earlier object.
      encoder_ = ownedEncoder_.get();
      for (const SharedEncoders::Packet& packet : SharedEncoders::Packets(*shared)) {
        if (eventActive_ && event_.outOfBand)
          SendEventPacketLocked();
        else
          EncodeLocked(packet.audio.data(), &packet.payload);
        timestamp_ += advance;
        sendFresh_ = false;
      }
      // Kept, so that the channel can go on alone from where it is.
      sendPcm_ = SharedEncoders::Pending(*shared);
      return 0;
    }
  }

  std::int16_t frame[kFrameSamples];
  if (mute_)
    std::fill(frame, frame + kFrameSamples, std::int16_t{0});
  else
    std::copy(microphone, microphone + kFrameSamples, frame);
  if (inband) {
    // A resampler need not return a full frame for each 10 ms of tone, so tone is generated until
    // there is enough; the rest waits for the next call. The tone replaces the microphone frame
    // and is not mixed with it.
    while (inbandPcm_.size() < kFrameSamples) {
      std::int16_t tone[80];
      inband_->Generate(tone, 80);
      inbandResampler_->Process(tone, 80, inbandPcm_);
    }
    std::copy_n(inbandPcm_.begin(), kFrameSamples, frame);
    inbandPcm_.erase(inbandPcm_.begin(), inbandPcm_.begin() + kFrameSamples);
    if (!inband_->Active()) eventActive_ = false;
  }

  int encoded = 0;
  sendResampler_->Process(frame, kFrameSamples, sendPcm_);
  // Frames collect here until a packet is full: at 8000 Hz a 20 ms packet needs 160 samples, the
  // yield of two calls. During an out-of-band event the audio is removed unsent, so buffer and
  // timestamp keep pace with real time.
  while (sendPcm_.size() >= samples) {
    if (eventActive_ && event_.outOfBand)
      SendEventPacketLocked();
    else if (EncodeLocked(sendPcm_.data()))
      ++encoded;
    sendPcm_.erase(sendPcm_.begin(), sendPcm_.begin() + static_cast<std::ptrdiff_t>(samples));
    timestamp_ += advance;
    sendFresh_ = false;
  }
  return encoded;
}

// ---- receiving ----

Channel::ReceiveCodec* Channel::ReceiveCodecLocked(int payloadType) {
  auto it = receiveCodecs_.find(payloadType);
  return it == receiveCodecs_.end() ? nullptr : &it->second;
}

void Channel::ReceivedRtp(const std::uint8_t* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!receiving_ || len > kMaxPacketBytes) return;
  std::uint8_t clear[kMaxPacketBytes + webrtc::Encryption::kMaxTrailer];
  if (encryption_) {
    // The caller's bytes are const, so decrypt works on a copy. clear has room for a trailer
    // beyond the packet limit, but a result over that limit is refused below.
    std::uint8_t in[kMaxPacketBytes];
    std::memcpy(in, data, len);
    unsigned out = 0;
    encryption_->decrypt(id_, in, clear, static_cast<unsigned>(len), &out);
    if (out == 0 || out > kMaxPacketBytes) return;
    data = clear;
    len = out;
  }
  RtpHeader h;
  if (!ParseRtpHeader(data, len, h)) return;
  const std::uint8_t* payload = data + h.headerBytes;

  int rate = 0;
  ReceiveCodec* codec = nullptr;
  auto ev = eventTypes_.find(h.payloadType);
  auto cn = cnTypes_.find(h.payloadType);
  if (ev != eventTypes_.end()) {
    rate = ev->second;
  } else if (cn != cnTypes_.end()) {
    // Noise sent between speech packets uses their timestamps, so the clock of the running buffer
    // counts before the one its payload type was registered with.
    rate = jitter_ ? jitter_->RtpRate() : cn->second;
  } else if ((codec = ReceiveCodecLocked(h.payloadType)) != nullptr) {
    rate = codec->rtpRate;
  } else {
    return;  // a payload type nobody asked for
  }
  if (!haveRemote_ || h.ssrc != remoteSsrc_) {
    // A new source (a transfer, a media server taking over) has a timeline
    // of its own: the buffer waiting on the old one's timestamps would keep
    // it silent until it gave up on them. Playout starts over on the new
    // one; the last codec still conceals the pause.
    if (haveRemote_) jitter_.reset();
    cutSamples_ = 0;
    filling_ = false;
    haveRemote_ = true;
    remoteSsrc_ = h.ssrc;
    // Sequence numbers of the new source have no relation to the old ones and would otherwise be
    // counted as losses.
    stats_ = ReceiveStatistics();
  }
  // Arrival time is expressed in the payload's clock units, so that it can be compared with the
  // packet's timestamp.
  std::uint32_t arrival = static_cast<std::uint32_t>(Now() * rate / 1000);
  // RFC 4733 packets of one event all carry its start's timestamp: they
  // count for loss, not for the interarrival jitter.
  stats_.OnPacket(h.sequence, h.timestamp, arrival, ev == eventTypes_.end());
  bytesReceived_ += h.payloadBytes;
  ++packetsReceived_;

  if (ev != eventTypes_.end()) {
    ReceivedEventLocked(payload, h.payloadBytes, h.timestamp);
    return;
  }
  if (codec && (!jitter_ || jitter_->RtpRate() != codec->rtpRate)) {
    // Timestamps on different clocks cannot share a buffer, so a codec with another RTP rate
    // starts a new one. Codecs on the same clock, such as PCMU and G722, can alternate within it.
    jitter_ = std::make_unique<JitterBuffer>(codec->rtpRate, minimumJitterDelayMs_);
    filling_ = false;
    stats_.ClockChanged();
    lastCodec_ = nullptr;
  }
  if (!jitter_) {
    // Comfort noise before any speech: the buffer runs on the noise's clock.
    if (cn == cnTypes_.end()) return;
    jitter_ = std::make_unique<JitterBuffer>(rate, minimumJitterDelayMs_);
    filling_ = false;
  }
  // Comfort noise is entered as 10 ms. An external codec's payload cannot be measured here and is
  // taken as 20 ms; a built-in one that yields no duration is dropped, though the statistics have
  // already counted it.
  std::uint32_t span = static_cast<std::uint32_t>(jitter_->RtpRate() / 100);
  if (codec) {
    span = codec->external ? static_cast<std::uint32_t>(codec->rtpRate / 50)
                           : PayloadSpan(codec->kind, payload, h.payloadBytes);
    if (span == 0) return;
  }
  // The payload type travels as the packet's tag, and the decoder is looked up when the packet is
  // played. If the binding is gone by then, the packet is treated as missing.
  jitter_->Put(payload, h.payloadBytes, h.timestamp, span, h.sequence, h.payloadType);
}

void Channel::ReceivedEventLocked(const std::uint8_t* payload, std::size_t bytes, std::uint32_t timestamp) {
  if (bytes < 4) return;
  int code = payload[0];
  bool end = (payload[1] & 0x80) != 0;
  // A timestamp not seen last means a new event. If its first packets were lost and an end packet
  // comes first, that packet reports both the start and the end.
  if (!haveEvent_ || timestamp != lastEventTimestamp_) {
    haveEvent_ = true;
    lastEventTimestamp_ = timestamp;
    lastEventEnded_ = false;
    if (observer_) observer_->OnReceivedTelephoneEventOutOfBand(id_, code, false);
  }
  if (end && !lastEventEnded_) {
    lastEventEnded_ = true;
    if (observer_) observer_->OnReceivedTelephoneEventOutOfBand(id_, code, true);
  }
}

// Appends the next stretch of audio to out48: a decoded packet, comfort noise, concealment, or
// silence when there is no decoder to conceal with. jitter_ must exist. The amount added varies
// with the packet, which is why ProcessPlayout calls this until a frame is full.
void Channel::DecodeStepLocked(std::vector<std::int16_t>& out48) {
  std::int16_t pcm[kMaxDecodedSamples];
  int decoderRate = kEngineRateHz;
  std::size_t n = 0;
  JitterBuffer::Packet packet;
  std::uint32_t missingSpan = jitter_->Step();
  // Read before Get, which can move the pointer: the search for redundant data below needs the
  // position where the gap begins.
  std::uint32_t pointer = jitter_->PointerTimestamp();
  bool got = jitter_->Get(packet, missingSpan);
  if (got && cnTypes_.count(static_cast<int>(packet.tag))) {
    comfortNoise_ = true;
    int dbov = packet.payload.empty() ? 127 : (packet.payload[0] & 0x7F);
    // Reverses the sender's level: 60 becomes an RMS of about 32.8. An empty payload counts as
    // 127, practically silence.
    comfortNoiseRms_ = 32768.0 * std::pow(10.0, -dbov / 20.0);
    // A noise packet holds no samples, so it goes on as a missing one; comfortNoise_ then selects
    // generated noise for this and later gaps until a voice packet is decoded.
    got = false;
  } else if (got) {
    ReceiveCodec* codec = ReceiveCodecLocked(static_cast<int>(packet.tag));
    webrtc::AudioDecoder* decoder = codec ? codec->Decoder() : nullptr;
    if (decoder) {
      comfortNoise_ = false;
      lastCodec_ = codec;
      decoderRate = decoder->SampleRateHz();
      int r = decoder->Decode(packet.payload.data(), packet.payload.size(), pcm, kMaxDecodedSamples);
      if (r > 0) {
        n = static_cast<std::size_t>(r);
      } else {
        // The length of an undecodable packet is not known at this point, so 10 ms are concealed
        // in its place.
        n = static_cast<std::size_t>(decoderRate / 100);
        decoder->Conceal(pcm, n);
      }
    } else {
      got = false;
    }
  }
  if (!got) {
    webrtc::AudioDecoder* last = lastCodec_ ? lastCodec_->Decoder() : nullptr;
    if (comfortNoise_) {
      std::normal_distribution<double> noise(0.0, comfortNoiseRms_);
      for (std::size_t i = 0; i < kFrameSamples; ++i)
        out48.push_back(static_cast<std::int16_t>(std::clamp(noise(random_), -32768.0, 32767.0)));
      filling_ = false;
      decodedTail_.clear();
      return;
    }
    if (last) {
      decoderRate = last->SampleRateHz();
      // The gap is given in RTP units, the decoder works in samples: 160 units on an 8000 Hz clock
      // are 320 samples at 16000 Hz.
      n = static_cast<std::size_t>(static_cast<std::uint64_t>(missingSpan) * static_cast<std::uint64_t>(decoderRate) /
                                   static_cast<std::uint64_t>(jitter_->RtpRate()));
      n = std::min(n, kMaxDecodedSamples);
      // The packet after the lost one may carry it again (Opus FEC).
      const JitterBuffer::Packet* next = jitter_->Peek(pointer + missingSpan);
      int r = -1;
      if (next && ReceiveCodecLocked(static_cast<int>(next->tag)) == lastCodec_)
        r = last->DecodeRedundant(next->payload.data(), next->payload.size(), pcm, n);
      // Redundant data is used only if it covers the gap exactly; otherwise the decoder conceals,
      // and whatever that leaves short is zeroed because pcm starts uninitialised.
      if (r != static_cast<int>(n)) r = last->Conceal(pcm, n);
      if (r < static_cast<int>(n)) std::fill(pcm + std::max(r, 0), pcm + n, std::int16_t{0});
      // Where the audio the fill stands in for ends: a step missing stood
      // for the step, one the buffer grew by for the audio due next.
      if (!filling_) {
        // Start of the filled stretch, extended below by each fill. With the pointer at 1160 after
        // a missing step of 160, it starts at 1000 and ends at 1160. If the buffer grew with the
        // pointer at 1000, it also ends at 1160, and the packet stamped 1000 overlaps it by 160.
        fillEnd_ = jitter_->PointerTimestamp() - (jitter_->FillInserted() ? 0 : missingSpan);
        fillGrew_ = false;
      }
      fillEnd_ += missingSpan;
      fillGrew_ = fillGrew_ || jitter_->FillInserted();
      filling_ = true;
    } else {
      out48.insert(out48.end(), kFrameSamples, std::int16_t{0});
      filling_ = false;
      decodedTail_.clear();
      return;
    }
  }
  // A tail at another sampling rate cannot be compared with the new audio, so it goes together
  // with the old resampler.
  if (!playResampler_ || playResampler_->InRate() != decoderRate) {
    playResampler_ = std::make_unique<Resampler>(decoderRate, kEngineRateHz);
    decodedTail_.clear();
  }
  const std::int16_t* audio = pcm;
  std::vector<std::int16_t> joined;
  if (got) {
    // The signed difference stays right when timestamps wrap. A positive value means that the fill
    // already covered the beginning of this packet.
    const std::int32_t overlap = filling_ ? static_cast<std::int32_t>(fillEnd_ - packet.timestamp) : 0;
    filling_ = false;
    if (overlap > 0 && JoinAfterFillLocked(pcm, n, decoderRate, joined)) {
      audio = joined.data();
      n = joined.size();
    }
  }
  playResampler_->Process(audio, n, out48);
  // Enough for the longest period of a voice and the stretch compared.
  const std::size_t keep = static_cast<std::size_t>(decoderRate) / 25;
  decodedTail_.insert(decodedTail_.end(), audio, audio + n);
  if (decodedTail_.size() > keep) decodedTail_.erase(decodedTail_.begin(), decodedTail_.end() - static_cast<std::ptrdiff_t>(keep));
}

// On false the caller plays the packet unchanged; joined may be used only on true. It then holds
// the packet with up to a period of run-on before it, or with up to a period of its beginning left
// out.
bool Channel::JoinAfterFillLocked(const std::int16_t* pcm, std::size_t n, int rate, std::vector<std::int16_t>& joined) {
  // The packet's beginning was filled in before it came (it was late, or the
  // buffer grew while it was due), and the fill ran on from the audio
  // before it: the packet plays whole, later, but from its start it set the
  // wave back by the fill's length (a tone a fraction of its period out of
  // phase, heard as a click and lost in the 100 ms around it). Played from
  // where the fill ended, it lost its beginning instead, and left out of
  // what the buffer had just grown by. So the join moves by less than a
  // period, to where the fill's wave meets the packet's. At the decoder's
  // rate, before the resampler, whose output lags its input.
  const std::size_t match = static_cast<std::size_t>(rate) / 400;  // 2.5 ms
  const std::size_t shortest = static_cast<std::size_t>(rate) / 400, longest = static_cast<std::size_t>(rate) / 66;
  // Every comparison below must stay inside the two buffers. At 8000 Hz match is 20 and longest
  // 121, so the tail needs 141 samples and the packet 40.
  if (decodedTail_.size() < longest + match || n < 2 * match) return false;
  const std::int16_t* end = decodedTail_.data() + decodedTail_.size();
  auto correlation = [](const std::int16_t* x, const std::int16_t* y, std::size_t count) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < count; ++i) {
      xy += static_cast<double>(x[i]) * y[i];
      xx += static_cast<double>(x[i]) * x[i];
      yy += static_cast<double>(y[i]) * y[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1.0;
  };
  double level = 0;
  for (const std::int16_t* s = end - match; s < end; ++s) level += static_cast<double>(*s) * *s;
  // After silence there is no wave to keep in phase.
  if (level < static_cast<double>(match) * 8.0 * 8.0) return false;
  // The fill's period: its end against itself a period earlier.
  std::size_t period = shortest;
  double bestPeriod = -2;
  for (std::size_t lag = shortest; lag <= longest; ++lag) {
    const double c = correlation(end - match, end - match - lag, match);
    // The small margin keeps the shortest of equally good lags. A 200 Hz tone at 8000 Hz matches
    // at 40, 80 and 120 samples, and 40 is kept.
    if (c > bestPeriod + 1e-6) {
      bestPeriod = c;
      period = lag;
    }
  }
  // Long enough for the furthest comparison: a shift of at most period - 1, then match samples
  // skipped and match compared.
  std::vector<std::int16_t> runOn(period + 2 * match);
  for (std::size_t i = 0; i < runOn.size(); ++i)
    runOn[i] = end[-static_cast<std::ptrdiff_t>(period) + static_cast<std::ptrdiff_t>(i % period)];
  // Where the packet, past its first samples (the decoder's own run-on of
  // the fill), best meets the fill run on: the fill runs on further, up to
  // a period, or the packet's first samples, up to a period, are left out.
  // A buffer growing adds what it grew by less a part of a period, so that
  // the delay it asked for stands; a packet late keeps all it holds.
  const auto score = [&](std::ptrdiff_t by) {
    return by >= 0 ? correlation(runOn.data() + by + match, pcm + match, match)
                   : correlation(runOn.data() + match, pcm - by + match, match);
  };
  const std::ptrdiff_t sign = fillGrew_ ? -1 : 1;
  // Leaving out k samples reads the packet up to k + 2 * match, so a short packet limits the
  // search.
  const std::size_t most = fillGrew_ ? std::min(period, n - 2 * match) : period;
  if (most == 0) return false;
  std::vector<double> scores(most);
  for (std::size_t k = 0; k < most; ++k) scores[k] = score(sign * static_cast<std::ptrdiff_t>(k));
  const double bestScore = *std::max_element(scores.begin(), scores.end());
  // The smallest shift within 0.05 of the best is taken: scores of 0.90, 0.93 and 0.97 give the
  // second. The best score itself passes the test, so the search ends inside the array.
  std::size_t k = 0;
  while (scores[k] < bestScore - 0.05) ++k;
  const std::ptrdiff_t by = sign * static_cast<std::ptrdiff_t>(k);
  const std::size_t more = by > 0 ? static_cast<std::size_t>(by) : 0, skip = by < 0 ? static_cast<std::size_t>(-by) : 0;
  // The result is n + more - skip samples long, and at most one of more and skip is not zero.
  joined.assign(runOn.begin(), runOn.begin() + static_cast<std::ptrdiff_t>(more));
  joined.insert(joined.end(), pcm + skip, pcm + n);
  // Faded across from the run-on into the packet over its first samples.
  for (std::size_t i = 0; i < match; ++i) {
    const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(match);
    joined[more + i] = static_cast<std::int16_t>(std::lround((1.0 - w) * runOn[more + i] + w * pcm[skip + i]));
  }
  return true;
}

// Removes up to cutSamples_ from the front of playPcm_ to shorten the delay. A quiet stretch is
// preferred; failing that, and not too soon after the last cut, a stretch matched to the waveform
// goes. When neither is possible nothing changes, and the next Tick decides anew how much to cut.
void Channel::CutLocked() {
  // The frame to play now and the audio to leave out must both be decoded;
  // the next packet is decoded early only when it is in, never concealed.
  constexpr std::size_t kFade = kFrameSamples / 4;
  constexpr std::size_t kMostQuietCut = 4 * kFrameSamples;
  constexpr int kWaitForQuietFrames = 20;
  const std::size_t n = std::min(cutSamples_, kMostQuietCut);
  // Quiet: well under the loudest of what played lately, over the stretch
  // that would go and the fade after it.
  auto quiet = [&](std::size_t length) {
    double energy = 0;
    for (std::size_t i = 0; i < length; ++i) energy += static_cast<double>(playPcm_[i]) * playPcm_[i];
    const double rms = std::sqrt(energy / static_cast<double>(length));
    // With a recent level of 3000 the limit is 90. playLevel_ falls by half in about 1.4 s, so
    // after loud speech the limit stays raised for a while; the floor of 8 serves calls that are
    // nearly silent throughout.
    return rms < std::max(8.0, 0.03 * playLevel_);
  };
  // Decoding ahead of need empties the jitter buffer, and packets then
  // look late to it: the next packet is decoded early only for a cut.
  if (playPcm_.size() >= kFrameSamples && quiet(std::min(playPcm_.size(), n + kFade))) {
    if (playPcm_.size() < kFrameSamples + n && jitter_->Peek(jitter_->PointerTimestamp())) DecodeStepLocked(playPcm_);
    // A whole frame stays to be played after the cut.
    const std::size_t quietCut = std::min(n, playPcm_.size() - kFrameSamples);
    // Tested again because decoding may have added louder audio. A cut of at least kFade also
    // means the fade below reads no sample it has already overwritten.
    if (quietCut >= kFade && quiet(quietCut + kFade)) {
      for (std::size_t i = 0; i < kFade; ++i) {
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(kFade);
        playPcm_[i] = static_cast<std::int16_t>(std::lround((1.0 - w) * playPcm_[i] + w * playPcm_[quietCut + i]));
      }
      // With a fade of 120 and a cut of 480, samples 0 to 119 now lead into 480 to 599, so 120 to
      // 599 go and playback continues at 600.
      playPcm_.erase(playPcm_.begin() + static_cast<std::ptrdiff_t>(kFade),
                     playPcm_.begin() + static_cast<std::ptrdiff_t>(kFade + quietCut));
      LeftOutLocked(quietCut);
      return;
    }
  }
  if (framesSinceCut_ < kWaitForQuietFrames) return;
  const std::size_t step = std::min(cutSamples_, kFrameSamples);
  // The search reads up to two steps ahead, and a full frame must remain after the longest cut;
  // this amount covers both.
  const std::size_t needed = std::max(kFrameSamples, step) + step;
  if (playPcm_.size() < needed && jitter_->Peek(jitter_->PointerTimestamp())) DecodeStepLocked(playPcm_);
  if (playPcm_.size() < needed) return;
  // Every packet is decoded (a skipped one would jolt a stateful decoder).
  // What goes is a stretch of between half and all of the step, its length
  // chosen where the audio after it best matches the audio before it (whole
  // periods of a voice or tone); the two are faded across, so the wave runs
  // on in phase, with neither a gap nor a dip.
  const std::int16_t* x = playPcm_.data();
  double nearEnergy = 0;
  for (std::size_t i = 0; i < step; ++i) nearEnergy += static_cast<double>(x[i]) * x[i];
  std::size_t best = step;
  double bestScore = -2;
  // From the longest down: of stretches that match as well, the longest goes.
  for (std::size_t lag = step; lag >= step / 2 && lag > 0 && nearEnergy > 0; --lag) {
    double cross = 0, farEnergy = 0;
    for (std::size_t i = 0; i < step; ++i) {
      cross += static_cast<double>(x[i]) * x[lag + i];
      farEnergy += static_cast<double>(x[lag + i]) * x[lag + i];
    }
    const double score = farEnergy > 0 ? cross / std::sqrt(nearEnergy * farEnergy) : -1;
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  // best can be shorter than step, so the two stretches may overlap. Going upwards, each read lies
  // ahead of the write and still sees original audio.
  for (std::size_t i = 0; i < step; ++i) {
    const double w = 0.5 - 0.5 * std::cos(M_PI * (static_cast<double>(i) + 0.5) / static_cast<double>(step));
    playPcm_[i] = static_cast<std::int16_t>(std::lround((1.0 - w) * playPcm_[i] + w * playPcm_[best + i]));
  }
  // The fade ends on sample best + step - 1, so playback has to resume right after it: a step of
  // 480 and a best of 400 remove 480 to 879 and continue at 880.
  playPcm_.erase(playPcm_.begin() + static_cast<std::ptrdiff_t>(step),
                 playPcm_.begin() + static_cast<std::ptrdiff_t>(step + best));
  LeftOutLocked(best);
}

// Reports a cut to the jitter buffer in its own units, 480 samples at 48 kHz being 80 on an 8000
// Hz clock. Both cuts must end here: it also clears the request and restarts the wait before a
// waveform cut.
void Channel::LeftOutLocked(std::size_t samples) {
  const auto units = static_cast<std::uint32_t>(samples * static_cast<std::size_t>(jitter_->RtpRate()) /
                                                static_cast<std::size_t>(kEngineRateHz));
  jitter_->LeftOut(units);
  cutSamples_ = 0;
  framesSinceCut_ = 0;
}

void Channel::FeedInbandDetectorLocked(const std::int16_t* frame48) {
  if (!detector_) return;
  detectorPcm_.clear();
  detectorResampler_->Process(frame48, kFrameSamples, detectorPcm_);
  detector_->Feed(detectorPcm_.data(), detectorPcm_.size());
}

// Adds this channel's 10 ms to mix, whose 32-bit samples leave headroom for summing, and returns
// whether there was anything to add. Received audio, a playing file and the key feedback tone can
// all contribute.
bool Channel::ProcessPlayout(std::int32_t* mix) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int16_t frame[kFrameSamples] = {};
  bool audio = false;
  if (receiving_ && jitter_) {
    // Drained also while not playing, so that playout starts on fresh audio.
    int guard = 0;
    while (playPcm_.size() < kFrameSamples && guard++ < 16) DecodeStepLocked(playPcm_);
    if (cutSamples_ > 0) CutLocked();
    // Decoding stops after a bounded number of steps even if they yield too little; the zeroed
    // frame then supplies silence for the rest.
    std::size_t take = std::min(kFrameSamples, playPcm_.size());
    std::copy_n(playPcm_.begin(), take, frame);
    playPcm_.erase(playPcm_.begin(), playPcm_.begin() + static_cast<std::ptrdiff_t>(take));
    double energy = 0;
    for (std::size_t i = 0; i < kFrameSamples; ++i) energy += static_cast<double>(frame[i]) * frame[i];
    // What counts as quiet follows the loudest frame of the last seconds.
    playLevel_ = std::max(std::sqrt(energy / kFrameSamples), playLevel_ * 0.995);
    ++framesSinceCut_;
    // The buffer's delay includes audio already decoded but not played, so that amount is handed
    // to Tick once per frame. What Tick wants removed is turned back into samples and cut on the
    // next call.
    std::uint32_t remaining = static_cast<std::uint32_t>(playPcm_.size() * static_cast<std::size_t>(jitter_->RtpRate()) /
                                                         static_cast<std::size_t>(kEngineRateHz));
    cutSamples_ = static_cast<std::size_t>(jitter_->Tick(remaining)) * static_cast<std::size_t>(kEngineRateHz) /
                  static_cast<std::size_t>(jitter_->RtpRate());
    audio = true;
  }
  if (!playing_) return false;

  if (audio) {
    // The tap and the detector get the received audio alone, before the file and the feedback tone
    // are added, so a local tone is not detected as one from the far end.
    if (tap_) tap_(frame, kFrameSamples);
    FeedInbandDetectorLocked(frame);
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      // Widened before abs because -32768 has no positive 16-bit counterpart; its peak of 32768 is
      // limited to 32767 when the level is published, every ten frames.
      unsigned a = static_cast<unsigned>(std::abs(static_cast<int>(frame[i])));
      outputPeak_ = std::max(outputPeak_, a);
      mix[i] += frame[i];
    }
  }
  if (++levelFrames_ >= 10) {
    outputLevel_ = std::min(outputPeak_, 32767u);
    outputPeak_ = 0;
    levelFrames_ = 0;
  }
  if (file_) {
    if (!file_->Mix(mix)) file_.reset();
    audio = true;
  }
  if (feedbackTone_ && feedbackTone_->Active()) {
    while (feedbackPcm_.size() < kFrameSamples) {
      std::int16_t tone[80];
      feedbackTone_->Generate(tone, 80);
      feedbackResampler_->Process(tone, 80, feedbackPcm_);
    }
    for (std::size_t i = 0; i < kFrameSamples; ++i) mix[i] += feedbackPcm_[i];
    feedbackPcm_.erase(feedbackPcm_.begin(), feedbackPcm_.begin() + kFrameSamples);
    audio = true;
  }
  return audio;
}

// ---- RTCP ----

void Channel::SendRtcpLocked() {
  std::uint8_t packet[kMaxPacketBytes];
  std::uint8_t protectedPacket[kMaxPacketBytes + webrtc::Encryption::kMaxTrailer];
  std::int64_t now = Now();
  SenderInfo sender;
  // RTP sent within the last 10 s makes this a sender report; otherwise it carries reception data
  // alone.
  bool isSender = packetsSent_ > 0 && lastRtpSentMs_ >= 0 && now - lastRtpSentMs_ < 2 * kRtcpIntervalMs;
  if (isSender) {
    sender.ntp = clock_.Ntp(now);
    // Pairs the current media timestamp with the NTP time above, which lets the receiver map RTP
    // time to wall-clock time.
    sender.rtpTimestamp = timestamp_;
    sender.packets = packetsSent_;
    sender.octets = octetsSent_;
  }
  ReportBlock block;
  bool haveBlock = haveRemote_ && stats_.HasPackets();
  if (haveBlock) block = stats_.MakeReport();
  std::uint32_t lastSr = 0, delay = 0;
  if (remoteSender_) {
    lastSr = Middle32(remoteSender_->ntp);
    // In units of 1/65536 s: a sender report that arrived 250 ms ago gives 16384. Both fields stay
    // 0 until one has arrived.
    delay = static_cast<std::uint32_t>((now - remoteSenderArrivalMs_) * 65536 / 1000);
  }
  std::size_t len = WriteRtcpReport(packet, ssrc_, isSender ? &sender : nullptr, remoteSsrc_,
                                    haveBlock ? &block : nullptr, lastSr, delay, cname_);
  if (!transport_) return;
  if (encryption_) {
    unsigned out = 0;
    encryption_->encrypt_rtcp(id_, packet, protectedPacket, static_cast<unsigned>(len), &out);
    if (out == 0 || out > sizeof protectedPacket) return;
    transport_->SendRTCPPacket(id_, protectedPacket, out);
  } else {
    transport_->SendRTCPPacket(id_, packet, len);
  }
}

void Channel::ProcessRtcp() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int64_t now = Now();
  if (nextRtcpMs_ < 0) nextRtcpMs_ = now + 1000;
  if (now < nextRtcpMs_) return;
  // Intervals are drawn from 2500 to 7500 ms, so that channels started together do not keep
  // reporting at the same moment. The schedule runs on while RTCP is off or the channel idle.
  std::uniform_int_distribution<int> spread(kRtcpIntervalMs / 2, kRtcpIntervalMs * 3 / 2);
  nextRtcpMs_ = now + spread(random_);
  if (rtcp_ && (sending_ || receiving_)) SendRtcpLocked();
}

void Channel::ReceivedRtcp(const std::uint8_t* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (len > kMaxPacketBytes) return;
  std::uint8_t clear[kMaxPacketBytes + webrtc::Encryption::kMaxTrailer];
  if (encryption_) {
    std::uint8_t in[kMaxPacketBytes];
    std::memcpy(in, data, len);
    unsigned out = 0;
    encryption_->decrypt_rtcp(id_, in, clear, static_cast<unsigned>(len), &out);
    if (out == 0 || out > kMaxPacketBytes) return;
    data = clear;
    len = out;
  }
  RtcpInfo info;
  if (!ParseRtcp(data, len, ssrc_, info)) return;
  std::int64_t now = Now();
  if (info.sender) {
    remoteSender_ = info.sender;
    remoteSenderArrivalMs_ = now;
  }
  if (info.aboutUs) {
    remoteBlock_ = info.aboutUs;
    // Zero means that the remote side had no sender report from us to refer to, so no round trip
    // can be computed.
    if (info.aboutUs->lastSr != 0) {
      std::uint32_t arrival = Middle32(clock_.Ntp(now));
      // Time since our report left, less the time the remote side held it. An arrival of 139322, a
      // last report of 100000 and a delay of 32768 leave 6554 units, or 100 ms. The signed type
      // lets a slightly negative result be raised to 0 and not read as a huge one.
      std::int64_t rtt = static_cast<std::int32_t>(arrival - info.aboutUs->lastSr - info.aboutUs->delaySinceLastSr);
      rttMs_ = static_cast<int>(std::max<std::int64_t>(0, rtt) * 1000 / 65536);
    }
  }
}

}  // namespace sonvex
