#pragma once

namespace sonvex {

// The media threads' real-time priority: under the sound server's own
// threads (which ask for 5), over everything that is not real-time.
inline constexpr int kMediaThreadPriority = 4;

// What a thread that must keep the audio's pace got from the system.
enum class ThreadPriority {
  kRealtime,  // round-robin real-time scheduling
  kRaised,    // a better nice level only
  kNormal,    // neither was allowed: it runs as it was
};

// Asks for round-robin real-time scheduling of the calling thread at
// `priority` (1-99, kept low: below the sound server's own threads), not
// passed on to processes it starts; where that is not allowed, a nice level
// of -11; where that is not allowed either, leaves the thread as it was.
// A busy machine otherwise gives the audio thread its turn tens of ms late:
// the loudspeaker runs dry, the microphone's frames come in bursts and the
// echo canceller meets an echo that moves.
ThreadPriority RaiseThreadPriority(int priority);

const char* Describe(ThreadPriority priority);

}  // namespace sonvex
