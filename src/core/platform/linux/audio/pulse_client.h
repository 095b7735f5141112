#pragma once
// The audio layer's client of the sound server (PulseAudio, or PipeWire through its PulseAudio
// protocol). The server's client library is asynchronous; this class runs its event loop on a
// thread of its own and offers the blocking calls that the device lists and line controls need,
// each bounded in time, and hands the server's change events to a handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// What a device port is for, as the server describes it.
enum class PortKind { Unknown, Speaker, Headphones, Headset, Handset, Line, Microphone, Aux, Digital };

struct SoundPort {
  std::string name;
  PortKind kind = PortKind::Unknown;
};

// One playback device (sink) or capture device (source).
struct SoundDevice {
  std::string name;          // the server's name: stable across restarts and reboots
  std::wstring description;  // for people
  std::uint32_t index = 0;   // the server's handle, valid while the server runs
  bool muted = false;
  std::uint32_t volume = 0;  // the loudest channel, 0 to kNormalVolume (and above when amplified)
  std::vector<SoundPort> ports;
  std::string activePort;
  std::string formFactor;  // device.form_factor: "headset", "speaker", "webcam", … or empty
};

// The server's volume of 100 %.
inline constexpr std::uint32_t kNormalVolume = 0x10000U;

enum class ServerEvent { DeviceAdded, DeviceChanged, DeviceRemoved, DefaultChanged, Disconnected };

struct ServerNotice {
  ServerEvent event;
  bool isOutput;        // DeviceAdded, DeviceChanged, DeviceRemoved: the device is a sink
  std::uint32_t index;  // the same events: the device's index
};

class PulseClient {
 public:
  // Which events reach the notice handler.
  enum Watch : unsigned { kWatchNothing = 0, kWatchSinks = 1, kWatchSources = 2, kWatchServer = 4 };
  // Runs on the client's own thread: hand the work on (ThreadSwitcher::Post), never call back into
  // the client from there.
  typedef std::function<void(const ServerNotice&)> NoticeHandler;

  // `server` empty: the user's server as the client library finds it (PULSE_SERVER, the session's
  // socket). Nothing is connected yet. Throws MixerException when no event loop can be made.
  PulseClient(std::string server, unsigned watch, NoticeHandler handler);
  ~PulseClient();
  PulseClient(const PulseClient&) = delete;
  PulseClient& operator=(const PulseClient&) = delete;

  // Connects unless connected (again, after the server went away) and subscribes to the watched
  // events. Every operation below connects first. Throws MixerException.
  void Connect();
  bool IsConnected() const;

  // Capture devices leave out the monitors of playback devices. Throw MixerException.
  std::vector<SoundDevice> ListDevices(bool isOutput);
  SoundDevice GetDevice(bool isOutput, const std::string& name);
  void SetMute(bool isOutput, const std::string& name, bool mute);
  // Sets the loudest channel to `volume` and keeps the balance between the channels.
  void SetVolume(bool isOutput, const std::string& name, std::uint32_t volume);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace audio
