#pragma once

#include <cstddef>

namespace webrtc {

// The sending side of a channel's network: packets as they go on the wire
// (encrypted already when the channel has external encryption). Called on
// the audio thread.
class Transport {
 public:
  virtual int SendPacket(int channel, const void* data, std::size_t len) = 0;
  virtual int SendRTCPPacket(int channel, const void* data, std::size_t len) = 0;

 protected:
  virtual ~Transport() = default;
};

class VoENetwork {
 public:
  // Not owned; never called after the deregistration has returned.
  virtual int RegisterExternalTransport(int channel, Transport& transport) = 0;
  virtual int DeRegisterExternalTransport(int channel) = 0;
  // Datagrams received for a channel, as they came off the wire; any thread.
  virtual int ReceivedRTPPacket(int channel, const void* data, std::size_t len) = 0;
  virtual int ReceivedRTCPPacket(int channel, const void* data, std::size_t len) = 0;

 protected:
  virtual ~VoENetwork() = default;
};

}  // namespace webrtc
