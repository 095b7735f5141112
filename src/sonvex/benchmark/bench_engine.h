/*
 * Gives a benchmark run its two ingredients: CPU load that lasts as long as its object, and a
 * voice engine with its interfaces fetched at construction. Bind then adds the channel and
 * transport, and returns the port the other side sends to. Destruction undoes this in reverse, the
 * transport before the engine.
 */
#pragma once

// What the real-clock benchmarks share: threads of busy loops as a load,
// and an engine with one channel and its UDP transport on loopback.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_network.h"
#include "sonvex/voice_channel_transport.h"
#include "support/free_port.h"

namespace pulsebench {

// Busy loops on `count` threads until Stop or the end of the object.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        // volatile keeps the compiler from dropping the additions, so the thread really burns its
        // core.
        volatile std::uint64_t spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
  }
  ~BusyLoops() { Stop(); }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;
  // May be called again, as the destructor does after an explicit Stop: joined threads are no
  // longer joinable and are skipped.
  void Stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

struct Engine {
  Engine() {
    engine = sonvex::Sonvex::CreateVoiceEngine();
    base = sonvex::Sonvex::GetVoEBase(engine);
    control = sonvex::Sonvex::GetEngineControl(engine);
    network = sonvex::Sonvex::GetVoENetwork(engine);
    codec = sonvex::Sonvex::GetVoECodec(engine);
    processing = sonvex::Sonvex::GetVoEAudioProcessing(engine);
  }
  ~Engine() {
    // Members outlive this body, so without the reset the transport would still hold its raw
    // network pointer after the engine's deletion.
    transport.reset();
    sonvex::Sonvex::DeleteVoiceEngine(engine);
  }
  std::uint16_t Bind() {
    channel = base->CreateChannel();
    transport = std::make_unique<sonvex::VoiceChannelTransport>(network.get(), channel, false);
    // A port found free can be taken before it is bound, so each failure tries a fresh one; 0
    // means all 50 failed.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const std::uint16_t port = testsupport::FreeUdpPorts(2);
      if (transport->SetLocalReceiver(port, "127.0.0.1") == 0) return port;
    }
    return 0;
  }
  webrtc::VoiceEngine* engine;
  std::shared_ptr<webrtc::VoEBase> base;
  std::shared_ptr<sonvex::EngineControl> control;
  std::shared_ptr<webrtc::VoENetwork> network;
  std::shared_ptr<webrtc::VoECodec> codec;
  std::shared_ptr<webrtc::VoEAudioProcessing> processing;
  std::unique_ptr<sonvex::VoiceChannelTransport> transport;
  int channel = -1;
};

}  // namespace pulsebench
