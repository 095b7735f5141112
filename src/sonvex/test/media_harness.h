#pragma once

// Two engines in one process, joined by the program-style UDP transport on
// loopback, run frame by frame on virtual clocks; and the measurements made
// on what comes out of them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sonvex/audio_device.h"
#include "sonvex/voice_channel_transport.h"

namespace webrtc {
class VoiceEngine;
class VoEBase;
class VoECodec;
class VoEDtmf;
class VoERTP_RTCP;
class VoEEncryption;
class VoENetwork;
class VoEFile;
class VoEVolumeControl;
struct CodecInst;
}  // namespace webrtc

namespace sonvex {
class EngineControl;
}

namespace mediatest {

// A sine microphone (frequency 0: silence); its frequency and level can be
// changed between frames.
class ToneCapture : public sonvex::ICaptureDevice {
 public:
  ToneCapture(double frequency, double amplitude) : frequency_(frequency), amplitude_(amplitude) {}
  bool Read(std::int16_t* frame) override;
  void Set(double frequency, double amplitude) {
    frequency_ = frequency;
    amplitude_ = amplitude;
  }

 private:
  double frequency_, amplitude_;
  double phase_ = 0;
};

// A microphone of loud white noise, the same sequence on every run.
class NoiseCapture : public sonvex::ICaptureDevice {
 public:
  bool Read(std::int16_t* frame) override {
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) frame[i] = static_cast<std::int16_t>(noise_(random_));
    return true;
  }

 private:
  std::mt19937 random_{9};
  std::normal_distribution<double> noise_{0.0, 3000.0};
};

// The transport with the test's hands on it: datagrams from the peer can be
// dropped or swapped with their successor by a rule, and RTCP held back.
class TestTransport : public sonvex::VoiceChannelTransport {
 public:
  using VoiceChannelTransport::VoiceChannelTransport;
  // Asked for each incoming RTP datagram (counted from 0): drop it?
  std::function<bool(std::uint64_t)> drop;
  // Given each incoming RTP datagram (counted from 0) to change as it
  // arrives, before any other rule.
  std::function<void(std::uint64_t, std::vector<std::uint8_t>&)> rewrite;
  // Asked for each incoming RTP datagram kept: deliver it after the next one?
  std::function<bool(std::uint64_t)> swap;
  // Asked for each incoming RTP datagram kept: hold it this many frames.
  std::function<int(std::uint64_t)> delayFrames;
  // Frames every incoming RTCP datagram is held.
  int rtcpDelayFrames = 0;
  // Ends a frame: hands over what was held long enough (on the caller's
  // thread, as the receive thread would).
  void Tick();
  // Every RTP datagram as it arrived (before any drop), for inspection.
  std::vector<std::vector<std::uint8_t>> Arrived();

  void IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* ip, std::uint16_t port) override;
  void IncomingRTCPPacket(const std::int8_t* data, std::size_t len, const char* ip, std::uint16_t port) override;

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::vector<std::uint8_t> held_;
  std::vector<std::vector<std::uint8_t>> arrived_;
  struct Held {
    std::uint64_t due;
    bool rtcp;
    std::vector<std::uint8_t> bytes;
    // Where it came from: the transport tells the peer from other senders.
    std::string ip;
    std::uint16_t port;
  };
  std::vector<Held> delayed_;
  std::uint64_t frame_ = 0;
};

// One engine with one channel and its transport on 127.0.0.1.
struct Peer {
  Peer(std::unique_ptr<sonvex::ICaptureDevice> microphone, const std::string& wavOut);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  webrtc::VoiceEngine* engine = nullptr;
  std::shared_ptr<webrtc::VoEBase> base;
  std::shared_ptr<webrtc::VoECodec> codec;
  std::shared_ptr<webrtc::VoEDtmf> dtmf;
  std::shared_ptr<webrtc::VoERTP_RTCP> rtp;
  std::shared_ptr<webrtc::VoEEncryption> encryption;
  std::shared_ptr<webrtc::VoENetwork> network;
  std::shared_ptr<webrtc::VoEFile> file;
  std::shared_ptr<webrtc::VoEVolumeControl> volume;
  std::shared_ptr<sonvex::EngineControl> control;
  int channel = -1;
  std::unique_ptr<TestTransport> transport;
  std::uint16_t port = 0;

  // Binds a fresh pair of ports; returns the RTP port.
  std::uint16_t Bind();
  void SendTo(const Peer& other);
  void StartAll();
};

// Runs both engines `frames` frames, one frame each in turn, and after each
// waits until every datagram sent has been handled at the other end.
void RunLockstep(Peer& a, Peer& b, int frames);
// The same with a third engine, `stray`, that sends to `b` as well (a peer
// of an earlier call still streaming to the port) and hears nothing.
void RunLockstep(Peer& a, Peer& b, Peer& stray, int frames);

webrtc::CodecInst CodecByName(Peer& peer, const char* name, int plfreq);

std::vector<std::int16_t> ReadWave(const std::string& path);

// Tone power at `frequency` against the rest of the block, in dB.
double ToneSnrDb(const std::int16_t* samples, std::size_t n, double frequency, int rate = 48000);
double RmsOf(const std::int16_t* samples, std::size_t n);
// Over [fromMs, toMs) in 100 ms blocks: the share of blocks where the tone
// holds over half the power, and the median SNR.
struct ToneReport {
  double present = 0;
  double medianSnrDb = 0;
  double minSnrDb = 0;
};
ToneReport AnalyseTone(const std::vector<std::int16_t>& wave, double frequency, int fromMs, int toMs);
// Runs of 5 ms windows under 20 % of the median window RMS.
int CountGaps(const std::vector<std::int16_t>& wave, int fromMs, int toMs);
// The longest such run, in ms.
int LongestGapMs(const std::vector<std::int16_t>& wave, int fromMs, int toMs);

}  // namespace mediatest
