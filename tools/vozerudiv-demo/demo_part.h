#pragma once

#include <string>

namespace demo {

// An executable beside vozerudiv-demo that does the work of some of its
// modes. Each links only what its modes need, so that a run maps the
// libraries of the work in hand and no others.
struct Part {
  // Its file name, beside vozerudiv-demo.
  const char* file;
  // What cannot be done without it, as the message says it.
  const char* work;
};

// No arguments: the look at this machine (the log, the job queue, the
// notification centre, the text conversions, the platform layer): no engine.
inline constexpr Part kLookPart{"vozerudiv-demo-look", "look at this machine"};
// --headsets: the HID telephony layer and the platform layer: no engine.
inline constexpr Part kHeadsetsPart{"vozerudiv-demo-headsets", "watch the headsets"};
// Every other mode: signing in, the address books, the sign-in dialog's
// prefill: the whole engine.
inline constexpr Part kEnginePart{"vozerudiv-demo-engine", "run the engine"};

// The part's file in the folder of the running executable; empty when the
// running executable's own file cannot be told.
std::string PartPath(const Part& part);

// Replaces this process by the part with the same arguments, environment,
// standard streams and process id, so that a signal or a wait meant for the
// demonstration reaches the part. Returns only when the part cannot be
// started, having said why on standard error: 127 when it is not there, 126
// when it is there but cannot be run.
int RunPart(const Part& part, char** argv);

}  // namespace demo
