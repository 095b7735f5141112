/*
 * Lists sound devices of a PulseAudio daemon started for the test, through a WaveDevices object
 * and through the program-wide functions. The tests cover a device added while the object watches,
 * a server that is down at first, and the environment variables that choose server and data
 * folder. Each is skipped where the daemon can't run.
 */
#include "platform/linux/audio/wave_devices.h"

#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/wave_device_ids.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/scoped_env.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunLoopUntil;

TEST(WaveDevicesTest, ListsThroughAMonitorThatFollowsTheServer) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  wave::WaveDevices devices(testsupport::ServerAt(daemon.Address(), folder));
  int changes = 0;
  const auto connection = devices.ConnectOnDevicesChanged([&] { ++changes; });
  EXPECT_EQ(devices.GetDevices(true), (wave::DeviceList{{0, L"Speakers"}}));
  // The name is the server's own, "microphone", while the lists show the description,
  // "Microphone".
  EXPECT_EQ(devices.DeviceName(false, 0), "microphone");

  daemon.Pactl({"load-module", "module-null-source", "source_name=webcam", "description=Webcam"});
  // Any number of signals will do, since one new device may be announced more than once.
  ASSERT_TRUE(RunLoopUntil([&] { return changes > 0; }));
  // The microphone keeps id 0 and the newcomer takes the next one.
  EXPECT_EQ(devices.GetDevices(false), (wave::DeviceList{{0, L"Microphone"}, {1, L"Webcam"}}));
}

TEST(WaveDevicesTest, WithoutAServerAtFirstEveryRequestAsksAfresh) {
  testsupport::TempDir folder;
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  const std::string address = daemon.Address();
  daemon.Stop();
  wave::WaveDevices devices(testsupport::ServerAt(address, folder));
  EXPECT_THROW(devices.GetDevices(true), MixerException);

  ASSERT_TRUE(daemon.Start());
  // The same object that threw above now answers, so the failure was not remembered.
  EXPECT_EQ(devices.GetDevices(true), (wave::DeviceList{{0, L"Speakers"}}));
  EXPECT_EQ(devices.DeviceName(true, 0), "speakers");
  // An id without a device gives an empty name, not an exception.
  EXPECT_EQ(devices.DeviceName(true, 4), "");
}

// The program's own lists: the user's server (PULSE_SERVER) and the user's data folder.
TEST(WaveDevicesTest, TheProgramsListsUseTheUsersServerAndDataFolder) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir data;
  // Both variables are set before the first call below, so the program-wide lists find this daemon
  // and this folder.
  testsupport::ScopedEnv server("PULSE_SERVER", daemon.Address());
  testsupport::ScopedEnv folder("XDG_DATA_HOME", data.Path().string());

  EXPECT_EQ(wave::GetOutputDevices(), (wave::DeviceList{{0, L"Speakers"}}));
  EXPECT_EQ(wave::GetInputDevices(), (wave::DeviceList{{0, L"Microphone"}}));
  struct Case {
    int id;
    const char* input;
    const char* output;
  };
  for (const Case c : {Case{0, "microphone", "speakers"}, Case{-1, "", ""}, Case{3, "", ""}}) {
    EXPECT_EQ(wave::InputDeviceName(c.id), c.input) << c.id;
    EXPECT_EQ(wave::OutputDeviceName(c.id), c.output) << c.id;
  }
  EXPECT_TRUE(boost::filesystem::exists(data.Path() / "VozeRudiv" / "audio-device-ids"));
}

}  // namespace
