#include "platform/linux/audio/wave_out_device.h"

#include <utility>

#include "platform/wave_exception.h"

namespace wave {

WaveOutDevice::WaveOutDevice(IWaveOutput& output, int device, const WaveFormat& format, std::function<void()> done) {
  if (const int result = output.Query(device, format)) {
    MDL_THROW(WaveException() << mdl::err_msg("waveOutOpen WAVE_FORMAT_QUERY failed") << mdl::err_code(result));
  }
  if (const int result = output.Open(device, format, std::move(done), stream_)) {
    MDL_THROW(WaveException() << mdl::err_msg("waveOutOpen failed") << mdl::err_code(result));
  }
}

void WaveOutDevice::Write(const std::vector<uint8_t>& samples, bool loop) {
  if (const int result = stream_->Write(samples.data(), samples.size(), loop)) {
    MDL_THROW(WaveException() << mdl::err_msg("waveOutWrite failed") << mdl::err_code(result));
  }
}

void WaveOutDevice::Reset() {
  if (const int result = stream_->Reset()) {
    MDL_THROW(WaveException() << mdl::err_msg("waveOutReset failed") << mdl::err_code(result));
  }
}

}  // namespace wave
