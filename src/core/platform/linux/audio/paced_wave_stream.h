#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/linux/audio/iwave_stream.h"
#include "platform/linux/audio/wave_format.h"

namespace wave {

// Takes the frames of its buffer at the pace a sound card would play them and hands them to a
// consumer instead of a sound card, on a thread of its own. So playing, finishing and looping take
// as long as they would with sound hardware.
class PacedWaveStream : public IWaveStream {
 public:
  // Receives the frames in play order; runs on the stream's thread.
  typedef std::function<void(const uint8_t* data, std::size_t size)> Consumer;

  PacedWaveStream(const WaveFormat& format, std::function<void()> done, Consumer consumer);
  ~PacedWaveStream() override;

  int Write(const uint8_t* data, std::size_t size, bool loop) override;
  int Reset() override;
  std::int64_t PlayedFrames() const override { return taken_.load(); }

 private:
  void Run(const uint8_t* data, std::size_t size, bool loop);
  void Stop();

  const WaveFormat format_;
  const std::function<void()> done_;
  const Consumer consumer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool written_ = false;
  // Frames handed to the consumer since the start.
  std::atomic<std::int64_t> taken_{0};
  std::thread thread_;
};

}  // namespace wave
