#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <webrtc/common_types.h>

namespace webrtc {
class AudioEncoder;
class AudioDecoder;
}  // namespace webrtc

namespace sonvex {

enum class CodecKind { Pcmu, Pcma, G722, Opus, TelephoneEvent, ComfortNoise };

// A codec the library has itself. inst is what VoECodec::GetCodec reports;
// rtpRate the clock of its RTP timestamps.
struct BuiltinCodec {
  CodecKind kind;
  webrtc::CodecInst inst;
  int rtpRate;
};

// In the library's index order.
const std::vector<BuiltinCodec>& BuiltinCodecs();
// By name (any case) and sampling frequency; null when the library has none.
const BuiltinCodec* FindBuiltinCodec(const char* name, int plfreq);

bool IsVoiceCodec(CodecKind kind);
// Null when the packet size is not one the codec can make.
std::unique_ptr<webrtc::AudioEncoder> MakeEncoder(CodecKind kind, const webrtc::CodecInst& inst);
std::unique_ptr<webrtc::AudioDecoder> MakeDecoder(CodecKind kind);
// Duration of a payload in RTP timestamp units; 0 when it cannot be told.
std::uint32_t PayloadSpan(CodecKind kind, const std::uint8_t* payload, std::size_t bytes);

}  // namespace sonvex
