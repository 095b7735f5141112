/*
 * Stages a call between two voice engines in a modelled room and measures how much loudspeaker
 * echo is left in the near engine's processed microphone. Seeded generators make the voices and
 * the room's tap list. Room mixes them into playback and capture queues, which the near engine
 * reaches through two small device adapters, while the far engine reads its voice from a sample
 * buffer. RunEchoCall works in lockstep: one room tick, one far frame, then as many near frames as
 * the schedule gives. Room's record of what each microphone frame contained is paired, in reading
 * order, with the processed frame and summed into half-second windows.
 */
#include "echo_room.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "sonvex/audio_device.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_network.h"
#include "sonvex/voice_channel_transport.h"
#include "support/free_port.h"

namespace mediatest {
namespace {

constexpr double kRate = sonvex::kEngineRateHz;
constexpr std::size_t kFrame = sonvex::kFrameSamples;

// A two-pole resonator whose centre and width can move sample by sample;
// unity gain at DC so that moving formants do not pump the level.
struct Resonator {
  double y1 = 0, y2 = 0;
  // The input factor 1 - c + r * r equals the filter's denominator at DC, which is where the unity
  // gain comes from. Only past outputs are stored, so freq and bandwidth may differ on every call.
  // A positive bandwidth keeps r below 1 and the filter stable.
  double Step(double x, double freq, double bandwidth) {
    double r = std::exp(-M_PI * bandwidth / kRate);
    double c = 2 * r * std::cos(2 * M_PI * freq / kRate);
    double y = (1 - c + r * r) * x + c * y1 - r * r * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Targets for one syllable. ArtificialVoice glides towards the formants and bandwidths (Hz)
// instead of jumping to them, and cuts the length (samples) short where the talk spurt ends.
struct Syllable {
  std::size_t length;
  bool voiced;
  double formants[3];
  double bandwidths[3];
  double amplitude;
};

// Draws from the caller's generator, so adding, removing or moving a draw changes everything
// generated after it for the same seed.
Syllable NextSyllable(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Syllable s{};
  // 0.12 to 0.26 s, or 5760 to 12480 samples at 48 kHz.
  s.length = static_cast<std::size_t>((0.12 + 0.14 * u(rng)) * kRate);
  s.voiced = u(rng) < 0.8;
  if (s.voiced) {
    s.formants[0] = 300 + 500 * u(rng);
    s.formants[1] = 900 + 1300 * u(rng);
    s.formants[2] = 2300 + 700 * u(rng);
    s.bandwidths[0] = 70;
    s.bandwidths[1] = 100;
    s.bandwidths[2] = 140;
  } else {
    // Unvoiced syllables get higher and much wider resonances, which colour the noise without
    // making it ring at a pitch.
    s.formants[0] = 2500 + 1000 * u(rng);
    s.formants[1] = 4000 + 1500 * u(rng);
    s.formants[2] = 6000 + 1500 * u(rng);
    s.bandwidths[0] = 400;
    s.bandwidths[1] = 600;
    s.bandwidths[2] = 900;
  }
  s.amplitude = 0.4 + 0.6 * u(rng);
  return s;
}

}  // namespace

// Synthesises in doubles and sets the level at the end, since the RMS of the talking parts is
// known only once they all exist. A length of zero gives an empty vector.
std::vector<std::int16_t> ArtificialVoice(std::uint32_t seed, double seconds, double levelDbfs, double pitchHz) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> gauss(0, 1);
  const std::size_t total = static_cast<std::size_t>(seconds * kRate);
  std::vector<double> x(total, 0.0);
  std::vector<bool> talking(total, false);
  // The pitch is drawn only when none is given. Passing pitchHz therefore shifts the random
  // sequence too: the same seed gives other syllables, not the same ones at another pitch.
  const double basePitch = pitchHz > 0 ? pitchHz : 100 + 80 * u(rng);

  // The filter memory, the gliding formants and the glottal state live outside the loops so that
  // they carry over from one syllable to the next; resetting them would put a jump at each
  // boundary.
  Resonator tract[3];
  double formants[3] = {500, 1500, 2500};
  double bandwidths[3] = {80, 100, 140};
  double glottal1 = 0, glottal2 = 0, lastGlottal = 0, phase = 0;
  std::size_t at = 0;
  while (at < total) {
    // A talk spurt, then a pause.
    std::size_t spurtEnd = std::min(total, at + static_cast<std::size_t>((1.2 + 1.3 * u(rng)) * kRate));
    double spurtPitch = basePitch * (0.9 + 0.2 * u(rng));
    double intonation = 2 * M_PI * u(rng);
    while (at < spurtEnd) {
      Syllable s = NextSyllable(rng);
      std::size_t end = std::min(spurtEnd, at + s.length);
      std::size_t length = end - at;
      for (std::size_t i = 0; i < length; ++i, ++at) {
        // Every 48 samples (1 ms at 48 kHz) the tract moves 15% of the remaining way to its
        // target: from 500 Hz towards 700 Hz it goes to 530, then 555.5, and so on.
        if (i % 48 == 0) {
          for (int k = 0; k < 3; ++k) {
            formants[k] += (s.formants[k] - formants[k]) * 0.15;
            bandwidths[k] += (s.bandwidths[k] - bandwidths[k]) * 0.15;
          }
        }
        double t = static_cast<double>(at) / kRate;
        double excitation;
        if (s.voiced) {
          double f0 = spurtPitch * (1 + 0.12 * std::sin(2 * M_PI * 0.8 * t + intonation));
          // Adding up phase keeps the pulses continuous while f0 moves. At 120 Hz it grows by
          // 0.0025 a sample, a pulse every 400 samples; subtracting 1 instead of zeroing keeps the
          // fraction, so the pitch does not drift.
          phase += f0 / kRate;
          double pulse = 0;
          if (phase >= 1) {
            phase -= 1;
            pulse = 1;
          }
          // Glottal pulses fall off at 12 dB an octave, the lips lift 6 dB.
          glottal1 = 0.97 * glottal1 + pulse;
          glottal2 = 0.97 * glottal2 + glottal1;
          excitation = (glottal2 - lastGlottal) * 4 + 0.02 * gauss(rng);
          lastGlottal = glottal2;
        } else {
          excitation = 0.3 * gauss(rng);
        }
        double v = excitation;
        for (int k = 0; k < 3; ++k) v = tract[k].Step(v, formants[k], bandwidths[k]);
        // A syllable swells and fades over its first and last quarter.
        double edge = std::min(static_cast<double>(i), static_cast<double>(length - 1 - i)) / (0.25 * length);
        // A raised cosine, with edge counted in quarters of the syllable. With a length of 8000,
        // sample 1000 has edge 0.5 and envelope 0.5; from edge 1 on the envelope is flat. Both
        // ends start from zero, so syllables join without a click.
        double envelope = edge >= 1 ? 1 : 0.5 - 0.5 * std::cos(M_PI * edge);
        x[at] = s.amplitude * envelope * v;
        talking[at] = true;
      }
    }
    // Skipping ahead 0.15 to 0.5 s leaves zeros in x and false in talking, which keeps the pause
    // out of the RMS below.
    at = std::min(total, at + static_cast<std::size_t>((0.15 + 0.35 * u(rng)) * kRate));
  }
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < total; ++i)
    if (talking[i]) {
      sum += x[i] * x[i];
      ++n;
    }
  // Brings the RMS of the talking samples to levelDbfs: -20 asks for 32768 * 0.1 = 3276.8. With
  // nothing but silence the scale is 0, which avoids dividing by zero.
  double scale = n && sum > 0 ? 32768.0 * std::pow(10.0, levelDbfs / 20) / std::sqrt(sum / static_cast<double>(n)) : 0;
  std::vector<std::int16_t> out(total);
  for (std::size_t i = 0; i < total; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(std::lround(x[i] * scale), -32768L, 32767L));
  return out;
}

// The direct tap stays apart from the reverberant ones so that only those are scaled to
// reverberantDb. The taps are neither sorted nor unique by delay; taps that share a delay simply
// add up in Room::Tick.
std::vector<RoomTap> RoomResponse(const RoomShape& shape) {
  std::mt19937 rng(shape.seed);
  std::uniform_real_distribution<double> u(0, 1);
  const std::size_t direct = static_cast<std::size_t>(shape.directMs * kRate / 1000);
  std::vector<RoomTap> taps{{direct, shape.directGain}};
  // The gain falls to 0.001 at rt60, so halfway there (125 ms of 250) it is about 0.032, or -30
  // dB.
  auto decay = [&](double ms) { return std::pow(10.0, -3.0 * ms / shape.rt60Ms); };  // -60 dB at rt60
  std::vector<RoomTap> reverberant;
  // Early reflections off the desk and the nearest walls.
  for (int i = 0; i < 10; ++i) {
    double ms = 2 + 23 * u(rng);
    reverberant.push_back({direct + static_cast<std::size_t>(ms * kRate / 1000),
                           (u(rng) < 0.5 ? -1 : 1) * (0.3 + 0.7 * u(rng)) * decay(ms)});
  }
  // The diffuse tail as velvet noise: one pulse of random sign in each cell
  // of 0.4 ms, falling off at the room's reverberation time.
  const double cellMs = 0.4;
  for (double ms = 5; ms < shape.lengthMs; ms += cellMs) {
    double at = ms + cellMs * u(rng);
    reverberant.push_back({direct + static_cast<std::size_t>(at * kRate / 1000),
                           (u(rng) < 0.5 ? -1 : 1) * 0.5 * decay(at)});
  }
  double energy = 0;
  for (const RoomTap& t : reverberant) energy += t.gain * t.gain;
  // Energies are compared, hence the division by 10 here and the square root for the gain. A
  // direct gain of 0.3 and -6 dB want 0.09 * 0.251 = 0.0226 for the sum of the squared reverberant
  // gains.
  double want = shape.directGain * shape.directGain * std::pow(10.0, shape.reverberantDb / 10);
  double scale = energy > 0 ? std::sqrt(want / energy) : 0;
  for (RoomTap& t : reverberant) taps.push_back({t.delay, t.gain * scale});
  return taps;
}

FrameSchedule OnTime() {
  return [](std::int64_t) { return 1; };
}

// No frame is lost over a stall. With maxStallFrames 15 and a second draw of 0.2, stalledFor
// becomes 3: this tick and the next three return 0, owed reaches 4, and the fifth tick returns 5,
// so five ticks run five frames. No new stall can begin during a stall or on the burst tick.
FrameSchedule Loaded(double probability, int maxStallFrames, std::uint32_t seed) {
  struct State {
    std::mt19937 rng;
    int stalledFor = 0;  // ticks still without a frame
    int owed = 0;        // frames to catch up on
  };
  // Held by shared pointer, so copies of the returned schedule advance one common sequence. For a
  // repeatable run, call Loaded again instead of reusing a schedule that has already been stepped.
  auto state = std::make_shared<State>(State{std::mt19937(seed)});
  return [state, probability, maxStallFrames](std::int64_t) {
    std::uniform_real_distribution<double> u(0, 1);
    if (state->stalledFor > 0) {
      --state->stalledFor;
      ++state->owed;
      return 0;
    }
    if (state->owed > 0) {
      int burst = state->owed + 1;
      state->owed = 0;
      return burst;
    }
    if (u(state->rng) < probability) {
      state->stalledFor = std::min(maxStallFrames, 1 + static_cast<int>(u(state->rng) * maxStallFrames)) - 1;
      state->owed = 1;
      return 0;
    }
    return 1;
  };
}

namespace {

// What the microphone heard in one frame, kept beside the frame until the
// engine has processed it.
struct Heard {
  std::int64_t tick;
  double echoPower;  // per sample
  double nearPower;
};

// The loudspeaker, the air and the microphone, with the sound server's
// buffers on both sides. The device tick plays one frame and records one.
class Room {
 public:
  Room(const EchoCall& call)
      : taps_(RoomResponse(call.room)),
        bufferFrames_(static_cast<std::size_t>(std::max(1, call.bufferMs / 10))),
        distortion_(call.room.distortion),
        noiseRms_(32768.0 * std::pow(10.0, call.room.noiseDbfs / 20)),
        rng_(call.room.seed + 1),
        reports_(call.reports) {
    // One more than the longest delay, so that history_[now - t.delay] in Tick stays inside the
    // vector even for the first sample of a frame.
    for (const RoomTap& t : taps_) longest_ = std::max(longest_, t.delay + 1);
    history_.assign(longest_ + kFrame, 0.0);
    if (call.doubleTalkFrom >= 0) {
      // The near voice, noise and far voice each get their own offset from the room's seed, so
      // they are independent of one another yet repeat from run to run. The extra second keeps the
      // voice from ending before the call.
      near_ = ArtificialVoice(call.room.seed + 2, call.seconds + 1, call.nearLevelDbfs, 210);
      nearFrom_ = static_cast<std::size_t>(call.doubleTalkFrom * kRate);
    }
  }

  // Sound server side.
  void Tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::int16_t> played(kFrame, 0);
    // Playback starts only once the buffer is full: with 40 ms that is 4 frames, and the first of
    // them plays in this same tick. Waiting for that first fill is not counted as an underrun.
    if (!running_ && playout_.size() >= bufferFrames_) running_ = true;
    if (running_) {
      if (playout_.empty()) {
        // Ran dry: silence until the buffer is full again, as a stream with
        // the server's default prebuffering does.
        running_ = false;
        // Counted once per dry spell, because running_ is now false and the following silent ticks
        // skip this branch.
        ++underruns_;
      } else {
        played = std::move(playout_.front());
        playout_.pop_front();
      }
    }
    // Shift the loudspeaker's history by a frame and add the new one.
    std::move(history_.begin() + kFrame, history_.end(), history_.begin());
    for (std::size_t i = 0; i < kFrame; ++i) {
      double x = played[i] / 32768.0;
      // Dividing by distortion_ keeps quiet signals at about unity gain while loud ones are
      // squeezed: with a drive of 1, 0.5 comes out as about 0.472. The squared term makes the
      // curve asymmetric.
      double y = distortion_ > 0 ? std::tanh(distortion_ * (x + 0.05 * x * x)) / distortion_ : x;
      history_[longest_ + i] = y * 32768.0;
    }
    std::vector<std::int16_t> frame(kFrame);
    std::normal_distribution<double> noise(0, noiseRms_);
    Heard heard{tick_, 0, 0};
    for (std::size_t i = 0; i < kFrame; ++i) {
      double echo = 0;
      const std::size_t now = longest_ + i;
      // The newest frame sits at the end of the history, so a delay of 0 reads the sample playing
      // now and longer delays reach back into earlier frames.
      for (const RoomTap& t : taps_) echo += t.gain * history_[now - t.delay];
      double nearVoice = 0;
      // The near talker's place comes from the device tick, not from what the engine has read, so
      // a late engine does not shift when the talker starts. A start at 3 s is sample 144000, tick
      // 300.
      std::size_t s = static_cast<std::size_t>(tick_) * kFrame + i;
      if (!near_.empty() && s >= nearFrom_ && s - nearFrom_ < near_.size()) nearVoice = near_[s - nearFrom_];
      // Echo and near voice are measured separately, before noise and clipping are applied; the
      // mixed frame alone could not tell them apart.
      heard.echoPower += echo * echo;
      heard.nearPower += nearVoice * nearVoice;
      frame[i] = static_cast<std::int16_t>(std::clamp(std::lround(echo + nearVoice + noise(rng_)), -32768L, 32767L));
    }
    heard.echoPower /= kFrame;
    heard.nearPower /= kFrame;
    capture_.push_back({std::move(frame), heard});
    // The capture queue keeps 200 ms; older audio is dropped.
    while (capture_.size() > 20) capture_.pop_front();
    ++tick_;
  }

  // Engine side.
  bool Write(const std::int16_t* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // When the buffer is full the new frame is the one dropped, and the queued ones stay. The
    // false return reaches the engine through RoomSpeaker::KeptLastFrame.
    if (playout_.size() >= bufferFrames_) {
      ++drops_;
      return false;
    }
    playout_.emplace_back(frame, frame + kFrame);
    return true;
  }
  // The latencies as a sound server reports them: its estimate of where
  // the loudspeaker is wobbles by a couple of ms, and a captured frame that
  // has arrived but is not counted yet (or the other way round) moves the
  // capture latency by a frame now and then.
  int PlayoutLatencyMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uniform_int_distribution<int> wobble(-reports_.playoutWobbleMs, 0);
    // Three queued frames with a wobble of -1 report 29 ms; the floor at 0 covers an empty queue.
    return std::max(0, static_cast<int>(playout_.size() * 10) + wobble(reportRng_));
  }
  bool Read(std::int16_t* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (capture_.empty()) {
      // Nothing was captured, but an entry with zero powers is still queued so that read_ keeps
      // one entry per Read call. Without it, later processed frames would be paired with the wrong
      // record.
      read_.push_back({tick_, 0, 0});
      return false;
    }
    std::copy(capture_.front().first.begin(), capture_.front().first.end(), frame);
    read_.push_back(capture_.front().second);
    capture_.pop_front();
    return true;
  }
  int CaptureLatencyMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::bernoulli_distribution early(reports_.captureFlip);
    // One frame on top of the queue, and sometimes another: with two frames queued it reports 30
    // ms, or 40 when the flip comes up.
    return static_cast<int>(capture_.size() * 10 + 10) + (early(reportRng_) ? 10 : 0);
  }
  // The frame the engine processed last, as the microphone heard it.
  bool TakeRead(Heard& heard) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (read_.empty()) return false;
    heard = read_.front();
    read_.pop_front();
    return true;
  }
  double NoisePower() const { return noiseRms_ * noiseRms_; }
  int Drops() {
    std::lock_guard<std::mutex> lock(mutex_);
    return drops_;
  }
  int Underruns() {
    std::lock_guard<std::mutex> lock(mutex_);
    return underruns_;
  }

 private:
  // Guards the queues, counters and generators shared by Tick and the device calls. NoisePower
  // goes without it because noiseRms_ is const.
  std::mutex mutex_;
  std::vector<RoomTap> taps_;
  std::size_t longest_ = 1;
  std::vector<double> history_;
  const std::size_t bufferFrames_;
  const double distortion_;
  const double noiseRms_;
  std::mt19937 rng_;
  DeviceReports reports_;
  // Separate from rng_, so the number of latency queries does not change the microphone noise.
  std::mt19937 reportRng_{3};
  std::vector<std::int16_t> near_;
  std::size_t nearFrom_ = 0;
  std::deque<std::vector<std::int16_t>> playout_;
  bool running_ = false;
  std::deque<std::pair<std::vector<std::int16_t>, Heard>> capture_;
  // Records of frames handed to the engine, oldest first, waiting for TakeRead.
  std::deque<Heard> read_;
  std::int64_t tick_ = 0;
  int drops_ = 0, underruns_ = 0;
};

// Remembers whether the room took the last frame. It starts as true, so nothing counts as lost
// before the first Write.
class RoomSpeaker : public sonvex::IPlayoutDevice {
 public:
  explicit RoomSpeaker(std::shared_ptr<Room> room) : room_(std::move(room)) {}
  void Write(const std::int16_t* frame) override { kept_ = room_->Write(frame); }
  int LatencyMs() const override { return room_->PlayoutLatencyMs(); }
  bool KeptLastFrame() const override { return kept_; }

 private:
  std::shared_ptr<Room> room_;
  bool kept_ = true;
};

class RoomMicrophone : public sonvex::ICaptureDevice {
 public:
  explicit RoomMicrophone(std::shared_ptr<Room> room) : room_(std::move(room)) {}
  bool Read(std::int16_t* frame) override { return room_->Read(frame); }
  int LatencyMs() const override { return room_->CaptureLatencyMs(); }

 private:
  std::shared_ptr<Room> room_;
};

// Plays a recording into the engine, then silence.
class SamplesMicrophone : public sonvex::ICaptureDevice {
 public:
  explicit SamplesMicrophone(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
  bool Read(std::int16_t* frame) override {
    for (std::size_t i = 0; i < kFrame; ++i, ++at_) frame[i] = at_ < samples_.size() ? samples_[at_] : 0;
    return true;
  }

 private:
  std::vector<std::int16_t> samples_;
  std::size_t at_ = 0;
};

// One end of the call: an engine, its interfaces, one channel and its UDP transport. Open must
// succeed on both ends before either Start, because Start sends to the other end's port.
struct Engine {
  explicit Engine(std::string& error) : error_(error) {
    engine = sonvex::Sonvex::CreateVoiceEngine();
    base = sonvex::Sonvex::GetVoEBase(engine);
    codec = sonvex::Sonvex::GetVoECodec(engine);
    network = sonvex::Sonvex::GetVoENetwork(engine);
    processing = sonvex::Sonvex::GetVoEAudioProcessing(engine);
    control = sonvex::Sonvex::GetEngineControl(engine);
    control->UseVirtualClock();
  }
  ~Engine() {
    // The transport was built on this channel and the network interface, so it goes first, then
    // the channel, then the engine.
    transport.reset();
    if (channel >= 0) base->DeleteChannel(channel);
    sonvex::Sonvex::DeleteVoiceEngine(engine);
  }
  bool Open(const char* codecName) {
    if (base->Init() != 0) return Fail("Init");
    channel = base->CreateChannel();
    if (channel < 0) return Fail("CreateChannel");
    transport = std::make_unique<sonvex::VoiceChannelTransport>(network.get(), channel, false);
    // A port found free can be taken before it is bound, so the search is repeated up to 50 times.
    // The port stays 0 until a bind succeeds.
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
      std::uint16_t p = testsupport::FreeUdpPorts(2);
      if (transport->SetLocalReceiver(p, "127.0.0.1") == 0) port = p;
    }
    if (port == 0) return Fail("no free UDP port pair");
    webrtc::CodecInst c{};
    for (int i = 0; i < codec->NumOfCodecs(); ++i) {
      codec->GetCodec(i, c);
      // Codec names are compared without regard to case and the first match is used. Fail returns
      // false, so the expression both records the error and gives the result.
      if (strcasecmp(c.plname, codecName) == 0) return codec->SetSendCodec(channel, c) == 0 || Fail("SetSendCodec");
    }
    return Fail("no such codec");
  }
  bool Start(const Engine& other) {
    return (transport->SetSendDestination("127.0.0.1", other.port) == 0 && base->StartReceive(channel) == 0 &&
            base->StartPlayout(channel) == 0 && base->StartSend(channel) == 0) ||
           Fail("start");
  }
  bool Fail(const char* what) {
    // Both engines write to the same string, so the first failure is kept and later ones do not
    // hide it.
    if (error_.empty()) error_ = what;
    return false;
  }

  std::string& error_;
  webrtc::VoiceEngine* engine = nullptr;
  std::shared_ptr<webrtc::VoEBase> base;
  std::shared_ptr<webrtc::VoECodec> codec;
  std::shared_ptr<webrtc::VoENetwork> network;
  std::shared_ptr<webrtc::VoEAudioProcessing> processing;
  std::shared_ptr<sonvex::EngineControl> control;
  int channel = -1;
  std::unique_ptr<sonvex::VoiceChannelTransport> transport;
  std::uint16_t port = 0;
};

// The datagrams one side sent are all in at the other before it runs, so
// the run does not depend on thread timing.
bool Settle(const Engine& from, const Engine& to) {
  // Real time, not the engines' virtual clocks: the datagrams travel through actual sockets, and
  // the limit turns a lost one into an error instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (to.transport->DatagramsHandled() < from.transport->DatagramsSent()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The floor keeps silence finite: 100 over 1 is 20 dB, and 0 over 0 is 0 dB.
double Db(double num, double den) { return 10 * std::log10(std::max(num, 1e-9) / std::max(den, 1e-9)); }

}  // namespace

std::unique_ptr<sonvex::ICaptureDevice> RecordingMicrophone(std::vector<std::int16_t> samples) {
  return std::make_unique<SamplesMicrophone>(std::move(samples));
}

double EchoResult::MinErleFrom(double fromS, double toS) const {
  // This value is returned unchanged when no window qualifies, whereas MeanErleFrom returns 0
  // then. A window belongs to the range by its start time, with toS excluded.
  double low = 1e9;
  for (const EchoWindow& w : windows)
    if (w.fromS >= fromS && w.fromS < toS && w.echoFrames >= 10) low = std::min(low, w.erleDb);
  return low;
}

double EchoResult::MeanErleFrom(double fromS, double toS) const {
  double sum = 0;
  int n = 0;
  for (const EchoWindow& w : windows)
    if (w.fromS >= fromS && w.fromS < toS && w.echoFrames >= 10) {
      // Averages the dB figures, each window weighing the same however many frames it counted.
      sum += w.erleDb;
      ++n;
    }
  return n ? sum / n : 0;
}

double EchoResult::MeanNearLossDb() const {
  double sum = 0;
  int n = 0;
  for (const EchoWindow& w : windows)
    if (w.doubleTalkFrames >= 10) {
      // The processed signal in these frames also holds any leftover echo, so the figure is not
      // purely the loss of the near voice and can fall below 0.
      sum += w.nearLossDb;
      ++n;
    }
  return n ? sum / n : 0;
}

// Setup failures return early with error set and no windows. The devices and processing are set
// before the engines are opened.
EchoResult RunEchoCall(const EchoCall& call) {
  EchoResult result;
  auto room = std::make_shared<Room>(call);
  Engine far(result.error), near(result.error);
  far.control->SetCaptureDevice(
      std::make_unique<SamplesMicrophone>(ArtificialVoice(call.room.seed + 3, call.seconds, call.farLevelDbfs)));
  near.control->SetCaptureDevice(std::make_unique<RoomMicrophone>(room));
  near.control->SetPlayoutDevice(std::make_unique<RoomSpeaker>(room));
  if (near.processing->SetEcStatus(call.echoCanceller, webrtc::kEcAec) != 0 ||
      near.processing->SetNsStatus(call.noiseSuppression) != 0 ||
      near.processing->SetAgcStatus(call.gainControl) != 0) {
    result.error = "processing";
    return result;
  }
  if (!far.Open(call.codec) || !near.Open(call.codec) || !far.Start(near) || !near.Start(far)) return result;

  struct Sums {
    double echo = 0, echoOut = 0, nearVoice = 0, nearOut = 0;
    int echoFrames = 0, doubleTalkFrames = 0;
  };
  // Two windows a second, with spare room at the end: 10 s gives 22 entries, while the last tick,
  // 999, falls into window 19.
  std::vector<Sums> sums(static_cast<std::size_t>(call.seconds * 2) + 2);
  const double noise = room->NoisePower();
  near.control->SetProcessedMicrophoneTap([&](const std::int16_t* frame, std::size_t n) {
    Heard heard;
    // Each processed frame takes exactly one record, even if it is then not counted; skipping a
    // take would misalign all the later ones.
    if (!room->TakeRead(heard)) return;
    double out = 0;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<double>(frame[i]) * frame[i];
    out /= static_cast<double>(n);
    std::size_t w = static_cast<std::size_t>(heard.tick / 50);
    if (w >= sums.size()) return;
    // Frames where the echo stands well over the noise count; the near
    // talker decides which of the two measures they go to.
    bool echo = heard.echoPower > 100 * noise;
    bool nearTalks = heard.nearPower > 100 * noise;
    if (echo && !nearTalks) {
      sums[w].echo += heard.echoPower;
      sums[w].echoOut += out;
      ++sums[w].echoFrames;
    } else if (echo && nearTalks) {
      sums[w].nearVoice += heard.nearPower;
      sums[w].nearOut += out;
      ++sums[w].doubleTalkFrames;
    }
  });

  FrameSchedule schedule = call.schedule ? call.schedule : OnTime();
  const std::int64_t ticks = static_cast<std::int64_t>(call.seconds * 100);
  for (std::int64_t t = 0; t < ticks; ++t) {
    // The room goes first so that this tick's microphone frame is waiting when the near engine
    // runs, and the far frame is delivered before that as well.
    room->Tick();
    far.control->RunFrames(1);
    if (!Settle(far, near)) {
      result.error = "datagrams not delivered on loopback";
      break;
    }
    // With 0 the near engine stands still while the room ticks on, so playback drains and capture
    // fills up. A burst then reads the backlog: after 15 stalled ticks 16 frames wait, still
    // within the capture queue's 20.
    for (int k = schedule(t); k > 0; --k) {
      near.control->RunFrames(1);
      if (!Settle(near, far)) {
        result.error = "datagrams not delivered on loopback";
        break;
      }
    }
  }
  // The tap refers to sums and other locals that are destroyed before the engines, so it has to be
  // removed before this function returns.
  near.control->SetProcessedMicrophoneTap(nullptr);
  for (std::size_t w = 0; w < sums.size(); ++w) {
    const Sums& s = sums[w];
    // Powers are summed before the ratio is taken, so loud frames weigh more than quiet ones. A 0
    // dB entry may just mean that no frame counted; the frame counts beside it tell the two apart.
    result.windows.push_back({static_cast<double>(w) * 0.5, s.echoFrames ? Db(s.echo, s.echoOut) : 0,
                              s.doubleTalkFrames ? Db(s.nearVoice, s.nearOut) : 0, s.echoFrames,
                              s.doubleTalkFrames});
  }
  result.playoutDrops = room->Drops();
  result.playoutUnderruns = room->Underruns();
  return result;
}

}  // namespace mediatest
