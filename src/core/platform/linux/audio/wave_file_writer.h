#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/audio/wave_format.h"

namespace wave {

// Writes a wave file as its samples arrive; the file is a complete wave file after every Append.
class WaveFileWriter {
 public:
  // Creates or empties the file and writes the headers: 0, or the errno of the failure.
  static int Create(const std::string& path, const WaveFormat& format, std::unique_ptr<WaveFileWriter>& writer);
  ~WaveFileWriter();
  WaveFileWriter(const WaveFileWriter&) = delete;
  WaveFileWriter& operator=(const WaveFileWriter&) = delete;

  // A failure is logged once; the samples that did not fit are lost.
  void Append(const uint8_t* data, std::size_t size);

 private:
  WaveFileWriter(int fd, std::string path, uint32_t headerSize);
  bool WriteAt(uint64_t offset, const void* data, std::size_t size);

  const int fd_;
  const std::string path_;
  const uint32_t headerSize_;
  uint32_t dataSize_ = 0;
  bool failed_ = false;
};

}  // namespace wave
