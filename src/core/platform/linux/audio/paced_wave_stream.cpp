/*
 * Hands one buffer to a consumer at the format's sample rate, on a thread that Write starts and
 * Stop joins. The done callback also runs on that thread, so it must not reset or destroy the
 * stream, since a thread can't join itself.
 */
#include "platform/linux/audio/paced_wave_stream.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace wave {

namespace {

// A sound card's period: how often frames are taken.
constexpr std::chrono::milliseconds kPeriod(10);

}  // namespace

PacedWaveStream::PacedWaveStream(const WaveFormat& format, std::function<void()> done, Consumer consumer)
    : format_(format), done_(std::move(done)), consumer_(std::move(consumer)) {}

PacedWaveStream::~PacedWaveStream() { Stop(); }

int PacedWaveStream::Write(const uint8_t* data, std::size_t size, bool loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (written_) {
    return kWaveStillPlaying;
  }
  written_ = true;
  // Cuts a partial last frame: 1003 bytes at blockAlign 4 become 1000. Run needs whole frames to
  // land exactly on the end of the buffer.
  thread_ = std::thread(&PacedWaveStream::Run, this, data, size - size % format_.blockAlign, loop);
  return kWaveOk;
}

int PacedWaveStream::Reset() {
  Stop();
  return kWaveOk;
}

void PacedWaveStream::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void PacedWaveStream::Run(const uint8_t* data, std::size_t size, bool loop) {
  typedef std::chrono::steady_clock Clock;
  const std::size_t frameBytes = format_.blockAlign;
  const Clock::time_point start = Clock::now();
  uint64_t taken = 0;  // frames since the start
  std::size_t position = 0;
  for (Clock::time_point tick = start;; tick += kPeriod) {
    if (size == 0 && !loop) {
      break;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_until(lock, tick, [this] { return stopping_; })) {
        // A stopped stream ends without calling done_.
        return;
      }
    }
    if (size == 0) {
      continue;  // nothing to loop over: plays silence until stopped
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    // Counting from the start keeps rounding from adding up: at 44100 Hz, 10 ms make 441 frames
    // due. A looped buffer of 100 frames is then handed over as four times 100 and once 41.
    const uint64_t due = uint64_t(elapsed.count()) * format_.samplesPerSec / 1000000;
    while (taken < due) {
      const std::size_t frames = std::size_t(std::min<uint64_t>(due - taken, (size - position) / frameBytes));
      consumer_(data + position, frames * frameBytes);
      taken += frames;
      taken_.store(static_cast<std::int64_t>(taken));
      position += frames * frameBytes;
      if (position == size) {
        if (!loop) {
          break;
        }
        position = 0;
      }
    }
    if (!loop && position == size) {
      break;
    }
  }
  done_();
}

}  // namespace wave
