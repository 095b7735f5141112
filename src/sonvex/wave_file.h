#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sonvex {

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A 16-bit PCM WAVE file read whole; channels are mixed down to mono.
struct WaveData {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};
// False for a file that is missing, not RIFF/WAVE, not 16-bit PCM, or cut
// short in its header.
bool ReadWaveFile(const std::string& path, WaveData& out);

// Writes mono 16-bit PCM; the sizes in the header are right after every
// Append (a reader never sees a file whose header lies about its length).
class WaveWriter {
 public:
  WaveWriter(const std::string& path, int sampleRate);
  bool IsOpen() const { return file_ != nullptr; }
  void Append(const std::int16_t* samples, std::size_t count);

 private:
  void WriteHeader();
  FileHandle file_;
  int sampleRate_;
  std::uint32_t dataBytes_ = 0;
};

}  // namespace sonvex
