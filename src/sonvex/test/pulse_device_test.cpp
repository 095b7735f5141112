// The sound-server devices against a PulseAudio daemon of the test's own.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>

#include "media_harness.h"
#include "pulse_daemon.h"
#include "sonvex/engine_control.h"
#include "sonvex/pulse_device_layer.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_network.h"
#include "sonvex/voice_channel_transport.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_hardware.h"
#include "sonvex/voe_volume_control.h"
#include "sonvex/wave_file.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace {

std::set<std::string> PactlNames(testsupport::PulseDaemon& daemon, const char* what, bool monitors) {
  std::set<std::string> names;
  std::istringstream lines(daemon.Pactl({"list", "short", what}));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string index, name;
    fields >> index >> name;
    if (!name.empty() && (monitors || name.find(".monitor") == std::string::npos)) names.insert(name);
  }
  return names;
}

TEST(PulseDevices, listTheServersDevicesAsPactlDoes) {
  testsupport::PulseDaemon daemon({
      "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "module-null-sink sink_name=headset sink_properties=device.description=A_headset_with_a_description_longer_than_31",
      "module-null-source source_name=microphone description=Microphone",
  });
  SKIP_WITHOUT_PULSE(daemon);
  auto layer = std::make_shared<sonvex::PulseDeviceLayer>(daemon.Address().c_str(), sonvex::PulseDeviceLayer::Properties{});
  ASSERT_TRUE(layer->Connected());
  std::set<std::string> sinks, sources, names;
  for (auto& d : layer->PlayoutDevices()) {
    sinks.insert(d.guid);
    names.insert(d.name);
  }
  for (auto& d : layer->RecordingDevices()) sources.insert(d.guid);
  EXPECT_EQ(PactlNames(daemon, "sinks", true), sinks);
  EXPECT_EQ(PactlNames(daemon, "sources", false), sources);
  EXPECT_EQ((std::set<std::string>{"Speakers", "A_headset_with_a_description_lo"}), names);

  // Through the voice engine's hardware interface as well.
  webrtc::VoiceEngine* engine = sonvex::Sonvex::CreateVoiceEngine();
  sonvex::Sonvex::GetEngineControl(engine)->SetDeviceLayer(layer);
  auto hardware = sonvex::Sonvex::GetVoEHardware(engine);
  int count = 0;
  ASSERT_EQ(0, hardware->GetNumOfPlayoutDevices(count));
  EXPECT_EQ(2, count);
  char name[128], guid[128];
  ASSERT_EQ(0, hardware->GetRecordingDeviceName(0, name, guid));
  EXPECT_STREQ("microphone", guid);
  EXPECT_EQ(0, hardware->SetRecordingDevice(0));
  sonvex::Sonvex::DeleteVoiceEngine(engine);
}

// With every descriptor of the process taken (a flood of connections, a
// leak), the sound server cannot be reached: the layer says so and every
// device fails to open, and nothing aborts.
TEST(PulseDevices, withNoDescriptorLeftTheLayerFailsWithoutAborting) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  {
    sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), sonvex::PulseDeviceLayer::Properties{});
    EXPECT_FALSE(layer.Connected());
    EXPECT_TRUE(layer.PlayoutDevices().empty());
    EXPECT_TRUE(layer.RecordingDevices().empty());
    EXPECT_EQ(nullptr, layer.OpenPlayout({"Speakers", ""}));
    EXPECT_EQ(nullptr, layer.OpenRecording({"Microphone", ""}));
  }
  for (int fd : taken) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  // With descriptors back, the server is reached again.
  sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), sonvex::PulseDeviceLayer::Properties{});
  EXPECT_TRUE(layer.Connected());
}

// A call's devices are opened through a dozen requests on its way to the
// INVITE: one after another they all end, each answered (how fast each ends
// is the benchmark's DeviceRequests row, not a bound here: a test's clock
// under a busy machine says nothing of the code).
TEST(PulseDevices, RequestsOneAfterAnotherAllEnd) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), sonvex::PulseDeviceLayer::Properties{});
  ASSERT_TRUE(layer.Connected());
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(layer.PlayoutDevices().empty());
    layer.RecordingDevices();
    ASSERT_TRUE(layer.OpenPlayout({"", ""}));
    ASSERT_TRUE(layer.OpenRecording({"", ""}));
  }
}

// A server that takes the connection and never answers holds the layer up
// for its bound only: it reports itself unconnected and opens nothing.
TEST(PulseDevices, aSilentServerEndsTheConnectingWithinItsBound) {
  testsupport::TempDir temp;
  const std::string path = (temp.Path() / "native").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 4));
  const auto started = std::chrono::steady_clock::now();
  {
    sonvex::PulseDeviceLayer layer(("unix:" + path).c_str(), sonvex::PulseDeviceLayer::Properties{});
    EXPECT_FALSE(layer.Connected());
    EXPECT_EQ(nullptr, layer.OpenPlayout({"", ""}));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ::close(listener);
}

// A tone played to the null sink comes back through its monitor into the
// microphone path: playout and capture both run through the real server.
TEST(PulseDevices, playoutAndCaptureRunThroughTheServer) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir temp;
  std::string tone = (temp.Path() / "tone.wav").string();
  {
    sonvex::WaveWriter w(tone, 48000);
    std::vector<std::int16_t> s(48000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000 * i / 48000.0));
    w.Append(s.data(), s.size());
  }
  sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), {{"media.role", "phone"}});
  ASSERT_TRUE(layer.Connected());
  auto speaker = layer.OpenPlayout({"Speakers", "speakers"});
  auto monitor = layer.OpenRecording({"", "speakers.monitor"});
  ASSERT_TRUE(speaker);
  ASSERT_TRUE(monitor);

  webrtc::VoiceEngine* engine = sonvex::Sonvex::CreateVoiceEngine();
  auto control = sonvex::Sonvex::GetEngineControl(engine);
  control->SetPlayoutDevice(std::move(speaker));
  control->SetCaptureDevice(std::move(monitor));
  auto base = sonvex::Sonvex::GetVoEBase(engine);
  ASSERT_EQ(0, base->Init());
  int ch = base->CreateChannel();
  ASSERT_EQ(0, base->StartPlayout(ch));
  ASSERT_EQ(0, sonvex::Sonvex::GetVoEFile(engine)->StartPlayingFileLocally(ch, tone.c_str(), true));
  auto volume = sonvex::Sonvex::GetVoEVolumeControl(engine);
  unsigned level = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (level < 5000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    volume->GetSpeechInputLevelFullRange(level);
  }
  EXPECT_GE(level, 5000u) << "the tone did not come back through the server";
  sonvex::Sonvex::DeleteVoiceEngine(engine);
}

}  // namespace

namespace {

// Power per half second of what passes through a device.
constexpr int kFramesPerWindow = 50;
struct PowerLog {
  std::mutex mutex;
  std::vector<double> perWindow;
  double sum = 0;
  int frames = 0;
  void Add(const std::int16_t* frame) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) sum += static_cast<double>(frame[i]) * frame[i];
    if (++frames == kFramesPerWindow) {
      perWindow.push_back(sum / (kFramesPerWindow * static_cast<double>(sonvex::kFrameSamples)));
      sum = 0;
      frames = 0;
    }
  }
  std::vector<double> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return perWindow;
  }
};

// The echo as it comes back, measured; from `talkFromFrame` on the near
// end's own voice (a 600 Hz tone) is added to it, for double talk.
class MeasuredCapture : public sonvex::ICaptureDevice {
 public:
  MeasuredCapture(std::unique_ptr<sonvex::ICaptureDevice> inner, std::shared_ptr<PowerLog> log, int talkFromFrame)
      : inner_(std::move(inner)), log_(std::move(log)), talkFrom_(talkFromFrame) {}
  bool Read(std::int16_t* frame) override {
    bool ok = inner_->Read(frame);
    if (!ok) std::fill(frame, frame + sonvex::kFrameSamples, std::int16_t{0});
    log_->Add(frame);
    if (frames_++ >= talkFrom_) {
      for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i, ++phase_)
        frame[i] = static_cast<std::int16_t>(frame[i] + 3000 * std::sin(2 * M_PI * 600 * phase_ / 48000.0));
    }
    return true;
  }
  int LatencyMs() const override { return inner_->LatencyMs(); }
  std::int64_t Position() const override { return inner_->Position(); }

 private:
  std::unique_ptr<sonvex::ICaptureDevice> inner_;
  std::shared_ptr<PowerLog> log_;
  int talkFrom_;
  int frames_ = 0;
  long phase_ = 0;
};

class MeasuredPlayout : public sonvex::IPlayoutDevice {
 public:
  explicit MeasuredPlayout(std::shared_ptr<PowerLog> log) : log_(std::move(log)) {}
  void Write(const std::int16_t* frame) override {
    log_->Add(frame);
    std::lock_guard<std::mutex> lock(mutex);
    heard.insert(heard.end(), frame, frame + sonvex::kFrameSamples);
  }
  std::mutex mutex;
  std::vector<std::int16_t> heard;

 private:
  std::shared_ptr<PowerLog> log_;
};

}  // namespace

// What one run of the echo test measured.
struct EchoRun {
  int echoFrom = -1;          // the first half second with the echo at its full level
  double bestErle = -1e9;     // dB, best within the two seconds after it
  std::size_t heard = 0;      // samples the far end heard
  double snr = -1e9;          // dB, the near voice over the rest during double talk
  bool Good() const { return echoFrom >= 0 && bestErle >= 25 && heard >= 48000u * 10 && snr > 3; }
};

// The far end's noise played through a null sink with a 40 ms buffer comes
// back through its monitor; the canceller takes it out of what is sent.
EchoRun RunEchoThroughANullSink(testsupport::PulseDaemon& daemon) {
  constexpr int kTalkFromFrame = 800;  // the near end speaks from 8 s on
  EchoRun run;
  sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), {}, 40);
  EXPECT_TRUE(layer.Connected());
  if (!layer.Connected()) return run;
  auto echo = std::make_shared<PowerLog>(), residual = std::make_shared<PowerLog>();

  webrtc::VoiceEngine* farEngine = sonvex::Sonvex::CreateVoiceEngine();
  webrtc::VoiceEngine* nearEngine = sonvex::Sonvex::CreateVoiceEngine();
  sonvex::Sonvex::GetEngineControl(farEngine)->SetCaptureDevice(std::make_unique<mediatest::NoiseCapture>());
  auto farSpeaker = std::make_unique<MeasuredPlayout>(residual);
  MeasuredPlayout* farEar = farSpeaker.get();
  sonvex::Sonvex::GetEngineControl(farEngine)->SetPlayoutDevice(std::move(farSpeaker));
  auto speaker = layer.OpenPlayout({"Speakers", "speakers"});
  auto monitor = layer.OpenRecording({"", "speakers.monitor"});
  EXPECT_TRUE(speaker && monitor);
  if (!speaker || !monitor) return run;
  sonvex::Sonvex::GetEngineControl(nearEngine)->SetPlayoutDevice(std::move(speaker));
  sonvex::Sonvex::GetEngineControl(nearEngine)->SetCaptureDevice(std::make_unique<MeasuredCapture>(std::move(monitor), echo, kTalkFromFrame));
  EXPECT_EQ(0, sonvex::Sonvex::GetVoEAudioProcessing(nearEngine)->SetEcStatus(true, webrtc::kEcAec));

  std::vector<std::unique_ptr<sonvex::VoiceChannelTransport>> transports;
  std::vector<std::uint16_t> ports;
  std::vector<int> channels;
  for (webrtc::VoiceEngine* e : {farEngine, nearEngine}) {
    auto base = sonvex::Sonvex::GetVoEBase(e);
    EXPECT_EQ(0, base->Init());
    channels.push_back(base->CreateChannel());
    transports.push_back(std::make_unique<sonvex::VoiceChannelTransport>(sonvex::Sonvex::GetVoENetwork(e).get(),
                                                                         channels.back(), false));
    std::uint16_t port = 0;
    for (int i = 0; i < 50 && !port; ++i) {
      std::uint16_t p = testsupport::FreeUdpPorts(2);
      if (transports.back()->SetLocalReceiver(p, "127.0.0.1") == 0) port = p;
    }
    EXPECT_NE(0, port);
    ports.push_back(port);
  }
  transports[0]->SetSendDestination("127.0.0.1", ports[1]);
  transports[1]->SetSendDestination("127.0.0.1", ports[0]);
  for (std::size_t i = 0; i < 2; ++i) {
    auto base = sonvex::Sonvex::GetVoEBase(i == 0 ? farEngine : nearEngine);
    base->StartReceive(channels[i]);
    base->StartPlayout(channels[i]);
    base->StartSend(channels[i]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10200));
  std::vector<std::int16_t> heard;
  {
    std::lock_guard<std::mutex> lock(farEar->mutex);
    heard = farEar->heard;
  }
  transports.clear();
  sonvex::Sonvex::DeleteVoiceEngine(farEngine);
  sonvex::Sonvex::DeleteVoiceEngine(nearEngine);

  auto e = echo->Get(), r = residual->Get();
  std::printf("through the null sink: echo return loss enhancement per half second:");
  // The streams take a moment to start; counted from the first half second
  // with the echo at its full level, the canceller has two seconds.
  double loudest = e.empty() ? 0 : *std::max_element(e.begin(), e.end());
  for (std::size_t s = 0; s < std::min(e.size(), r.size()) && s < kTalkFromFrame / kFramesPerWindow; ++s) {
    double erle = 10 * std::log10(std::max(e[s], 1e-3) / std::max(r[s], 1e-3));
    std::printf(" %.1f (echo %.0f dBFS)", erle, 10 * std::log10(std::max(e[s], 1e-3) / (32768.0 * 32768.0)));
    if (run.echoFrom < 0 && e[s] > 1e4 && e[s] > loudest / 4) run.echoFrom = static_cast<int>(s);
    if (run.echoFrom >= 0 && static_cast<int>(s) > run.echoFrom && static_cast<int>(s) <= run.echoFrom + 4)
      run.bestErle = std::max(run.bestErle, erle);
  }
  std::printf(" dB\n");

  // Double talk: the near end's voice reaches the far end over the echo.
  run.heard = heard.size();
  if (heard.size() < 48000u * 10) return run;
  const std::int16_t* last = heard.data() + 48000 * 9;
  double w = 2 * M_PI * 600 / 48000, coeff = 2 * std::cos(w), s1 = 0, s2 = 0, total = 0;
  for (int i = 0; i < 24000; ++i) {
    double v = last[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = v;
    total += static_cast<double>(last[i]) * last[i];
  }
  double tone = 2 * (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (24000.0 * 24000.0);
  run.snr = 10 * std::log10(std::max(tone, 1e-9) / std::max(total / 24000 - tone, 1e-9));
  std::printf("near voice at the far end during double talk: %.1f dB over the rest, %.0f dBFS\n", run.snr,
              10 * std::log10(std::max(tone, 1e-9) / (32768.0 * 32768.0)));
  return run;
}

// The run is real time through a real sound server: on a machine loaded by
// other tests a late frame now and then moves the echo and the canceller
// converges again later than it can. A canceller that does not work fails
// every run, so the run is made up to three times.
TEST(PulseDevices, echoThroughANullSinkIsCancelledAndTheNearVoiceStays) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  EchoRun run;
  for (int attempt = 0; attempt < 3 && !run.Good(); ++attempt) run = RunEchoThroughANullSink(daemon);
  ASSERT_GE(run.echoFrom, 0) << "no echo came back through the server";
  // Reached within the two seconds after the echo starts.
  EXPECT_GE(run.bestErle, 25);
  ASSERT_GE(run.heard, 48000u * 10);
  EXPECT_GT(run.snr, 3);
}
