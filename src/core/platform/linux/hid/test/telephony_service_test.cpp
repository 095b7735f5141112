/*
 * Runs TelephonyService against the replay bus: it finds the nodes its filter accepts, opens the
 * headsets among them, numbers them and reports attach, removal and buttons to a listener. The
 * Recorder stores those calls as text under a mutex, because they come from the service's own
 * thread, and tests wait for a record count where the next step depends on it. Indicator changes
 * go the other way and are read back from the bus.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "headset_fixtures.h"
#include "platform/hid/replay_hid.h"
#include "platform/hid/telephony_service.h"

namespace {

using hid::TelephonyButton;
using hid::TelephonyIndicator;
using hidtest::Bytes;

// What the service reported, in order, as text the tests compare.
class Recorder : public hid::ITelephonyListener {
 public:
  // Only ring and hold are put in the text; mute is asked for through Capabilities.
  void OnDeviceAttached(std::uint16_t id, const hid::HidNodeInfo& info, const hid::DeviceCapabilities& caps) override {
    Add("attached " + std::to_string(id) + " " + info.path + (caps.ring ? " ring" : "") + (caps.hold ? " hold" : ""));
  }
  void OnDeviceRemoved(std::uint16_t id) override { Add("removed " + std::to_string(id)); }
  void OnDeviceUnusable(const hid::HidNodeInfo& info, const std::string& reason) override {
    Add("unusable " + info.path + ": " + reason);
  }
  void OnButton(std::uint16_t id, const hid::ButtonEvent& e) override {
    Add("button " + std::to_string(id) + " " + hid::ButtonName(e.button) + (e.on ? " on" : " off"));
    // Called after the record is stored and the mutex released, so the callback may stop the
    // service or read the records without a deadlock.
    if (onButton) onButton();
  }

  // Waits until `n` records are in (bounded, so that a fault fails the test
  // instead of hanging it) and returns them.
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return records_.size() >= n; });
    return records_;
  }
  std::vector<std::string> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

  // Read with no lock on the service's thread, so it is set before Start and cleared after Stop.
  std::function<void()> onButton;

 private:
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(s));
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> records_;
};

// Looks at the node info alone, so the service can turn a node away without opening it.
bool IsJabra(const hid::HidNodeInfo& info) { return info.vendorId == 0x0B0E; }

// The service is a local of each test and reports to recorder; being a local, it is gone before
// the recorder and the bus.
struct ServiceTest : ::testing::Test {
  const hidtest::RecordedHeadset& jabra = hidtest::Headset("jabra");
  const hidtest::RecordedHeadset& plantronics = hidtest::Headset("plantronics");
  hid::ReplayHidBus bus;
  Recorder recorder;
};

TEST_F(ServiceTest, ButtonsAndIndicatorsOfAPluggedHeadset) {
  bus.Plug(jabra.info, jabra.descriptor);
  bus.Plug(plantronics.info, plantronics.descriptor);  // the other vendor's: left alone
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  service.Start();
  ASSERT_EQ(recorder.WaitFor(1), std::vector<std::string>{"attached 1 /dev/hidraw-jabra ring hold"});
  EXPECT_FALSE(bus.IsOpen(plantronics.info.path));
  EXPECT_TRUE(service.IsAttached(1));
  EXPECT_TRUE(service.Capabilities(1).mute);

  for (const char* r : {"hook-lifted", "mute-pressed", "mute-released", "flash-pressed", "hook-dropped"})
    ASSERT_TRUE(bus.SendInput(jabra.info.path, jabra.Report(r)));
  // Seven records, six of them from five reports: no report of its own releases the flash, so the
  // dropped hook's report, with both bits clear, ends the hook and the flash.
  EXPECT_EQ(recorder.WaitFor(7), (std::vector<std::string>{
                                     "attached 1 /dev/hidraw-jabra ring hold", "button 1 HookSwitch on",
                                     "button 1 PhoneMute on", "button 1 PhoneMute off", "button 1 Flash on",
                                     "button 1 HookSwitch off", "button 1 Flash off"}));

  EXPECT_TRUE(service.SetIndicator(1, TelephonyIndicator::Ring, true));
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x04}));
  EXPECT_TRUE(service.SetIndicator(1, TelephonyIndicator::OffHook, true));
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x05}));
  EXPECT_FALSE(service.SetIndicator(2, TelephonyIndicator::Ring, true));  // no such device
}

TEST_F(ServiceTest, UnplugWhileReadingEndsTheDeviceAndStopDoesNotHang) {
  bus.Plug(jabra.info, jabra.descriptor);
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  service.Start();
  recorder.WaitFor(1);
  ASSERT_TRUE(bus.SendInput(jabra.info.path, jabra.Report("hook-lifted")));
  // Waits until the button is recorded, so that the unplug comes after the report was handled.
  recorder.WaitFor(2);
  // The reader sits in poll on the node when it goes.
  bus.Unplug(jabra.info.path);
  EXPECT_EQ(recorder.WaitFor(3).back(), "removed 1");
  EXPECT_FALSE(service.IsAttached(1));
  EXPECT_FALSE(service.SetIndicator(1, TelephonyIndicator::OffHook, false));
  service.Stop();
  EXPECT_EQ(recorder.Records().size(), 3u);  // one removal, though both the node and the monitor told
}

TEST_F(ServiceTest, HotPlugGivesEachPlugANewId) {
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  service.Start();
  bus.Plug(jabra.info, jabra.descriptor);
  // Waiting between the steps makes the service see plug, unplug and plug one at a time.
  recorder.WaitFor(1);
  bus.Unplug(jabra.info.path);
  recorder.WaitFor(2);
  bus.Plug(jabra.info, jabra.descriptor);
  const auto records = recorder.WaitFor(3);
  EXPECT_EQ(records, (std::vector<std::string>{"attached 1 /dev/hidraw-jabra ring hold", "removed 1",
                                               "attached 2 /dev/hidraw-jabra ring hold"}));
  ASSERT_TRUE(bus.SendInput(jabra.info.path, jabra.Report("hook-lifted")));
  EXPECT_EQ(recorder.WaitFor(4).back(), "button 2 HookSwitch on");
}

TEST_F(ServiceTest, NodesThatAreNoHeadsetsAreLeftAlone) {
  struct Row {
    const char* what;
    Bytes descriptor;
  } rows[] = {
      {"truncated descriptor", Bytes(jabra.descriptor.begin(), jabra.descriptor.begin() + 20)},
      {"no telephony collection", {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x09, 0xE9, 0x15, 0x00, 0x25, 0x01, 0x75,
                                   0x01, 0x95, 0x01, 0x81, 0x06, 0xC0}},
      {"empty descriptor", {}},
  };
  int n = 0;
  for (const auto& row : rows) {
    // Copied from the real headset, so these nodes pass IsJabra and only the descriptor can turn
    // them away.
    hid::HidNodeInfo info = jabra.info;
    // A path of its own for each node, as the bus addresses nodes by path.
    info.path = "/dev/hidraw-other" + std::to_string(n++);
    bus.Plug(info, row.descriptor);
  }
  bus.Plug(jabra.info, jabra.descriptor);
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  service.Start();
  // The headset gets id 1: the nodes turned away used up none.
  EXPECT_EQ(recorder.WaitFor(1), std::vector<std::string>{"attached 1 /dev/hidraw-jabra ring hold"});
}

TEST_F(ServiceTest, AHeadsetThatCannotBeOpenedIsSaidToTheListener) {
  // The third argument is the error that opening the node gives; the listener gets it after the
  // path.
  bus.Plug(jabra.info, jabra.descriptor, "Permission denied");
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  service.Start();
  EXPECT_EQ(recorder.WaitFor(1),
            std::vector<std::string>{"unusable /dev/hidraw-jabra: cannot open /dev/hidraw-jabra: Permission denied"});
  EXPECT_FALSE(service.IsAttached(1));
  // Access given (the rule installed, udev's change event): plugged anew.
  bus.Plug(jabra.info, jabra.descriptor);
  // Still id 1, as the failed opening took none.
  EXPECT_EQ(recorder.WaitFor(2).back(), "attached 1 /dev/hidraw-jabra ring hold");
}

TEST_F(ServiceTest, ListenerMayStopTheServiceFromItsCallback) {
  bus.Plug(jabra.info, jabra.descriptor);
  hid::TelephonyService service(bus.CreateEnumerator(), IsJabra, recorder);
  // Stop runs here on the thread that delivers the events, which cannot wait for its own end; that
  // is left to the Stop below.
  recorder.onButton = [&] { service.Stop(); };
  service.Start();
  recorder.WaitFor(1);
  // This report also has the hook bit set, and the service starts with the hook down, so it means
  // HookSwitch on and Flash on.
  ASSERT_TRUE(bus.SendInput(jabra.info.path, jabra.Report("flash-pressed")));  // two events in one report
  recorder.WaitFor(2);
  service.Stop();  // joins the thread that asked itself to stop
  EXPECT_EQ(recorder.Records().size(), 2u);  // the second event of that report is not delivered
  // And it starts again, finding the headset anew.
  recorder.onButton = nullptr;
  service.Start();
  // The old records are kept, so this is the third; the id counter also goes on over the stop,
  // from 1 to 2.
  EXPECT_EQ(recorder.WaitFor(3).back(), "attached 2 /dev/hidraw-jabra ring hold");
}

}  // namespace
