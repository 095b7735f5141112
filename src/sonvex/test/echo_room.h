#pragma once

// A room for the echo canceller: a talker made of pulses and formants, a
// loudspeaker that distorts a little, a room impulse response with a direct
// path, early reflections and an exponentially decaying tail, microphone
// noise, and devices that hold audio and keep time the way the sound
// server's streams do (a playback buffer that drops a frame when full and
// waits to refill after running dry, a capture queue). A call between two
// engines on virtual clocks is run through it, with the near engine's frames
// late by a schedule when asked, and the echo that is left is measured on
// the near end's processed microphone. Shared by the tests and the
// benchmarks; it needs no test framework.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonvex {
class ICaptureDevice;
}

namespace mediatest {

// A microphone that plays `samples`, then silence.
std::unique_ptr<sonvex::ICaptureDevice> RecordingMicrophone(std::vector<std::int16_t> samples);

// Speech-like audio at 48 kHz, the same for a seed: talk spurts of voiced and
// unvoiced syllables (glottal pulses through three moving formants, or
// hissing noise), separated by short pauses; the talk is at `levelDbfs`
// (RMS while talking). Starts talking at once.
std::vector<std::int16_t> ArtificialVoice(std::uint32_t seed, double seconds, double levelDbfs, double pitchHz = 0);

// One tap of a room's impulse response.
struct RoomTap {
  std::size_t delay;  // samples at 48 kHz
  double gain;
};

struct RoomShape {
  double directMs = 1.0;        // loudspeaker to microphone
  double directGain = 0.3;      // of the loudspeaker's signal at the microphone
  double rt60Ms = 250;          // a furnished office
  double lengthMs = 350;        // where the tail is cut
  double reverberantDb = -6;    // tail energy against the direct path
  double distortion = 1.0;      // loudspeaker drive into tanh (0: linear)
  double noiseDbfs = -66;       // microphone and room noise, RMS
  std::uint32_t seed = 7;
};

std::vector<RoomTap> RoomResponse(const RoomShape& shape);

// When the near engine's audio thread runs late: for each 10 ms device tick,
// how many frames it runs (1 on time, 0 while stalled, more to catch up).
using FrameSchedule = std::function<int(std::int64_t tick)>;
FrameSchedule OnTime();
// Stalls of 1 to `maxStallFrames` frames starting at random (seeded) with
// `probability` per tick, each followed by the burst that catches up.
FrameSchedule Loaded(double probability, int maxStallFrames, std::uint32_t seed);

// How far the devices' latency reports are off: the sound server's estimate
// of the loudspeaker's place, in whole ms, is up to `playoutWobbleMs` short,
// and the capture latency counts a frame more than the queue holds with
// `captureFlip` (a frame arriving as it is read).
struct DeviceReports {
  int playoutWobbleMs = 1;
  double captureFlip = 0.2;
};

struct EchoCall {
  int bufferMs = 40;             // the playback buffer the device keeps
  double seconds = 10;
  RoomShape room;
  double farLevelDbfs = -20;     // the far talker at the far end's microphone
  // A near talker over the far one from this time on (seconds; < 0: none).
  double doubleTalkFrom = -1;
  double nearLevelDbfs = -24;
  bool echoCanceller = true, noiseSuppression = true, gainControl = true;
  const char* codec = "opus";
  FrameSchedule schedule;        // OnTime() when empty
  DeviceReports reports;
};

struct EchoWindow {
  double fromS;
  double erleDb;      // echo at the microphone against what is left of it, far end talking alone
  double nearLossDb;  // near talker at the microphone against the processed signal, both talking
  int echoFrames;     // frames that counted towards erleDb
  int doubleTalkFrames;
};

struct EchoResult {
  std::vector<EchoWindow> windows;  // 0.5 s each
  // Lowest ERLE of the windows from `fromS` on that the far end talked in
  // alone (windows with fewer than 10 such frames do not count).
  double MinErleFrom(double fromS, double toS = 1e9) const;
  double MeanErleFrom(double fromS, double toS = 1e9) const;
  double MeanNearLossDb() const;
  int playoutDrops = 0, playoutUnderruns = 0;
  std::string error;  // empty when the call ran
};

// Runs the call on virtual clocks: far engine (talker) -> near engine (room
// loudspeaker), near microphone (room) -> far engine.
EchoResult RunEchoCall(const EchoCall& call);

}  // namespace mediatest
