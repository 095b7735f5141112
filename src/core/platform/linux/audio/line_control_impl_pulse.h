#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "brisolutils/thread_switcher.h"
#include "platform/line_control.h"
#include "platform/linux/audio/server_watch.h"

namespace audio {
class SoundServer;
}

namespace wave {

// A line control over the volume and mute state of one sink or source, by its name, as the sound
// server's watch (audio::ServerWatch) keeps it: reads and changes never wait for the server, and
// the control follows the device through restarts of the server and through the device going and
// coming back. When the watch reports a change, the control signals what differs from the state
// it saw last.
class LineControlImplPulse : public LineControl {
 public:
  // A device whose state the watch does not have yet has it signalled when it comes.
  LineControlImplPulse(std::shared_ptr<audio::SoundServer> server, bool isOutput, std::string name);
  ~LineControlImplPulse() override;

  bool HasMuteControl() override { return true; }
  bool GetMute() override;
  void SetMute(bool mute) override;
  void SetVolume(int volume) override;
  int GetVolume() override;

  // On the creating thread: raises mute changed and volume changed for what differs from the
  // state seen last.
  void OnVolumeNotification(bool muted, int volume);

 private:
  // The device as the watch has it; throws MixerException when the server or the device is not
  // there now.
  audio::SoundDevice Current() const;
  void OnChangeReport();

  ThreadSwitcher switcher_;
  const std::shared_ptr<audio::SoundServer> server_;
  audio::ServerWatch& watch_;
  const bool isOutput_;
  const std::string name_;
  // One look at the watch is enough for any number of reports that came before it.
  std::atomic<bool> reportPending_{false};
  std::optional<bool> cachedMute_;
  std::optional<int> cachedVolume_;
  // A slot may delete the control while it is told of a change.
  std::shared_ptr<bool> alive_;
  // Last, so that no report arrives at a control half gone.
  std::unique_ptr<audio::ServerWatch::Subscription> subscription_;
};

}  // namespace wave
