#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/audio/pulse_client.h"

namespace audio {

// The sound server's playback and capture devices with their volume and mute state, kept up to
// date on a connection of its own. The connection comes back by itself when the server does
// (PulseAudio or PipeWire restarted): a lost or refused one is tried again after
// Timing::firstRetry, then twice as long each time up to Timing::lastRetry, and every new one
// subscribes to the server's events again and reads the lists afresh.
//
// A server that hangs holds up no caller for long: reads come from the copy kept here, and changes
// are sent and left to the server, whose report of them updates the copy later. Until then the copy
// shows the change as asked for, so that a read right after a change gives what was set. A change
// the server announced (another program's: the desktop's volume control) is read back at once; a
// read or change of that device waits for that report, up to Timing::announcedReport, so that it
// never works from a state older than the one announced (SetVolume keeps the balance the desktop
// just set). Any thread.
class ServerWatch {
 public:
  struct Timing {
    std::chrono::milliseconds firstRetry{200};
    std::chrono::milliseconds lastRetry{5000};
    // How long a read or change waits for the report of a change the server announced: the server
    // answered a moment ago, so only one that hangs right then takes this long.
    std::chrono::milliseconds announcedReport{500};
  };

  // The devices of one direction (capture devices without the monitors of playback devices), and
  // whether they are the server's now: false while the server is not reached.
  struct Devices {
    bool listed = false;
    std::vector<SoundDevice> devices;
  };

  // Unsubscribes on destruction; once that has returned, the function is not running and never
  // runs again.
  class Subscription {
   public:
    virtual ~Subscription() = default;
  };

  // `address` empty: the user's server as the client library finds it. Starts connecting at once;
  // throws MixerException when it can't start.
  explicit ServerWatch(std::string address);
  ServerWatch(std::string address, Timing timing);
  ~ServerWatch();
  ServerWatch(const ServerWatch&) = delete;
  ServerWatch& operator=(const ServerWatch&) = delete;

  Devices List(bool isOutput) const;
  // The device as the server last told it, nothing while the server is not reached or has none of
  // that name; once the report of a change the server announced for it is in.
  std::optional<SoundDevice> Find(bool isOutput, const std::string& name) const;

  // Sent, not waited for; nothing happens for a device the server does not have now. The volume is
  // that of the loudest channel, the balance between them kept as the server last reported it
  // (once the report of a change it announced is in).
  void SetMute(bool isOutput, const std::string& name, bool mute);
  void SetVolume(bool isOutput, const std::string& name, std::uint32_t volume);

  // `changed` runs on the watch's own thread whenever the copy changed as the server told it: a
  // device came, went or changed state, or the connection went or came back. Hand the work on
  // (ThreadSwitcher::Post); never call back into the watch from there. Not from `changed` itself.
  std::unique_ptr<Subscription> Subscribe(std::function<void()> changed);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace audio
