/*
 * Reads WAVE files into mono samples and writes mono ones, packing header fields byte by byte so
 * that the machine's byte order does not affect them. The reader walks the chunks until it meets
 * the audio, which must come after the format, and ignores what follows. The writer puts a header
 * down first, then adds samples behind it and rewrites the header with the new sizes each time.
 */
#include "sonvex/wave_file.h"

#include <cstring>

namespace sonvex {
namespace {

std::uint32_t Le32(const unsigned char* p) {
  // The top byte is cast before its shift because 128 or more shifted by 24 does not fit a signed
  // int. Bytes 44 AC 00 00 (hex) give 44100.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

bool ReadWaveFile(const std::string& path, WaveData& out) {
  FileHandle f(std::fopen(path.c_str(), "rbe"));
  if (!f) return false;
  unsigned char riff[12];
  if (std::fread(riff, 1, 12, f.get()) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  int channels = 0;
  bool haveFormat = false;
  for (;;) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, f.get()) != 8) return false;
    std::uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below reach up to byte 15, so a shorter chunk would be read past its end.
      // The upper limit keeps a damaged size from causing a huge allocation.
      if (size < 16 || size > 1024) return false;
      std::vector<unsigned char> fmt(size);
      if (std::fread(fmt.data(), 1, size, f.get()) != size) return false;
      // Chunks are padded to an even length and the size leaves the pad byte out.
      if (size & 1) std::fgetc(f.get());
      std::uint16_t tag = Le16(fmt.data());
      channels = Le16(fmt.data() + 2);
      out.sampleRate = static_cast<int>(Le32(fmt.data() + 4));
      int bits = Le16(fmt.data() + 14);
      if ((tag != 1 && tag != 0xFFFE) || bits != 16 || channels < 1 || channels > 8 || out.sampleRate < 8000 ||
          out.sampleRate > 192000)
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      // A writer that never finished its header leaves 0 or ~0: read to the end.
      std::vector<std::int16_t> interleaved;
      std::int16_t buf[4096];
      // Counted in 16-bit values over all channels, not in bytes.
      std::size_t want = (size == 0 || size == 0xFFFFFFFFu) ? SIZE_MAX : size / 2;
      while (interleaved.size() < want) {
        std::size_t n = std::fread(buf, 2, std::min<std::size_t>(4096, want - interleaved.size()), f.get());
        if (n == 0) break;
        interleaved.insert(interleaved.end(), buf, buf + n);
      }
      // The division drops an incomplete last group: 7 stereo values give 3 samples.
      out.samples.resize(interleaved.size() / channels);
      for (std::size_t i = 0; i < out.samples.size(); ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
        // The sum is an int, so eight full-scale channels cannot overflow it; 100 and 201 average
        // to 150.
        out.samples[i] = static_cast<std::int16_t>(sum / channels);
      }
      return true;
    } else {
      if (std::fseek(f.get(), static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) return false;
    }
  }
}

WaveWriter::WaveWriter(const std::string& path, int sampleRate)
    : file_(std::fopen(path.c_str(), "wbe")), sampleRate_(sampleRate) {
  // Reserves the first 44 bytes; without it, the first Append would have its samples overwritten
  // by the header.
  if (file_) WriteHeader();
}

void WaveWriter::WriteHeader() {
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  // Counts everything after the first 8 bytes: 44 - 8 = 36, plus the audio. After 480 samples it
  // is 996, and the data size is 960.
  Put32(h + 4, 36 + dataBytes_);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 1);
  Put32(h + 24, static_cast<std::uint32_t>(sampleRate_));
  Put32(h + 28, static_cast<std::uint32_t>(sampleRate_ * 2));
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes_);
  std::fseek(file_.get(), 0, SEEK_SET);
  std::fwrite(h, 1, 44, file_.get());
  // Back to the end, so that the next Append continues behind the audio.
  std::fseek(file_.get(), 0, SEEK_END);
}

void WaveWriter::Append(const std::int16_t* samples, std::size_t count) {
  if (!file_) return;
  std::fwrite(samples, 2, count, file_.get());
  dataBytes_ += static_cast<std::uint32_t>(count * 2);
  WriteHeader();
  std::fflush(file_.get());
}

}  // namespace sonvex
