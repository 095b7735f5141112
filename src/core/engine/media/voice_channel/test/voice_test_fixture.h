#pragma once

// Real voice engines and channels on loopback for the voice channel's
// tests: engines with a given codec list, a plain UDP socket standing for a
// peer we do not control, and the audio a channel received.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/rtp_encryption_level.h"

namespace resip {
class SdpContents;
}

namespace mdl {
class VoiceChannel;
class VoiceEngine;
}  // namespace mdl

namespace vctest {

// An engine on the library's own clock with null devices; `codecs` as the
// server's configuration lists them ("pcmu/8000"), `ports` extra
// configuration elements.
std::shared_ptr<mdl::VoiceEngine> MakeEngine(const std::vector<std::string>& codecs, const std::string& ports = "");
// Puts a tone on the engine's microphone.
void PlayTone(mdl::VoiceEngine& engine, double frequency);

// A UDP socket on 127.0.0.1.
class UdpPeer {
 public:
  UdpPeer();
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  struct Datagram {
    std::vector<std::uint8_t> bytes;
    std::uint16_t fromPort = 0;
  };
  // The next datagram within `timeoutMs`.
  std::optional<Datagram> Receive(int timeoutMs = 5000);
  void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// What a channel decodes, at the engine's 48 kHz, as it comes.
class ReceivedAudio {
 public:
  ReceivedAudio(mdl::VoiceEngine& engine, int channel);
  ~ReceivedAudio();
  ReceivedAudio(const ReceivedAudio&) = delete;
  ReceivedAudio& operator=(const ReceivedAudio&) = delete;

  // The last 100 ms hold the tone well above everything else.
  bool HasTone(double frequency) const;

 private:
  mdl::VoiceEngine& engine_;
  const int channel_;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// A log line holds the text.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text);

// Offer from `a`, answer from `b`, both sides' codecs and SRTP set as the
// SDP layer would; then media started both ways. False when SRTP was asked
// for and did not come into force on either side.
bool Connect(mdl::VoiceChannel& a, mdl::VoiceEngine& engineA, mdl::VoiceChannel& b, mdl::VoiceEngine& engineB,
             mdl::PreferedRTPEncryptionLevel level);
// One side's part of it, given its own SDP and the peer's.
bool Apply(mdl::VoiceChannel& channel, mdl::VoiceEngine& engine, const resip::SdpContents& local,
           const resip::SdpContents& remote, const std::string& remoteIp = "127.0.0.1");

}  // namespace vctest
