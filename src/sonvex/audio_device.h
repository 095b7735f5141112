#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonvex {

// The audio thread works in 10 ms frames of 48 kHz mono 16-bit audio.
inline constexpr int kEngineRateHz = 48000;
inline constexpr std::size_t kFrameSamples = 480;

// Where the microphone signal comes from. Read is called once per frame on
// the audio thread; false gives a frame of silence.
class ICaptureDevice {
 public:
  virtual ~ICaptureDevice() = default;
  virtual bool Read(std::int16_t* frame) = 0;
  // Audio held between the microphone and Read, for echo alignment.
  virtual int LatencyMs() const { return 0; }
  // Where the frame just read starts in the device's own count of samples,
  // what it dropped or filled in counted too (-1: it keeps no count; then
  // the frames read are the count). A frame dropped to bring the delay back
  // moves the microphone's clock on by a frame that was never read.
  virtual std::int64_t Position() const { return -1; }
  // After a Read that found nothing: whether the audio is late rather
  // than not there (a sound server that has delivered, slow under load,
  // whose backlog comes later). The engine then waits for it and sends it
  // when it comes, instead of a frame of silence in its place.
  virtual bool IsLate() const { return false; }
};

// Where the mixed output goes; Write is called once per frame.
class IPlayoutDevice {
 public:
  virtual ~IPlayoutDevice() = default;
  virtual void Write(const std::int16_t* frame) = 0;
  // Audio held between Write and the loudspeaker, for echo alignment.
  virtual int LatencyMs() const { return 0; }
  // False when the last Write did not keep its frame (a full buffer drops
  // it rather than wait): the echo canceller follows what is played.
  virtual bool KeptLastFrame() const { return true; }
};

struct AudioDeviceInfo {
  std::string name;  // as shown to the user, UTF-8
  std::string guid;  // the device's own identifier
};

// A family of devices (the sound server, the null devices).
class IDeviceLayer {
 public:
  virtual ~IDeviceLayer() = default;
  virtual std::vector<AudioDeviceInfo> PlayoutDevices() = 0;
  virtual std::vector<AudioDeviceInfo> RecordingDevices() = 0;
  // Null when the device cannot be opened.
  virtual std::unique_ptr<IPlayoutDevice> OpenPlayout(const AudioDeviceInfo& device) = 0;
  virtual std::unique_ptr<ICaptureDevice> OpenRecording(const AudioDeviceInfo& device) = 0;
};

}  // namespace sonvex
