#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "sonvex/audio_device.h"

namespace demo {

// A loudspeaker that plays nothing and notes when the first frame with
// sound in it (any sample off zero) was written once the note is armed: the
// moment a caller would first hear the far end. Armed at the answer, so the
// local ring-back does not count. The note outlives the device, which
// belongs to the voice engine.
class FirstSoundPlayout : public sonvex::IPlayoutDevice {
 public:
  using Clock = std::chrono::steady_clock;

  // Written on the audio thread, read on any.
  class Note {
   public:
    void Arm() { armed_.store(true, std::memory_order_release); }
    std::optional<Clock::time_point> FirstSound() const;

   private:
    friend class FirstSoundPlayout;
    // Clock ticks since its epoch; 0 until sound was written.
    std::atomic<Clock::rep> first_{0};
    std::atomic<bool> armed_{false};
  };

  explicit FirstSoundPlayout(std::shared_ptr<Note> note) : note_(std::move(note)) {}
  void Write(const std::int16_t* frame) override;

 private:
  std::shared_ptr<Note> note_;
};

}  // namespace demo
