#pragma once

#include <cstddef>
#include <cstdint>

namespace webrtc::test {

// Receives what a UDP transport's sockets read, on the library's receive
// thread.
class UdpTransportData {
 public:
  virtual ~UdpTransportData() = default;
  virtual void IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                                 std::uint16_t fromPort) = 0;
  virtual void IncomingRTCPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                                  std::uint16_t fromPort) = 0;
};

}  // namespace webrtc::test
