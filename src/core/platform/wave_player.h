#pragma once

#include <memory>
#include <string>

#include "platform/wave_exception.h"

namespace wave {

// Plays one WAVE file on one output device, once or over and over, for ring tones and alert sounds.
// There is no other control: keep the player while the sound is to be heard, destroy it to stop.
//
// Create, run and destroy a player on one thread, the GUI thread: the end of playback reaches the
// player through that thread's GLib main context.
class WavePlayer {
 public:
  virtual ~WavePlayer() = default;

  // Loads the file and starts playing it at once on the output device `device` (-1: the default
  // output). Throws WaveException when the file does not load as a wave file or the device refuses
  // its format; nothing stays open then.
  static std::unique_ptr<WavePlayer> Create(const std::wstring& path, int device, bool loop);
};

}  // namespace wave
