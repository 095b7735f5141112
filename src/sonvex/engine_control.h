#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sonvex {

class ICaptureDevice;
class IPlayoutDevice;
class IDeviceLayer;

// What the library offers beyond the voice-engine interfaces: its devices,
// its clock and the properties of its sound-server streams.
class EngineControl {
 public:
  // Replace the device in use (null: the null device). Any time.
  virtual void SetCaptureDevice(std::unique_ptr<ICaptureDevice> device) = 0;
  virtual void SetPlayoutDevice(std::unique_ptr<IPlayoutDevice> device) = 0;
  // The devices VoEHardware lists and opens; the null devices until set.
  virtual void SetDeviceLayer(std::shared_ptr<IDeviceLayer> layer) = 0;

  // Before Init: no audio thread; time moves only by RunFrames, which runs
  // that many 10 ms frames on the calling thread.
  virtual void UseVirtualClock() = 0;
  virtual void RunFrames(int frames) = 0;
  // Milliseconds of engine time since Init.
  virtual std::int64_t NowMs() const = 0;

  // Least delay the jitter buffers keep, in ms (default 20).
  virtual void SetMinimumJitterDelayMs(int ms) = 0;
  // Current delay of a channel's jitter buffer in ms, -1 for no channel.
  virtual int JitterDelayMs(int channel) = 0;

  // Called with each 10 ms frame a channel decoded (48 kHz), on the audio
  // thread; empty function removes it.
  virtual void SetReceivedAudioTap(int channel,
                                   std::function<void(const std::int16_t*, std::size_t)> tap) = 0;
  // Called with each 10 ms microphone frame once the echo canceller, noise
  // suppressor and gain control have had it (48 kHz), on the audio thread;
  // empty function removes it.
  virtual void SetProcessedMicrophoneTap(std::function<void(const std::int16_t*, std::size_t)> tap) = 0;
  // Packets the library's own encoders made since the engine was created:
  // calls sending the same microphone with the same codec share them.
  virtual std::uint64_t PacketsEncoded() const = 0;

 protected:
  virtual ~EngineControl() = default;
};

}  // namespace sonvex
