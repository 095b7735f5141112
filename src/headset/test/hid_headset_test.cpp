// Both device managers over the program's own HID layer, with the recorded
// headsets of tests/fixtures/hid on a replay bus: engine events light the
// headset's lamps (the output reports it is sent), and the headset's reports
// become call-service requests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "headset/jabra/jabra_manager.h"
#include "headset/plantronics/plantronics_manager.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/replay_hid.h"
#include "recording_calls.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The reader thread works on its own: wait for what it must bring, bounded.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Recorded {
  hid::HidNodeInfo info;
  Bytes descriptor;
  std::map<std::string, Bytes> reports;
};

Recorded Load(const std::string& vendor, std::uint16_t vendorId) {
  Recorded r;
  r.info.path = "/dev/hidraw-" + vendor;
  r.info.vendorId = vendorId;
  r.info.name = L"USB headset";
  const std::string base = std::string(HID_FIXTURES) + "/" + vendor + "_headset";
  r.descriptor = hid::ReadHexFile(base + ".rdesc");
  for (auto& [label, bytes] : hid::ReadReportsFile(base + ".reports")) r.reports[label] = std::move(bytes);
  return r;
}

struct HidRig {
  hid::ReplayHidBus bus;
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  headset::EngineLink Link() {
    headset::EngineLink link;
    link.calls = &calls;
    link.setCallStateEventsHandler = [this](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
    return link;
  }
  hid::EnumeratorFactory Enumerators() {
    return [this] { return bus.CreateEnumerator(); };
  }
  // The output reports until (and with) the one wanted; empty when it never came.
  Bytes OutputUntil(const Recorded& r, const Bytes& wanted) {
    while (auto out = bus.NextOutput(r.info.path, 10000))
      if (*out == wanted) return *out;
    return {};
  }
  Lines Requests(std::size_t n) {
    Lines got;
    WaitUntil([&] {
      for (auto& l : calls.Take()) got.push_back(l);
      return got.size() >= n;
    });
    return got;
  }
  void Send(const Recorded& r, const char* label) { ASSERT_TRUE(bus.SendInput(r.info.path, r.reports.at(label))); }
};

TEST(HidHeadsets, JabraManagerOverTheRecordedHeadset) {
  HidRig rig;
  const Recorded jabra = Load("jabra", hid::kJabraVendorId);
  rig.bus.Plug(jabra.info, jabra.descriptor);
  auto manager = std::make_unique<jabra::JabraManager>(rig.Link(), hid::CreateHidJabraLibrary(rig.Enumerators()));
  ASSERT_TRUE(WaitUntil([&] { return manager->GetDevices().size() == 1; }));
  ASSERT_TRUE(rig.handler);

  // Report 3: bit 0 off-hook, 1 mute, 2 ring, 3 hold.
  rig.handler->onRinging("7");
  EXPECT_EQ(rig.OutputUntil(jabra, {0x03, 0x04}), (Bytes{0x03, 0x04}));
  rig.Send(jabra, "hook-lifted");
  EXPECT_EQ(rig.Requests(1), Lines{"answerCall 7"});
  rig.handler->onConnected("7");
  EXPECT_EQ(rig.OutputUntil(jabra, {0x03, 0x01}), (Bytes{0x03, 0x01}));
  rig.Send(jabra, "mute-pressed");
  EXPECT_EQ(rig.Requests(1), Lines{"setSystemMicMuted 1"});
  rig.Send(jabra, "mute-released");
  rig.Send(jabra, "hook-dropped");
  EXPECT_EQ(rig.Requests(1), Lines{"hangupCall 7"});

  rig.bus.Unplug(jabra.info.path);
  EXPECT_TRUE(WaitUntil([&] { return manager->GetDevices().empty(); }));
  manager.reset();
  EXPECT_FALSE(rig.handler) << "the call-state handler outlived the manager";
}

TEST(HidHeadsets, PlantronicsManagerOverTheRecordedHeadset) {
  HidRig rig;
  const Recorded plantronics = Load("plantronics", hid::kPlantronicsVendorId);
  rig.bus.Plug(plantronics.info, plantronics.descriptor);
  auto manager =
      std::make_unique<plantronics::PlantronicsManager>(rig.Link(), hid::CreateHidSpokesRuntime(rig.Enumerators()));
  ASSERT_TRUE(rig.handler);
  ASSERT_TRUE(WaitUntil([&] { return rig.bus.IsOpen(plantronics.info.path); }));

  // Report 9: bit 0 ringer, 1 off-hook, 2 mute, 3 hold.
  rig.handler->onRinging("12");
  EXPECT_EQ(rig.OutputUntil(plantronics, {0x09, 0x01}), (Bytes{0x09, 0x01}));
  rig.Send(plantronics, "hook-lifted");
  EXPECT_EQ(rig.Requests(1), Lines{"answerCall 12"});
  rig.handler->onConnected("12");
  EXPECT_EQ(rig.OutputUntil(plantronics, {0x09, 0x02}), (Bytes{0x09, 0x02}));
  rig.Send(plantronics, "hold-pressed");
  EXPECT_EQ(rig.Requests(1), Lines{"holdCall 12"});
  rig.Send(plantronics, "hold-released");
  rig.Send(plantronics, "hook-dropped");
  EXPECT_EQ(rig.Requests(1), Lines{"hangupCall 12"});
  manager.reset();
  EXPECT_FALSE(rig.handler);
}

}  // namespace
