/*
 * Keeps the table of codecs the library implements itself and turns its voice entries into
 * encoders and decoders. A caller looks an entry up by name and sampling frequency, then passes
 * its kind, with a CodecInst for an encoder, to the factories. Kinds without a coder, and packet
 * sizes the codec cannot make, come back as null. PayloadSpan measures a received payload on the
 * RTP clock, which for G722 differs from the sampling rate.
 */
#include "sonvex/builtin_codecs.h"

#include <strings.h>

#include <cstring>

#include <opus/opus.h>

#include "sonvex/g711_codec.h"
#include "sonvex/g722_codec.h"
#include "sonvex/opus_codec.h"

namespace sonvex {
namespace {

BuiltinCodec Make(CodecKind kind, int pltype, const char* name, int plfreq, int pacsize, int channels, int rate,
                  int rtpRate) {
  BuiltinCodec c{kind, {}, rtpRate};
  c.inst.pltype = pltype;
  // The empty initialiser zeroes plname, so stopping one byte short of the array leaves a
  // terminator even for a name that fills it.
  std::strncpy(c.inst.plname, name, RTP_PAYLOAD_NAME_SIZE - 1);
  c.inst.plfreq = plfreq;
  c.inst.pacsize = pacsize;
  c.inst.channels = channels;
  c.inst.rate = rate;
  return c;
}

// Packet durations a codec can be asked for, in ms.
bool PacketMsAllowed(CodecKind kind, int ms) {
  if (kind == CodecKind::Opus) return ms == 10 || ms == 20 || ms == 40 || ms == 60;
  return ms >= 10 && ms <= 60 && ms % 10 == 0;
}

}  // namespace

const std::vector<BuiltinCodec>& BuiltinCodecs() {
  // Opus is described as two-channel, as its RTP format requires; it sends
  // one channel.
  static const std::vector<BuiltinCodec> codecs = {
      Make(CodecKind::Opus, 111, "opus", 48000, 960, 2, 32000, 48000),
      Make(CodecKind::G722, 9, "G722", 16000, 320, 1, 64000, 8000),
      Make(CodecKind::Pcmu, 0, "PCMU", 8000, 160, 1, 64000, 8000),
      Make(CodecKind::Pcma, 8, "PCMA", 8000, 160, 1, 64000, 8000),
      Make(CodecKind::TelephoneEvent, 106, "telephone-event", 8000, 0, 1, 0, 8000),
      Make(CodecKind::TelephoneEvent, 110, "telephone-event", 16000, 0, 1, 0, 16000),
      Make(CodecKind::TelephoneEvent, 126, "telephone-event", 48000, 0, 1, 0, 48000),
      Make(CodecKind::ComfortNoise, 13, "CN", 8000, 240, 1, 0, 8000),
      Make(CodecKind::ComfortNoise, 105, "CN", 16000, 480, 1, 0, 16000),
  };
  return codecs;
}

// The frequency has to match too, as telephone-event is listed at three rates and CN at two. The
// pointer goes into the static table, so it stays valid while the program runs.
const BuiltinCodec* FindBuiltinCodec(const char* name, int plfreq) {
  for (const BuiltinCodec& c : BuiltinCodecs())
    if (strcasecmp(c.inst.plname, name) == 0 && c.inst.plfreq == plfreq) return &c;
  return nullptr;
}

bool IsVoiceCodec(CodecKind kind) { return kind != CodecKind::TelephoneEvent && kind != CodecKind::ComfortNoise; }

std::unique_ptr<webrtc::AudioEncoder> MakeEncoder(CodecKind kind, const webrtc::CodecInst& inst) {
  if (inst.plfreq <= 0 || inst.pacsize <= 0) return nullptr;
  int ms = inst.pacsize * 1000 / inst.plfreq;
  // ms was truncated by the division: 164 samples at 8000 Hz are 20.5 ms and would pass as 20
  // without the remainder test.
  if (inst.pacsize * 1000 % inst.plfreq != 0 || !PacketMsAllowed(kind, ms)) return nullptr;
  std::size_t samples = static_cast<std::size_t>(inst.pacsize);
  switch (kind) {
    case CodecKind::Pcmu:
      return std::make_unique<G711Encoder>(G711Law::Ulaw, samples);
    case CodecKind::Pcma:
      return std::make_unique<G711Encoder>(G711Law::Alaw, samples);
    case CodecKind::G722:
      return std::make_unique<G722Encoder>(samples);
    case CodecKind::Opus: {
      auto e = std::make_unique<OpusVoiceEncoder>(samples, inst.rate);
      if (!e->IsValid()) return nullptr;
      return e;
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<webrtc::AudioDecoder> MakeDecoder(CodecKind kind) {
  switch (kind) {
    case CodecKind::Pcmu:
      return std::make_unique<G711Decoder>(G711Law::Ulaw);
    case CodecKind::Pcma:
      return std::make_unique<G711Decoder>(G711Law::Alaw);
    case CodecKind::G722:
      return std::make_unique<G722Decoder>();
    case CodecKind::Opus:
      return std::make_unique<OpusVoiceDecoder>();
    default:
      return nullptr;
  }
}

std::uint32_t PayloadSpan(CodecKind kind, const std::uint8_t* payload, std::size_t bytes) {
  switch (kind) {
    case CodecKind::Pcmu:
    case CodecKind::Pcma:
    case CodecKind::G722:  // two 16 kHz samples per byte, on an 8000 Hz clock
      return static_cast<std::uint32_t>(bytes);
    case CodecKind::Opus: {
      // An Opus packet tells its own duration, so it is read without decoding. A negative result
      // is an error and becomes 0, on which the receiver drops the packet.
      int n = opus_packet_get_nb_samples(payload, static_cast<opus_int32>(bytes), 48000);
      return n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }
    default:
      return 0;
  }
}

}  // namespace sonvex
