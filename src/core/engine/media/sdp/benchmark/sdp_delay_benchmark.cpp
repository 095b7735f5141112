// Mouth-to-ear delay of calls placed by the SDP channel, on loopback.
//
//   build/src/core/engine/media/sdp/benchmark/sdp_benchmarks
//
// Our microphone sends a 200 ms 1 kHz burst every second and our speaker
// notes when each comes back, on the wall clock (PCMU, 20 ms packets):
//   through_baresip_ms  the round trip through baresip, which sends back what
//                       it hears (its jitter buffer, decoder, audio bridge
//                       and encoder between its receive and its send)
//   ours_ms             the round trip through sipp's RTP echo, which returns
//                       each packet as it comes: our own mouth to ear (send
//                       path plus receive path with its jitter buffer)
//   baresip_ms          through_baresip_ms - ours_ms: baresip's own mouth to
//                       ear with ideal devices, what a baresip-to-baresip call
//                       adds per direction besides the network
//   ratio               ours_ms / baresip_ms
// Both calls run in the same process one after the other on the same machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "baresip_peer.h"
#include "burst_devices.h"
#include "engine/media/sdp/test/sdp_channel_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One call to `target` for `seconds`; the median burst round trip in ms, -1
// when the call did not connect.
double RoundTripMs(const std::string& target, int seconds) {
  sdptest::SdpChannelRig rig(nullptr, {"pcmu/8000", "telephone-event/8000"});
  auto* mic = new benchmarkdevices::BurstMicrophone;
  auto* ear = new benchmarkdevices::OnsetSpeaker;
  const auto control = rig.voiceEngine->GetEngineControl();
  control->SetCaptureDevice(std::unique_ptr<sonvex::ICaptureDevice>(mic));
  control->SetPlayoutDevice(std::unique_ptr<sonvex::IPlayoutDevice>(ear));
  auto channel = rig.Outgoing(target, mdl::Off);
  if (!sdptest::PlaceCall(*channel)) return -1;
  testsupport::RunLoopFor(std::chrono::milliseconds(seconds * 1000));
  std::vector<double> delays;
  {
    std::lock_guard<std::mutex> a(mic->mutex);
    std::lock_guard<std::mutex> b(ear->mutex);
    delays = benchmarkdevices::BurstDelaysMs(mic->starts, ear->onsets);
  }
  channel->End();
  testsupport::RunLoopFor(300ms);
  // The first burst meets a jitter buffer that is still settling.
  if (delays.size() > 1) delays.erase(delays.begin());
  return Median(delays);
}

void MouthToEar(benchmark::State& state) {
  for (auto _ : state) {
    sipfixture::BaresipPeer::Media media;
    media.echo = true;
    sipfixture::BaresipPeer carol(0, "", "", media);
    const double throughBaresip = RoundTripMs(carol.Uri(), 8);
    sipfixture::SippPeer sipp("uas_answer.xml", {"-rtp_echo"});
    const double ours = RoundTripMs("<sip:service@" + sipp.Address() + ";transport=tcp>", 8);
    state.counters["through_baresip_ms"] = throughBaresip;
    state.counters["ours_ms"] = ours;
    state.counters["baresip_ms"] = throughBaresip - ours;
    state.counters["ratio"] = throughBaresip > ours ? ours / (throughBaresip - ours) : -1;
  }
}
BENCHMARK(MouthToEar)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
