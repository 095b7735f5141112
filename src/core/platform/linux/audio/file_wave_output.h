#pragma once

#include <string>

#include "platform/linux/audio/iwave_output.h"

namespace wave {

// Plays into a wave file instead of a sound card, at real-time pace, on any device id: the file holds
// exactly what would have been heard. Every opened stream starts the file afresh.
class FileWaveOutput : public IWaveOutput {
 public:
  explicit FileWaveOutput(std::string path);

  int Query(int device, const WaveFormat& format) override;
  // Fails with the errno of creating the file.
  int Open(int device, const WaveFormat& format, std::function<void()> done,
           std::unique_ptr<IWaveStream>& stream) override;

  const std::string& Path() const { return path_; }

 private:
  const std::string path_;
};

}  // namespace wave
