#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/audio/iwave_stream.h"
#include "platform/linux/audio/wave_format.h"

struct pa_operation;
struct pa_stream;

namespace wave {

class PulseConnection;

// A playback stream on the sound server, fed from the loop thread as the server asks for data.
class PulseWaveStream : public IWaveStream {
 public:
  // Connects a paused stream to the sink (empty: the default sink). 0, or libpulse's error number.
  static int Open(std::shared_ptr<PulseConnection> connection, const std::string& sink, const WaveFormat& format,
                  std::function<void()> done, std::chrono::milliseconds timeout,
                  std::unique_ptr<IWaveStream>& stream);
  ~PulseWaveStream() override;

  int Write(const uint8_t* data, std::size_t size, bool loop) override;
  int Reset() override;
  // From the server's timing of the stream (interpolated between its updates).
  std::int64_t PlayedFrames() const override;

 private:
  struct StreamUnref {
    void operator()(pa_stream* stream) const;
  };
  struct OperationUnref {
    void operator()(pa_operation* operation) const;
  };

  PulseWaveStream(std::shared_ptr<PulseConnection> connection, const WaveFormat& format, std::function<void()> done);

  static void OnState(pa_stream* stream, void* self);
  static void OnWritable(pa_stream* stream, std::size_t bytes, void* self);
  static void OnDrained(pa_stream* stream, int success, void* self);

  // The rest run with the loop's lock held.
  void Feed(std::size_t bytes);
  void Finish();
  void CancelDrain();

  const std::shared_ptr<PulseConnection> connection_;
  const std::size_t frameBytes_;
  const std::uint32_t rate_;
  const std::function<void()> done_;
  std::unique_ptr<pa_stream, StreamUnref> stream_;
  std::unique_ptr<pa_operation, OperationUnref> drain_;
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  bool loop_ = false;
  bool written_ = false;
  bool playing_ = false;
  std::vector<uint8_t> rounds_;  // a looping buffer, repeated up to what the server asked for
};

}  // namespace wave
