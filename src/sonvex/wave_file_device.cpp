/*
 * Lets WAVE files stand in for the microphone and the loudspeaker. The capture side loads and
 * resamples the whole file up front, so reading a frame is only copying from memory; the playout
 * side passes each frame on to a WaveWriter.
 */
#include "sonvex/wave_file_device.h"

#include <algorithm>

#include "sonvex/resampler.h"
#include "sonvex/wave_file.h"

namespace sonvex {

WaveFileCaptureDevice::WaveFileCaptureDevice(const std::string& path, bool loop) : loop_(loop) {
  WaveData data;
  // On failure samples_ stays empty, which IsOpen reports and Read turns into silence.
  if (!ReadWaveFile(path, data)) return;
  Resampler resampler(data.sampleRate, kEngineRateHz);
  resampler.Process(data.samples.data(), data.samples.size(), samples_);
}

bool WaveFileCaptureDevice::Read(std::int16_t* frame) {
  std::size_t written = 0;
  while (written < kFrameSamples) {
    if (position_ >= samples_.size()) {
      // Without the check for empty samples, a looping device with no audio would spin here
      // forever.
      if (!loop_ || samples_.empty()) break;
      position_ = 0;
    }
    std::size_t n = std::min(kFrameSamples - written, samples_.size() - position_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), n, frame + written);
    written += n;
    position_ += n;
  }
  std::fill(frame + written, frame + kFrameSamples, std::int16_t{0});
  return true;
}

WaveFilePlayoutDevice::WaveFilePlayoutDevice(const std::string& path)
    : writer_(std::make_unique<WaveWriter>(path, kEngineRateHz)) {}

WaveFilePlayoutDevice::~WaveFilePlayoutDevice() = default;

bool WaveFilePlayoutDevice::IsOpen() const { return writer_->IsOpen(); }

void WaveFilePlayoutDevice::Write(const std::int16_t* frame) { writer_->Append(frame, kFrameSamples); }

}  // namespace sonvex
