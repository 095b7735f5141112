/*
 * Loads a wave file into memory in one pass: it opens the file, enters the RIFF chunk, reads the
 * format header and then the samples. The steps must keep this order, since each continues from
 * where the reader stands. Any failure throws from the constructor, so a finished object has both
 * format and samples.
 */
#include "platform/linux/audio/sound_impl.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>

#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/riff_reader.h"
#include "platform/wave_exception.h"

namespace wave {

namespace {

// Five 2-byte and two 4-byte fields, up to and including the extra-size field.
constexpr std::size_t kFormatHeaderSize = 18;

// Puts the low byte first whatever the host's byte order: 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t Le16(const unsigned char* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
uint32_t Le32(const unsigned char* bytes) { return uint32_t(Le16(bytes)) | uint32_t(Le16(bytes + 2)) << 16; }

}  // namespace

SoundImpl::SoundImpl(const std::wstring& path) {
  const std::string fileName = brisol::WideToUtf8(path);
  auto fail = [&fileName](int line, const char* message, std::optional<uint64_t> code = std::nullopt) {
    WaveException error;
    error << mdl::err_file(__FILE__) << mdl::err_line(line) << mdl::err_msg(message)
          << err_source_filename(fileName);
    if (code) {
      // Capped, so that a large byte count doesn't turn into a negative code.
      error << mdl::err_code(int(std::min<uint64_t>(*code, INT_MAX)));
    }
    throw error;
  };

  RiffReader reader;
  if (const int error = reader.Open(fileName)) {
    fail(__LINE__, "Can't mmioOpen", error);
  }
  RiffReader::Chunk riff;
  if (const RiffReader::Result result = reader.DescendRiff(riff)) {
    fail(__LINE__, "Can't mmioDescend into RIFF chunk", result);
  }

  RiffReader::Chunk fmt;
  if (const RiffReader::Result result = reader.DescendChunk(riff, RiffReader::FourCc("fmt "), fmt)) {
    fail(__LINE__, "Can't mmioDescend into fmt chunk", result);
  }
  // A 16-byte PCM header leaves the extra-size field zero; bytes beyond the 18 are not kept.
  unsigned char header[kFormatHeaderSize] = {};
  // A 16-byte chunk gives 16, a 40-byte one 18.
  const std::size_t wanted = std::min<std::size_t>(fmt.size, kFormatHeaderSize);
  const std::size_t read = reader.Read(header, wanted);
  if (read != wanted) {
    fail(__LINE__, "Can't mmioRead wave format", read);
  }
  format_.formatTag = Le16(header);
  format_.channels = Le16(header + 2);
  format_.samplesPerSec = Le32(header + 4);
  format_.avgBytesPerSec = Le32(header + 8);
  format_.blockAlign = Le16(header + 12);
  format_.bitsPerSample = Le16(header + 14);
  format_.extraSize = Le16(header + 16);
  reader.Ascend(fmt);

  RiffReader::Chunk data;
  if (const RiffReader::Result result = reader.DescendChunk(riff, RiffReader::FourCc("data"), data)) {
    fail(__LINE__, "Can't mmioDescend into data chunk", result);
  }
  if (data.size == 0) {
    // Thrown without a code, as no call failed.
    fail(__LINE__, "Data chunk size is 0");
  }
  // The declared size is only believed as far as the file goes: a damaged or hostile size must not
  // decide how much memory is taken.
  const uint64_t present = reader.BytesPresent(data);
  if (present < data.size) {
    fail(__LINE__, "Can't mmioRead wave data", present);
  }
  samples_.resize(data.size);
  const std::size_t got = reader.Read(samples_.data(), samples_.size());
  if (got != samples_.size()) {
    fail(__LINE__, "Can't mmioRead wave data", got);
  }
}

}  // namespace wave
