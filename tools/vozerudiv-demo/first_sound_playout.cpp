/*
 * Records the time of the first frame after arming that is not pure silence, and reads it back
 * through the shared note.
 */
#include "first_sound_playout.h"

#include <algorithm>

namespace demo {

void FirstSoundPlayout::Write(const std::int16_t* frame) {
  // The acquire load pairs with the release in Arm, and a nonzero first_ keeps the earliest time
  // from being overwritten.
  if (!note_->armed_.load(std::memory_order_acquire) || note_->first_.load(std::memory_order_relaxed) != 0) return;
  if (std::all_of(frame, frame + sonvex::kFrameSamples, [](std::int16_t sample) { return sample == 0; })) return;
  note_->first_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

std::optional<FirstSoundPlayout::Clock::time_point> FirstSoundPlayout::Note::FirstSound() const {
  const Clock::rep ticks = first_.load(std::memory_order_relaxed);
  if (ticks == 0) return std::nullopt;
  return Clock::time_point(Clock::duration(ticks));
}

}  // namespace demo
