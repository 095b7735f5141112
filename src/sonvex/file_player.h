#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonvex {

// A WAVE file played into a channel's output, converted to the engine's
// rate once when it is opened.
class FilePlayer {
 public:
  // Open() false: not a readable 16-bit PCM WAVE file.
  bool Open(const std::string& path, bool loop, float scale);
  // Adds the next frame to `mix`; false once the file has ended.
  bool Mix(std::int32_t* mix);

 private:
  std::vector<std::int16_t> samples_;
  std::size_t position_ = 0;
  bool loop_ = false;
  float scale_ = 1.0f;
};

}  // namespace sonvex
