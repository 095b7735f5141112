/*
 * Carries AMR narrowband speech in RTP payloads, using the opencore library for the speech coding
 * itself. The fmtp string is parsed first: it decides whether the format is accepted, which mode
 * the encoder uses and whether both directions use the octet-aligned or the bit-packed layout.
 * Encoder and decoder each keep their own opencore state and convert between the library's storage
 * form and the payload, one frame of 160 samples at 8000 Hz per packet. The wideband variant
 * accepts no format.
 */
#include "sonvex/amr_codec.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <vector>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "sonvex/audio_decoder.h"
#include "sonvex/audio_encoder.h"

namespace sonvex {
namespace {

// Speech bits per frame type (0..7 the modes, 8 comfort noise).
constexpr int kFrameBits[9] = {95, 103, 118, 134, 148, 159, 204, 244, 39};

// Splits on semicolons, trims, and lowers the case of keys but not of values. "Octet-Align=1;
// mode-set=0,2" gives octet-align "1" and mode-set "0,2". A key without "=" gets an empty value,
// and the last of a repeated key wins.
std::map<std::string, std::string> ParseFmtp(const std::string& fmtp) {
  std::map<std::string, std::string> params;
  std::stringstream in(fmtp);
  std::string item;
  while (std::getline(in, item, ';')) {
    auto trim = [](std::string s) {
      s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](unsigned char c) { return !std::isspace(c); }));
      s.erase(std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return !std::isspace(c); }).base(), s.end());
      return s;
    };
    auto eq = item.find('=');
    std::string key = trim(item.substr(0, eq));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!key.empty()) params[key] = eq == std::string::npos ? "" : trim(item.substr(eq + 1));
  }
  return params;
}

// The highest mode the mode set allows; -1 when it names none of AMR's.
int ChooseMode(const std::map<std::string, std::string>& params) {
  // Without a mode set all modes are allowed and 7 is taken. "0,2,5" gives 5, while "9" gives -1.
  // Items that are not numbers are skipped, not treated as errors.
  auto it = params.find("mode-set");
  if (it == params.end() || it->second.empty()) return 7;
  int best = -1;
  std::stringstream in(it->second);
  std::string item;
  while (std::getline(in, item, ',')) {
    try {
      int mode = std::stoi(item);
      if (mode >= 0 && mode <= 7) best = std::max(best, mode);
    } catch (const std::exception&) {
    }
  }
  return best;
}

bool Flag(const std::map<std::string, std::string>& params, const char* key) {
  auto it = params.find(key);
  return it != params.end() && it->second == "1";
}

// Packs values into bytes, highest bit first. The caller must provide a buffer large enough, as
// nothing here checks its end.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}
  void Put(unsigned value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      // A byte is cleared when its first bit is written, so the buffer may hold old data and the
      // padding bits of the last byte come out as 0.
      if (bit_ % 8 == 0) out_[bit_ / 8] = 0;
      if ((value >> i) & 1) out_[bit_ / 8] |= static_cast<std::uint8_t>(0x80 >> (bit_ % 8));
      ++bit_;
    }
  }
  std::size_t Bytes() const { return (bit_ + 7) / 8; }

 private:
  std::uint8_t* out_;
  std::size_t bit_ = 0;
};

class BitReader {
 public:
  BitReader(const std::uint8_t* in, std::size_t bytes) : in_(in), bits_(bytes * 8) {}
  bool Get(int bits, unsigned& value) {
    // Too few bits left fails before anything is consumed.
    if (bit_ + static_cast<std::size_t>(bits) > bits_) return false;
    value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) value = (value << 1) | ((in_[bit_ / 8] >> (7 - bit_ % 8)) & 1);
    return true;
  }

 private:
  const std::uint8_t* in_;
  std::size_t bits_;
  std::size_t bit_ = 0;
};

}  // namespace

class AmrCodec::Encoder : public webrtc::AudioEncoder {
 public:
  Encoder(int mode, bool octetAligned)
      : state_(Encoder_Interface_init(0)), mode_(static_cast<enum Mode>(mode)), octetAligned_(octetAligned) {}
  ~Encoder() override { Encoder_Interface_exit(state_); }
  int SampleRateHz() const override { return 8000; }
  std::size_t SamplesPerPacket() const override { return 160; }
  int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) override {
    // opencore writes the storage form: a header byte (frame type, quality)
    // and the speech bits.
    std::uint8_t frame[64];
    int n = Encoder_Interface_Encode(state_, mode_, audio, frame, 0);
    // The largest result is n + 1 bytes, in the octet-aligned layout; mode 7 has n = 32 (the
    // header and 31 bytes for 244 bits), so 33 are sent and room for 34 is asked.
    if (n <= 0 || maxBytes < static_cast<std::size_t>(n) + 2) return -1;
    int type = (frame[0] >> 3) & 0x0F;
    if (type > 8) return 0;  // nothing to send
    if (octetAligned_) {
      payload[0] = 0xF0;  // no mode request
      // The storage header has the same bit layout as the payload's table-of-contents byte, with a
      // 0 as its top bit for the last frame, so the frame is copied unchanged.
      std::copy(frame, frame + n, payload + 1);
      return n + 1;
    }
    BitWriter w(payload);
    w.Put(15, 4);  // CMR: no request
    w.Put(0, 1);   // F: last frame
    w.Put(static_cast<unsigned>(type), 4);
    w.Put(1, 1);  // Q
    // The speech bits start 10 bits into the payload, not on a byte boundary, so they are moved
    // one by one. Mode 7 takes 10 + 244 = 254 bits, which is 32 bytes.
    BitReader r(frame + 1, static_cast<std::size_t>(n - 1));
    for (int i = 0; i < kFrameBits[type]; ++i) {
      unsigned b = 0;
      r.Get(1, b);
      w.Put(b, 1);
    }
    return static_cast<int>(w.Bytes());
  }

 private:
  void* state_;
  enum Mode mode_;
  bool octetAligned_;
};

class AmrCodec::Decoder : public webrtc::AudioDecoder {
 public:
  explicit Decoder(bool octetAligned) : state_(Decoder_Interface_init()), octetAligned_(octetAligned) {}
  ~Decoder() override { Decoder_Interface_exit(state_); }
  int SampleRateHz() const override { return 8000; }
  int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) override {
    if (maxSamples < 160) return -1;
    std::uint8_t frame[64] = {};
    unsigned type = 0, quality = 0, follows = 0;
    if (octetAligned_) {
      // Byte 0 holds the peer's mode request, which is not acted on; byte 1 describes the frame.
      if (bytes < 2) return -1;
      follows = payload[1] >> 7;
      type = (payload[1] >> 3) & 0x0F;
      quality = (payload[1] >> 2) & 1;
      if (type > 8 || follows) return -1;  // one frame a packet only
      // Rounds up to whole bytes: comfort noise has 39 bits, so 5 bytes of speech and a payload of
      // at least 7.
      std::size_t speech = static_cast<std::size_t>(kFrameBits[type] + 7) / 8;
      if (bytes < 2 + speech) return -1;
      std::copy(payload + 2, payload + 2 + speech, frame + 1);
    } else {
      BitReader r(payload, bytes);
      unsigned cmr = 0;
      if (!r.Get(4, cmr) || !r.Get(1, follows) || !r.Get(4, type) || !r.Get(1, quality)) return -1;
      if (type > 8 || follows) return -1;
      BitWriter w(frame + 1);
      for (int i = 0; i < kFrameBits[type]; ++i) {
        unsigned b = 0;
        if (!r.Get(1, b)) return -1;
        w.Put(b, 1);
      }
    }
    // Rebuilds the storage header the library expects: type 7 with quality 1 gives 0x3C.
    frame[0] = static_cast<std::uint8_t>((type << 3) | (quality << 2));
    Decoder_Interface_Decode(state_, frame, audio, 0);
    return 160;
  }
  // Fills a gap from the same decoder state that Decode uses, so it carries on from the last
  // frame. The library yields whole frames: for 200 samples it runs twice, and 40 samples of the
  // second frame are used.
  int Conceal(std::int16_t* audio, std::size_t samples) override {
    std::int16_t buf[160];
    std::size_t written = 0;
    while (written < samples) {
      std::uint8_t lost[1] = {static_cast<std::uint8_t>(14 << 3)};  // speech lost
      Decoder_Interface_Decode(state_, lost, buf, 1);
      std::size_t n = std::min<std::size_t>(160, samples - written);
      std::copy(buf, buf + n, audio + written);
      written += n;
    }
    return static_cast<int>(samples);
  }

 private:
  void* state_;
  bool octetAligned_;
};

bool AmrCodec::isFormatSupported(const std::string& fmtp) {
  auto params = ParseFmtp(fmtp);
  // These options change the payload layout in ways the encoder and decoder here do not handle.
  // Interleaving is refused whatever its value, the other two only when set to "1".
  if (Flag(params, "crc") || Flag(params, "robust-sorting") || params.count("interleaving")) return false;
  return ChooseMode(params) >= 0;
}

AmrCodec::AmrCodec(int payloadType, const std::string& fmtp) : payloadType_(payloadType) {
  auto params = ParseFmtp(fmtp);
  bool octetAligned = Flag(params, "octet-align");
  // The factory refuses a mode set with no usable mode beforehand; a codec constructed directly
  // with one falls back to mode 0.
  int mode = std::max(0, ChooseMode(params));
  encoder_ = std::make_unique<Encoder>(mode, octetAligned);
  decoder_ = std::make_unique<Decoder>(octetAligned);
}

AmrCodec::~AmrCodec() = default;
// The codec keeps ownership of both, so the pointers are valid only while it lives.
webrtc::AudioEncoder* AmrCodec::getEncoder() { return encoder_.get(); }
webrtc::AudioDecoder* AmrCodec::getDecoder() { return decoder_.get(); }

std::unique_ptr<Codec> AmrCodecFactory::createInstance(int payloadType, const std::string& fmtp) {
  if (!AmrCodec::isFormatSupported(fmtp)) return nullptr;
  return std::make_unique<AmrCodec>(payloadType, fmtp);
}

bool AmrWbCodec::isFormatSupported(const std::string&) { return false; }

std::unique_ptr<Codec> AmrWbCodecFactory::createInstance(int, const std::string&) { return nullptr; }

}  // namespace sonvex
