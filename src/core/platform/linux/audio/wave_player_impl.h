#pragma once

#include <memory>
#include <string>

#include "brisolutils/thread_switcher.h"
#include "platform/linux/audio/iwave_output.h"
#include "platform/linux/audio/sound_impl.h"
#include "platform/wave_player.h"

namespace wave {

struct WavePlayback;

// Plays a sound on a device of an output from construction on. When the device reports the end
// of the sound, the player closes the device on its own thread and stays, doing nothing, until its
// owner destroys it; destroying it earlier stops the sound at once.
class WavePlayerImpl : public WavePlayer {
 public:
  // Loads the file and plays it on `output`.
  static std::unique_ptr<WavePlayerImpl> Create(const std::wstring& path, int device, bool loop,
                                                std::shared_ptr<IWaveOutput> output);

  WavePlayerImpl(std::shared_ptr<const SoundImpl> sound, int device, bool loop, std::shared_ptr<IWaveOutput> output);
  ~WavePlayerImpl() override;

  // True once the sound has played to its end; a looping sound never gets there.
  bool IsFinished() const { return finished_; }

 private:
  void OnDone();

  const std::shared_ptr<IWaveOutput> output_;
  // Brings the device's end-of-sound notice to the player's thread. It outlives the playback, whose
  // device may post to it until closed.
  ThreadSwitcher switcher_;
  std::unique_ptr<WavePlayback> playback_;
  bool finished_ = false;
};

}  // namespace wave
