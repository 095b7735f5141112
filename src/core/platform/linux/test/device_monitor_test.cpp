/*
 * Drives DeviceMonitor, which keeps the device lists of both sides and refreshes them after its
 * source reports a change, first over a scripted source and then over a real PulseAudio daemon.
 * The FakeSource belongs to the monitor, but its answers live in a FakeServer shared with the
 * fixture, so a test can add devices or cause failures while the monitor runs. Reports are handled
 * on the GLib loop, so a test alters the server, calls Change and runs the loop before it looks at
 * the result. The last test uses the Pulse source alone, without a monitor.
 */
#include "platform/linux/audio/device_monitor.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/linux/audio/pulse_device_source.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using audio::DeviceMonitor;
using audio::SoundDevice;
using testsupport::RunLoopUntil;

// The name identifies the device and is what DeviceName returns; the description is what the
// device lists show.
SoundDevice Device(const std::string& name, const std::wstring& description) {
  SoundDevice device;
  device.name = name;
  device.description = description;
  return device;
}

// A sound server the test steers by hand.
struct FakeServer {
  std::vector<SoundDevice> sinks;
  std::vector<SoundDevice> sources;
  bool refusing = false;  // List throws
  bool reachable = true;  // Watch succeeds
  // Set by Watch; a test clears it to play a lost connection.
  bool watching = false;
  // Counts every List call, one per side and refused ones too, so a test can tell a kept list from
  // a fresh read.
  int lists = 0;
  std::function<void()> changed;

  // As the server's thread would: the monitor hears of it later, on the loop.
  void Change() { changed(); }
};

class FakeSource : public audio::ISoundDeviceSource {
 public:
  explicit FakeSource(std::shared_ptr<FakeServer> server) : server_(std::move(server)) {}
  bool Watch(const std::function<void()>& changed) override {
    // The first callback stays when the monitor watches again, so Change keeps working after a
    // lost connection.
    if (!server_->changed) server_->changed = changed;
    server_->watching = server_->reachable;
    return server_->reachable;
  }
  bool IsWatching() const override { return server_->watching; }
  std::vector<SoundDevice> List(bool isOutput) override {
    ++server_->lists;
    if (server_->refusing) throw MixerException() << mdl::err_msg("refused");
    return isOutput ? server_->sinks : server_->sources;
  }

 private:
  std::shared_ptr<FakeServer> server_;
};

class DeviceMonitorTest : public ::testing::Test {
 protected:
  DeviceMonitorTest() : server_(std::make_shared<FakeServer>()) {
    server_->sinks = {Device("speakers", L"Speakers")};
    server_->sources = {Device("mic", L"Microphone")};
  }

  std::unique_ptr<DeviceMonitor> MakeMonitor(int rewatchIntervalMs = DeviceMonitor::kRewatchIntervalMs) {
    auto monitor =
        std::make_unique<DeviceMonitor>(std::make_unique<FakeSource>(server_),
                                        testsupport::ServerAt("", folder_)->SharedIds(), rewatchIntervalMs);
    // The monitor is a local of each test and goes before the fixture's members, so the slot never
    // outlives changes_.
    connection_ = monitor->ConnectOnDevicesChanged([this] { ++changes_; });
    return monitor;
  }

  testsupport::TempDir folder_;
  std::shared_ptr<FakeServer> server_;
  DeviceMonitor::ChangedSignal::Connection connection_;
  int changes_ = 0;
};

TEST_F(DeviceMonitorTest, ListsAreReadOnceUntilAChangeIsReported) {
  auto monitor = MakeMonitor();
  ASSERT_TRUE(monitor->Start());
  // How many reads Start needs is left open; the three GetDevices calls below must add none.
  const int afterStart = server_->lists;
  const wave::DeviceList first = monitor->GetDevices(true);
  EXPECT_EQ(first, (wave::DeviceList{{0, L"Speakers"}}));
  EXPECT_EQ(monitor->GetDevices(true), first);
  EXPECT_EQ(monitor->GetDevices(false), (wave::DeviceList{{0, L"Microphone"}}));
  EXPECT_EQ(server_->lists, afterStart);

  server_->sinks.push_back(Device("headset", L"Headset"));
  server_->Change();
  // Without running the loop the report would not have been handled, and the old list could still
  // be returned.
  ASSERT_TRUE(RunLoopUntil([&] { return changes_ == 1; }));
  EXPECT_EQ(monitor->GetDevices(true), (wave::DeviceList{{0, L"Speakers"}, {1, L"Headset"}}));
  EXPECT_EQ(monitor->DeviceName(true, 1), "headset");
  // No device was given id 7, and an unknown id yields an empty name instead of an exception.
  EXPECT_EQ(monitor->DeviceName(true, 7), "");
}

TEST_F(DeviceMonitorTest, AFailedRefreshIsRetriedWithoutWaitingForTheNextChange) {
  struct Case {
    const char* what;
    bool failAtStart;
  };
  for (const Case c : {Case{"refused while starting", true}, Case{"refused after a change", false}}) {
    // A new server for each case, since the old one still holds the callback of the previous
    // monitor.
    server_ = std::make_shared<FakeServer>();
    server_->sinks = {Device("speakers", L"Speakers")};
    auto monitor = MakeMonitor();
    server_->refusing = c.failAtStart;
    if (c.failAtStart) {
      // The monitor stays usable after Start has thrown: the calls below go on with the same
      // object.
      EXPECT_THROW(monitor->Start(), MixerException) << c.what;
    } else {
      ASSERT_TRUE(monitor->Start()) << c.what;
      server_->sinks.push_back(Device("headset", L"Headset"));
      server_->refusing = true;
      server_->Change();
      ASSERT_TRUE(RunLoopUntil([&] { return monitor->IsDirty(); })) << c.what;
    }
    EXPECT_THROW(monitor->GetDevices(true), MixerException) << c.what;
    // The failed read must leave the monitor dirty, or the next call would return the outdated
    // list.
    EXPECT_TRUE(monitor->IsDirty()) << c.what;

    server_->refusing = false;
    // No Change is called before this, so the call itself has to read again. It expects one sink
    // in the first case and two in the second, where the headset was added.
    EXPECT_EQ(monitor->GetDevices(true).size(), server_->sinks.size()) << c.what;
    EXPECT_FALSE(monitor->IsDirty()) << c.what;
  }
}

TEST_F(DeviceMonitorTest, AServerThatCantBeWatchedFailsTheStart) {
  server_->reachable = false;
  auto monitor = MakeMonitor();
  // A server that can't be watched is told by the return value, not by an exception as a refused
  // list is, and no list is read.
  EXPECT_FALSE(monitor->Start());
  EXPECT_EQ(server_->lists, 0);
}

TEST_F(DeviceMonitorTest, ALostServerIsWatchedAgainOnceItIsBack) {
  auto monitor = MakeMonitor(10);
  ASSERT_TRUE(monitor->Start());
  server_->reachable = false;
  // Both flags are set before Change, so that the monitor finds its watch gone and can't get it
  // back at once.
  server_->watching = false;
  server_->Change();
  ASSERT_TRUE(RunLoopUntil([&] { return changes_ == 1; }));

  server_->reachable = true;
  // Nobody calls Change here: the second report has to come from the monitor's own retry, every 10
  // ms in this test.
  ASSERT_TRUE(RunLoopUntil([&] { return changes_ == 2; }));
  EXPECT_TRUE(server_->watching);
  // Devices may have come or gone unnoticed while the watch was down, so the lists count as
  // outdated.
  EXPECT_TRUE(monitor->IsDirty());
}

// The same against a real sound server.
class PulseDeviceMonitorTest : public ::testing::Test {
 protected:
  std::unique_ptr<DeviceMonitor> MakeMonitor(int rewatchIntervalMs = DeviceMonitor::kRewatchIntervalMs) {
    auto monitor =
        std::make_unique<DeviceMonitor>(std::make_unique<audio::PulseDeviceSource>(daemon_.Address()),
                                        testsupport::ServerAt("", folder_)->SharedIds(), rewatchIntervalMs);
    connection_ = monitor->ConnectOnDevicesChanged([this] { ++changes_; });
    return monitor;
  }

  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
  DeviceMonitor::ChangedSignal::Connection connection_;
  int changes_ = 0;
};

TEST_F(PulseDeviceMonitorTest, ListsTheServersDevicesAndFollowsThemComingAndGoing) {
  SKIP_WITHOUT_PULSE(daemon_);
  auto monitor = MakeMonitor();
  ASSERT_TRUE(monitor->Start());
  EXPECT_EQ(monitor->GetDevices(true), (wave::DeviceList{{0, L"Speakers"}}));
  // The null sink's monitor source is no microphone.
  EXPECT_EQ(monitor->GetDevices(false), (wave::DeviceList{{0, L"Microphone"}}));
  EXPECT_EQ(monitor->DeviceName(false, 0), "microphone");

  const auto plug = [&] {
    // Pactl returns what load-module prints, the module's index, which is needed to unload it
    // again.
    return daemon_.Pactl({"load-module", "module-null-sink", "sink_name=headset",
                          "sink_properties=device.description=Headset"});
  };
  std::string module = plug();
  ASSERT_TRUE(RunLoopUntil([&] { return monitor->GetDevices(true).size() == 2; }));
  EXPECT_GE(changes_, 1);
  EXPECT_EQ(monitor->GetDevices(true), (wave::DeviceList{{0, L"Speakers"}, {1, L"Headset"}}));
  EXPECT_EQ(monitor->DeviceName(true, 1), "headset");

  // Cuts the output at its line break, so "27\n" becomes "27"; without a line break the whole text
  // is used.
  daemon_.Pactl({"unload-module", module.substr(0, module.find('\n'))});
  ASSERT_TRUE(RunLoopUntil([&] { return monitor->GetDevices(true).size() == 1; }));
  EXPECT_EQ(monitor->DeviceName(true, 1), "");

  plug();
  ASSERT_TRUE(RunLoopUntil([&] { return monitor->GetDevices(true).size() == 2; }));
  // The id belongs to the name, not to the module: loaded anew under the same sink name, the
  // headset gets 1 back instead of 2.
  EXPECT_EQ(monitor->DeviceName(true, 1), "headset");
}

TEST_F(PulseDeviceMonitorTest, LosingTheServerKeepsTheListsComingBackWhenItReturns) {
  SKIP_WITHOUT_PULSE(daemon_);
  auto monitor = MakeMonitor(20);
  ASSERT_TRUE(monitor->Start());
  daemon_.Stop();
  ASSERT_TRUE(RunLoopUntil([&] { return changes_ >= 1; }));
  // With the server gone the call throws; it does not fall back on the last list.
  EXPECT_THROW(monitor->GetDevices(true), MixerException);
  EXPECT_TRUE(monitor->IsDirty());

  ASSERT_TRUE(daemon_.Start());
  EXPECT_EQ(monitor->GetDevices(true), (wave::DeviceList{{0, L"Speakers"}}));
  // Counted from here, so that reports which came with the loss don't satisfy the wait for the
  // regained watch.
  const int before = changes_;
  ASSERT_TRUE(RunLoopUntil([&] { return changes_ > before; }));

  // Watched again: a device that comes now is heard of.
  daemon_.Pactl({"load-module", "module-null-sink", "sink_name=headset"});
  ASSERT_TRUE(RunLoopUntil([&] { return monitor->GetDevices(true).size() == 2; }));
}

TEST(PulseDeviceSourceTest, ReportsDevicesComingButNotTheirStateChanging) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  audio::PulseDeviceSource source(daemon.Address());
  // No loop runs in this test and the callback may come on the source's own thread, hence the
  // atomic.
  std::atomic<int> reports{0};
  ASSERT_TRUE(source.Watch([&] { ++reports; }));

  // PulseAudio raises change events for volume and mute, as opposed to new or remove events, and
  // these must not be reported.
  daemon.Pactl({"set-sink-volume", "speakers", "30%"});
  daemon.Pactl({"set-source-mute", "microphone", "1"});
  // The server sends its events before it answers a later request on the same connection.
  source.List(true);
  EXPECT_EQ(reports, 0);

  daemon.Pactl({"load-module", "module-null-source", "source_name=webcam"});
  // This List serves as the same barrier: once it has answered, the event of the new source has
  // arrived.
  source.List(false);
  EXPECT_GE(reports, 1);
}

}  // namespace
