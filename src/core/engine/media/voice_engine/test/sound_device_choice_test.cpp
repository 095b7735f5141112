// The devices the audio manager resolves from the platform's lists are the
// ones the voice engine opens in the media library, over one sound server.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "audio_test_support.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/audio/isound_system.h"
#include "engine/media/test/memory_settings.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "platform/line_control.h"
#include "platform/linux/audio/wave_devices.h"
#include "platform/voice_environment.h"
#include "pulse_daemon.h"
#include "sonvex/engine_control.h"
#include "sonvex/pulse_device_layer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

// Gives the audio manager its device lists and line controls from the test's own daemon instead of
// the desktop's sound server. The lists and the line controls share one server connection object.
class DaemonDevices : public mdl::ISoundSystem {
 public:
  DaemonDevices(const std::string& address, const testsupport::TempDir& folder)
      : server_(testsupport::ServerAt(address, folder)), devices_(server_) {}
  wave::DeviceList GetInputDevices() override { return devices_.GetDevices(false); }
  wave::DeviceList GetOutputDevices() override { return devices_.GetDevices(true); }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int id) override {
    return wave::LineControl::Create(isOutput, id, server_);
  }

 private:
  // Must stay declared before devices_: members are built in declaration order, and devices_ is
  // constructed from this pointer.
  std::shared_ptr<audio::SoundServer> server_;
  wave::WaveDevices devices_;
};

class PlayerlessEnvironment : public wave::VoiceEnvironment {
 public:
  // Does nothing, so choosing devices in the test has no effect on media players running on the
  // machine.
  void SetSoundDevices(int, int) override {}
};

// The server's index of the device named `name` ("sinks" or "sources").
std::string IndexOf(testsupport::PulseDaemon& daemon, const std::string& kind, const std::string& name) {
  // The short listing has one line per device, with the index and the name as its first two
  // fields. The name compared is the sink_name or source_name given to the module, not the
  // description that users see.
  std::istringstream lines(daemon.Pactl({"list", "short", kind}));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, deviceName;
    fields >> index >> deviceName;
    if (deviceName == name) return index;
  }
  // No index looks like this, so a device that is missing cannot equal a stream's device and the
  // test fails instead of passing by accident.
  return "?";
}

// The devices the library's streams are on ("sink-inputs" or "source-outputs"), by index.
std::vector<std::string> StreamDevices(testsupport::PulseDaemon& daemon, const std::string& kind) {
  std::vector<std::string> out;
  std::istringstream lines(daemon.Pactl({"list", "short", kind}));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, device;
    // In the short listing of streams the second field is the index of the sink or source the
    // stream is attached to, which is why IndexOf returns an index and not a name.
    fields >> index >> device;
    out.push_back(device);
  }
  return out;
}

// The manager finds the devices by their full descriptions, and the engine must open the same ones
// although the library knows them by shortened names. The descriptions wanted here have 39 and 34
// characters. Both belong to the second sink and source loaded, so settling for the first one
// loaded would be noticed.
TEST(SoundDeviceChoiceTest, LongDeviceNamesReachTheLibrarysDevices) {
  // Descriptions longer than the 31 characters the media library keeps.
  testsupport::PulseDaemon daemon({
      "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "module-null-sink sink_name=headphones sink_properties=device.description=Built-in_Audio_Analog_Stereo_Headphones",
      "module-null-source source_name=microphone description=Microphone",
      "module-null-source source_name=usbmic description=USB_Headset_Microphone_Analog_Mono",
  });
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  testsupport::ManualTimerSource timers;
  // The manager gets a weak pointer and the engine a raw one, so this variable is what keeps the
  // settings alive for both.
  auto settings = boost::make_shared<mediatest::MemorySettings>();
  settings->SetString(L"/Audio/Speaker/OutputDevice", L"Built-in_Audio_Analog_Stereo_Headphones");
  settings->SetString(L"/Audio/Speaker/InputDevice", L"USB_Headset_Microphone_Analog_Mono");
  mdl::AudioManager manager(boost::weak_ptr<mdl::ISettingsManager>(settings),
                            std::make_shared<DaemonDevices>(daemon.Address(), folder), &timers);
  ASSERT_EQ(manager.GetSoundDeviceNames().output, L"Built-in_Audio_Analog_Stereo_Headphones");

  mdl::VoiceEngineOptions options;
  // The library opens its own connection to the same daemon address, so the manager and the engine
  // see the same devices by separate routes.
  options.deviceLayer = std::make_shared<sonvex::PulseDeviceLayer>(daemon.Address().c_str(),
                                                                   sonvex::PulseDeviceLayer::Properties());
  options.virtualClock = true;
  options.voiceEnvironment = [] { return std::make_unique<PlayerlessEnvironment>(); };
  auto engine = std::make_shared<mdl::VoiceEngine>(settings.get(), nullptr, options);
  // Both the IDs and the names go in, as the manager resolved them from its own list.
  engine->SetSoundDevices(manager.GetSoundDeviceIds(), manager.GetSoundDeviceNames());

  const std::string headphones = IndexOf(daemon, "sinks", "headphones");
  const std::string usbMic = IndexOf(daemon, "sources", "usbmic");
  // Streams appear on the server with a delay, so frames are run and the listing repeated until it
  // fits. Comparing with a list of one element also requires that no second stream is left on
  // another device.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    engine->GetEngineControl()->RunFrames(1);
    return StreamDevices(daemon, "sink-inputs") == std::vector<std::string>{headphones} &&
           StreamDevices(daemon, "source-outputs") == std::vector<std::string>{usbMic};
  })) << daemon.Pactl({"list", "short", "sink-inputs"}) << daemon.Pactl({"list", "short", "source-outputs"});
}

}  // namespace
