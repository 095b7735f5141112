#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "brisolutils/thread_switcher.h"
#include "platform/line_control.h"
#include "platform/linux/audio/pulse_client.h"

namespace wave {

// A line control over the volume and mute state of one sink or source of the sound server. The
// server reports that the device changed; the control reads its state and signals what differs
// from the state it saw last.
class LineControlImplPulse : public LineControl {
 public:
  LineControlImplPulse(const std::shared_ptr<audio::SoundServer>& server, bool isOutput, int waveDeviceId);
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
  void OnNotice(const audio::ServerNotice& notice);
  void OnChangeReport();
  audio::SoundDevice Read();

  ThreadSwitcher switcher_;
  const bool isOutput_;
  std::string name_;
  // The device's index on the server, for telling its reports from those of other devices.
  std::atomic<std::uint32_t> index_;
  // One read is enough for any number of reports that came before it.
  std::atomic<bool> reportPending_{false};
  bool cachedMute_ = false;
  int cachedVolume_ = 0;
  // A slot may delete the control while it is told of a change.
  std::shared_ptr<bool> alive_;
  // Last, so that its thread has stopped before anything it reports to goes.
  audio::PulseClient client_;
};

}  // namespace wave
