// The sound-server devices against a PulseAudio daemon of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>

#include "pulse_daemon.h"
#include "sonvex/engine_control.h"
#include "sonvex/pulse_device_layer.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_hardware.h"
#include "sonvex/voe_volume_control.h"
#include "sonvex/wave_file.h"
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
