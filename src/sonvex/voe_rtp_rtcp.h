#pragma once

#include <cstdint>

namespace webrtc {

// What a channel knows of its RTP session. The receive figures (fraction
// lost, cumulative lost, extended highest sequence number, jitter) are those
// of the last receiver report this channel sent; rttMs comes from the
// remote's last report about our stream, -1 until there is one.
struct CallStatistics {
  unsigned short fractionLost = 0;  // 0..255, loss in the last report interval, Q8
  unsigned int cumulativeLost = 0;
  unsigned int extendedMax = 0;
  unsigned int jitterSamples = 0;  // in samples of the receive codec's RTP clock
  int rttMs = -1;
  std::uint64_t bytesSent = 0;
  int packetsSent = 0;
  std::uint64_t bytesReceived = 0;
  int packetsReceived = 0;
};

class VoERTP_RTCP {
 public:
  virtual int SetRTCPStatus(int channel, bool enable) = 0;
  virtual int GetRTCPStatus(int channel, bool& enabled) = 0;
  virtual int GetRTCPStatistics(int channel, CallStatistics& stats) = 0;
  // From the remote's last sender report and its report block about our
  // stream; -1 until one has arrived. playoutTimestamp is the RTP timestamp
  // now playing out.
  virtual int GetRemoteRTCPData(int channel, unsigned int& NTPHigh, unsigned int& NTPLow,
                                unsigned int& timestamp, unsigned int& playoutTimestamp,
                                unsigned int* jitter = nullptr, unsigned short* fractionLost = nullptr) = 0;
  virtual int GetLocalSSRC(int channel, unsigned int& ssrc) = 0;
  virtual int GetRemoteSSRC(int channel, unsigned int& ssrc) = 0;

 protected:
  virtual ~VoERTP_RTCP() = default;
};

}  // namespace webrtc
