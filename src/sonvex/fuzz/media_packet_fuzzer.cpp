// Datagrams from a peer, as RTP and as RTCP, into a channel that receives
// and plays with every codec's payload type bound: the parsers, the jitter
// buffer, the decoders and the DTMF reader must take any bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sonvex/engine_control.h"
#include "sonvex/rtcp.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_network.h"

namespace {

struct Engine {
  Engine() {
    engine = sonvex::Sonvex::CreateVoiceEngine();
    base = sonvex::Sonvex::GetVoEBase(engine);
    network = sonvex::Sonvex::GetVoENetwork(engine);
    control = sonvex::Sonvex::GetEngineControl(engine);
    control->UseVirtualClock();
    base->Init();
    channel = base->CreateChannel();
    base->StartReceive(channel);
    base->StartPlayout(channel);
  }
  webrtc::VoiceEngine* engine;
  std::shared_ptr<webrtc::VoEBase> base;
  std::shared_ptr<webrtc::VoENetwork> network;
  std::shared_ptr<sonvex::EngineControl> control;
  int channel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine e;
  sonvex::RtpHeader h;
  sonvex::ParseRtpHeader(data, size, h);
  sonvex::RtcpInfo info;
  sonvex::ParseRtcp(data, size, 0, info);
  if (size > 0) {
    e.network->ReceivedRTPPacket(e.channel, data, size);
    e.network->ReceivedRTCPPacket(e.channel, data, size);
  }
  e.control->RunFrames(2);
  return 0;
}
