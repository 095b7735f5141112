#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace sonvex {

// Event codes 0..15 of RFC 4733 as the digits they stand for, and back
// (-1 for anything else).
char DtmfDigit(int eventCode);
int DtmfEventCode(char digit);

// DTMF tone pairs at 8000 Hz (spandsp).
class DtmfToneGenerator {
 public:
  DtmfToneGenerator();
  ~DtmfToneGenerator();
  DtmfToneGenerator(const DtmfToneGenerator&) = delete;
  DtmfToneGenerator& operator=(const DtmfToneGenerator&) = delete;

  // levelDbm0 is the level of each of the two tones.
  bool Start(int eventCode, int lengthMs, int levelDbm0);
  bool Active() const { return active_; }
  // Writes `samples` samples: tone while active, silence after.
  void Generate(std::int16_t* audio, std::size_t samples);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool active_ = false;
};

// Reports the start (end = false) and end of each tone pair heard in 8000 Hz
// audio.
class DtmfToneDetector {
 public:
  using Report = std::function<void(int eventCode, bool end)>;
  explicit DtmfToneDetector(Report report);
  ~DtmfToneDetector();
  DtmfToneDetector(const DtmfToneDetector&) = delete;
  DtmfToneDetector& operator=(const DtmfToneDetector&) = delete;

  void Feed(const std::int16_t* audio, std::size_t samples);

 private:
  static void OnTone(void* self, int code, int level, int delay);
  struct State;
  std::unique_ptr<State> state_;
  Report report_;
  int current_ = -1;
};

}  // namespace sonvex
