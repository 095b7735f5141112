#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/audio/sound.h"
#include "platform/linux/audio/wave_format.h"

namespace wave {

// A wave file in memory: its format header and the bytes of its "data" chunk.
class SoundImpl : public Sound {
 public:
  // Reads the first "RIFF" chunk of the file, its "fmt " chunk and the "data" chunk after it;
  // other chunks are skipped. Throws WaveException, carrying the path in err_source_filename, when
  // the file is not such a file or is damaged.
  explicit SoundImpl(const std::wstring& path);

  const WaveFormat& Format() const { return format_; }
  const std::vector<uint8_t>& Samples() const { return samples_; }

 private:
  WaveFormat format_;
  std::vector<uint8_t> samples_;
};

}  // namespace wave
