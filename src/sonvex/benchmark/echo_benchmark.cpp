// The echo canceller in a modelled room (test/echo_room.h): a call whose far
// end talks with an artificial voice, heard by the near end's microphone
// through a distorting loudspeaker and a room of 250 ms reverberation, behind
// a 40 or 120 ms playback buffer, with latency reports a little off the way
// a sound server's are; on time (loaded 0), or with the near end's audio
// thread late at random (1: up to 60 ms about once a second; 2: up to 150 ms
// three times a second), so that the playback buffer runs dry or overflows
// as on a loaded machine. Virtual clocks: the figures are the same on every
// run and on any machine.
//
//   build/src/sonvex/benchmark/sonvex_benchmarks --benchmark_filter=EchoRoom
//
// erle_*: echo at the microphone against what is left of it on the processed
// microphone, over 0.5 s windows while only the far end talks (erle_2s: the
// window from 1.5 to 2 s; erle_min_after_2s: the lowest from 2 s on);
// near_loss_db: how far the near talker is taken down while both talk.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "echo_room.h"

namespace {

void EchoRoom(benchmark::State& state) {
  mediatest::EchoCall call;
  call.bufferMs = static_cast<int>(state.range(0));
  call.seconds = 12;
  call.doubleTalkFrom = 9;
  // Light load: a stall of up to 60 ms about once a second; heavy: up to
  // 150 ms three times a second.
  if (state.range(1) == 1) call.schedule = mediatest::Loaded(0.01, 6, 11);
  if (state.range(1) == 2) call.schedule = mediatest::Loaded(0.03, 15, 11);
  mediatest::EchoResult result;
  for (auto _ : state) result = mediatest::RunEchoCall(call);
  if (!result.error.empty()) {
    state.SkipWithError(result.error.c_str());
    return;
  }
  state.counters["erle_1s"] = result.MinErleFrom(0.5, 1.0);
  state.counters["erle_2s"] = result.MinErleFrom(1.5, 2.0);
  state.counters["erle_min_after_2s"] = result.MinErleFrom(2.0, 9.0);
  state.counters["erle_steady"] = result.MeanErleFrom(6.0, 9.0);
  state.counters["near_loss_db"] = result.MeanNearLossDb();
  state.counters["drops"] = result.playoutDrops;
  state.counters["underruns"] = result.playoutUnderruns;
  std::string line;
  for (const auto& w : result.windows)
    if (w.echoFrames >= 10) line += " " + std::to_string(static_cast<int>(w.erleDb));
  std::printf("EchoRoom/%d/%d ERLE per 0.5 s:%s\n", call.bufferMs, static_cast<int>(state.range(1)), line.c_str());
}
BENCHMARK(EchoRoom)
    ->ArgNames({"buffer_ms", "loaded"})
    ->Args({40, 0})
    ->Args({120, 0})
    ->Args({40, 1})
    ->Args({120, 1})
    ->Args({40, 2})
    ->Args({120, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

