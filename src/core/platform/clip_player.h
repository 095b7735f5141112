#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wave {

// Plays one wave file at a time on the default output, with pause, seek and
// the position the listener has reached (taken from the output stream, not
// from the clock): the player of voice messages and call recordings. The
// file is read whole when loaded. Create, use and destroy on one thread, the
// GUI thread; the end of a sound reaches the player through that thread's
// GLib main context.
class ClipPlayer {
 public:
  enum State { Stopped = 0, Paused = 1, Playing = 2 };
  // Why a load failed.
  enum LoadResult { Loaded = 0, NotReadable = 1, UnsupportedFormat = 2 };

  virtual ~ClipPlayer() = default;

  // On the program's default output (VOZERUDIV_AUDIO_DEVICE, see
  // wave::CreateWaveOutput).
  static std::unique_ptr<ClipPlayer> Create();

  // False when sounds would go nowhere: no sound server answers and none
  // was named on purpose (the null output chosen by itself).
  virtual bool IsAvailable() const = 0;
  // Stops what plays and loads the file, stopped at its start.
  virtual LoadResult Load(const std::wstring& path) = 0;
  // Plays from the position (the start after a load, the pause's place
  // after a pause); false when nothing is loaded or the output refused.
  virtual bool Play() = 0;
  // Stops at the position reached; false when not playing.
  virtual bool Pause() = 0;
  // Stops and goes back to the start; false when nothing is loaded.
  virtual bool Stop() = 0;
  // Moves to the millisecond (clamped to the sound); playing goes on there.
  virtual bool Seek(std::int64_t ms) = 0;
  // Milliseconds from the start heard so far; -1 when nothing is loaded.
  virtual std::int64_t Tell() const = 0;
  // Milliseconds; -1 when nothing is loaded.
  virtual std::int64_t Length() const = 0;
  // At the end of the sound the player is stopped with Tell() == Length().
  virtual State GetState() const = 0;
  // Runs on the GUI thread when a sound has played to its end.
  virtual void SetEndHandler(std::function<void()> handler) = 0;
};

}  // namespace wave
