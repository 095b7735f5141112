#pragma once
// What baresip's carol heard in a call, at 48 kHz.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "baresip_peer.h"
#include "sonvex/resampler.h"
#include "sonvex/wave_file.h"
#include "support/glib_loop.h"

namespace sdptest {

inline std::vector<std::int16_t> Resample(const sonvex::WaveData& data) {
  sonvex::Resampler resampler(data.sampleRate, 48000);
  std::vector<std::int16_t> out;
  resampler.Process(data.samples.data(), data.samples.size(), out);
  return out;
}

// Once baresip has finished the file (it writes the sizes as it closes it).
inline std::vector<std::int16_t> HeardByCarol(const sipfixture::BaresipPeer& carol) {
  sonvex::WaveData data;
  testsupport::RunLoopUntil(
      [&] {
        const std::string path = carol.ReceivedWave();
        return !path.empty() && sonvex::ReadWaveFile(path, data) && !data.samples.empty();
      },
      std::chrono::seconds(5));
  return data.sampleRate == 48000 || data.samples.empty() ? data.samples : Resample(data);
}

}  // namespace sdptest
