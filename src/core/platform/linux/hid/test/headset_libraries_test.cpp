/*
 * Plugs recorded headsets into a replay bus and checks what the Jabra library and the Spokes
 * runtime make of them, in both directions. Input reports go in through Send, and the callbacks or
 * the event sink write lines of text for what they are told. Output reports come back from the bus
 * in the order they were written. Tests wait for the line with a given number before they go on;
 * an unexpected line shifts the numbers and fails the next comparison.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "brisolutils/text_conversions.h"
#include "headset_fixtures.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/replay_hid.h"

namespace {

using hidtest::Bytes;
namespace spokes = plantronics::spokes;

// Lines the libraries' callbacks wrote, waited for with a bound.
class Lines {
 public:
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(s));
    cv_.notify_all();
  }
  // Returns after 10 seconds even with fewer than n lines, and may return more than n, so callers
  // check what they got. The predicate is tested before the wait, so lines already there cost no
  // time.
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return lines_.size() >= n; });
    return lines_;
  }
  // The nth line counted from 1, not the newest one. A timeout gives a text that no callback
  // writes, so the comparison fails instead of the index running past the end.
  std::string Last(std::size_t n) {
    auto all = WaitFor(n);
    return all.size() >= n ? all[n - 1] : "(nothing)";
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

struct LibraryTest : ::testing::Test {
  const hidtest::RecordedHeadset& jabra = hidtest::Headset("jabra");
  const hidtest::RecordedHeadset& plantronics = hidtest::Headset("plantronics");
  hid::ReplayHidBus bus;
  Lines lines;
  // The lambda keeps a pointer to the fixture and makes a new enumerator on each call, which lets
  // one library be initialized, shut down and initialized again.
  hid::EnumeratorFactory Enumerators() {
    return [this] { return bus.CreateEnumerator(); };
  }
  void Send(const hidtest::RecordedHeadset& h, const char* report) {
    ASSERT_TRUE(bus.SendInput(h.info.path, h.Report(report))) << report;
  }
};

TEST_F(LibraryTest, JabraLibraryOverTheRecordedHeadset) {
  bus.Plug(jabra.info, jabra.descriptor);
  bus.Plug(plantronics.info, plantronics.descriptor);
  auto library = hid::CreateHidJabraLibrary(Enumerators());
  jabra::JabraCallbacks callbacks;
  callbacks.firstScanDone = [&] { lines.Add("scanned"); };
  callbacks.deviceAttached = [&](jabra::Jabra_DeviceInfo info) {
    lines.Add("attached " + std::to_string(info.deviceID) + " " + brisol::WideToUtf8(info.deviceName) + " " +
              std::to_string(info.deviceVersion));
  };
  callbacks.deviceRemoved = [&](std::uint16_t id) { lines.Add("removed " + std::to_string(id)); };
  callbacks.buttonInDataRawHid = [&](std::uint16_t id, std::uint16_t page, std::uint16_t usage, bool v) {
    lines.Add("raw " + std::to_string(id) + " " + std::to_string(page) + ":" + std::to_string(usage) + " " +
              std::to_string(v));
  };
  callbacks.buttonInDataTranslated = [&](std::uint16_t id, jabra::Jabra_HidInput input, bool v) {
    lines.Add("button " + std::to_string(id) + " " + std::to_string(input) + " " + std::to_string(v));
  };
  ASSERT_TRUE(library->Jabra_Initialize(callbacks));
  EXPECT_FALSE(library->Jabra_Initialize(callbacks));  // once
  // The headset found at the start is announced before the scan is called done. The other vendor's
  // headset is plugged in too but gives no line and takes no id.
  EXPECT_EQ(lines.WaitFor(2), (std::vector<std::string>{"attached 1 Jabra USB headset 531", "scanned"}));
  EXPECT_TRUE(library->Jabra_IsDeviceAttached(1));
  EXPECT_TRUE(library->Jabra_IsRingerSupported(1));
  EXPECT_TRUE(library->Jabra_IsHoldSupported(1));
  EXPECT_TRUE(library->Jabra_IsMuteSupported(1));
  EXPECT_FALSE(library->Jabra_IsDeviceAttached(2));

  // Each row: the report the headset sends, the callback it gives.
  struct Row {
    const char* report;
    // Empty when the report must stay silent. Dropping the hook gives two lines because that
    // report also clears the busy state set one row earlier.
    std::vector<std::string> lines;
  } rows[] = {
      {"hook-lifted", {"button 1 1 1"}},    // OffHook, lifted
      {"mute-pressed", {"button 1 2 1"}},   // a press asks for mute on...
      {"mute-released", {}},
      {"mute-pressed", {"button 1 2 0"}},   // ...and the next for mute off
      {"mute-released", {}},
      {"flash-pressed", {"button 1 3 1"}},
      {"flash-released", {}},
      {"redial-pressed", {"button 1 4 1"}},
      {"key5-pressed", {"button 1 10 1"}},  // the redial's release says nothing
      {"key-star", {"button 1 15 1"}},
      {"busy", {"raw 1 11:151 1"}},         // line busy is not translated
      {"hook-dropped", {"button 1 1 0", "raw 1 11:151 0"}},
      {"hook-lifted", {"button 1 1 1"}},
  };
  std::size_t n = 2;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.report);
    Send(jabra, row.report);
    for (const auto& line : row.lines) EXPECT_EQ(lines.Last(++n), line);
  }

  // The program's mute decides what the next press asks for.
  library->Jabra_SetMute(1, true);
  // Report 3 keeps the indicators set so far: mute 02, then ringer 02 + 04 = 06, off-hook 06 + 01
  // = 07, hold 07 + 08 = 0F.
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x02}));
  // The presses above ended on mute off, so without Jabra_SetMute this one would ask for mute on
  // and write 1.
  Send(jabra, "mute-pressed");
  EXPECT_EQ(lines.Last(++n), "button 1 2 0");
  library->Jabra_SetRinger(1, true);
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x06}));
  library->Jabra_SetOffHook(1, true);
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x07}));
  library->Jabra_SetHold(1, true);
  EXPECT_EQ(bus.NextOutput(jabra.info.path, 5000), (Bytes{0x03, 0x0F}));

  // Unplugged and plugged in again: a new id.
  bus.Unplug(jabra.info.path);
  EXPECT_EQ(lines.Last(++n), "removed 1");
  EXPECT_FALSE(library->Jabra_IsDeviceAttached(1));
  library->Jabra_SetOffHook(1, false);  // gone: nothing, no crash
  bus.Plug(jabra.info, jabra.descriptor);
  EXPECT_EQ(lines.Last(++n), "attached 2 Jabra USB headset 531");

  library->Jabra_Uninitialize();
  const std::size_t after = lines.Size();
  EXPECT_FALSE(bus.SendInput(jabra.info.path, jabra.Report("hook-dropped")));  // node closed
  EXPECT_FALSE(library->Jabra_IsDeviceAttached(2));
  EXPECT_EQ(lines.Size(), after);
  // And it starts again.
  ASSERT_TRUE(library->Jabra_Initialize(callbacks));
  // The headset stayed plugged in and is found by the new scan. Ids go on from 2 to 3 across the
  // restart rather than beginning at 1 again.
  EXPECT_EQ(lines.Last(after + 1), "attached 3 Jabra USB headset 531");
}

TEST_F(LibraryTest, JabraLibraryWithoutUdevSaysItDidNotStart) {
  // The return type is spelled out because a body that only throws would deduce void, which does
  // not fit the factory type.
  auto library = hid::CreateHidJabraLibrary([]() -> std::unique_ptr<hid::IHidEnumerator> {
    throw hid::HidError("udev is not available");
  });
  // The factory's exception must not leave the library: it becomes false, and the calls below must
  // cope with a library that did not start.
  EXPECT_FALSE(library->Jabra_Initialize({}));
  EXPECT_FALSE(library->Jabra_IsDeviceAttached(1));
  library->Jabra_SetRinger(1, true);
}

class SinkLines : public spokes::ICallEvents {
 public:
  explicit SinkLines(Lines& lines) : lines_(lines) {}
  bool OnCallStateChanged(spokes::CallStateEventArgs& args) override {
    lines_.Add("event " + std::to_string(args.eventType) + " " + std::to_string(args.callId));
    return true;
  }
  bool OnCallRequest(spokes::CallRequestEventArgs&) override { return false; }

 private:
  Lines& lines_;
};

// The least a call needs here: an id, so that event lines tell call 5 from call 6. The conference
// methods are inert.
class NumberedCall : public spokes::ICall {
 public:
  explicit NumberedCall(std::int32_t id) : id_(id) {}
  std::int32_t GetID() override { return id_; }
  void SetID(std::int32_t id) override { id_ = id; }
  std::int32_t GetConferenceID() override { return 0; }
  void SetConferenceID(std::int32_t) override {}
  bool GetInConference() override { return false; }
  void SetInConference(bool) override {}

 private:
  std::int32_t id_;
};

// Adds a Spokes session to the bus and lines of LibraryTest. The base is built first and destroyed
// last, so sink can hold a reference to lines. The session and control are plain pointers got
// through the runtime, which the fixture keeps until the end.
struct SpokesTest : LibraryTest {
  std::shared_ptr<spokes::ISpokesRuntime> runtime;
  spokes::ISession* session = nullptr;
  spokes::IHeadsetControl* control = nullptr;
  SinkLines sink{lines};
  NumberedCall call5{5}, call6{6};

  void Open() {
    runtime = hid::CreateHidSpokesRuntime(Enumerators());
    runtime->InitSpokesRuntime();
    spokes::ISessionManager* manager = nullptr;
    ASSERT_EQ(runtime->getSessionManager(&manager), 0);
    ASSERT_EQ(manager->RegisterSession(L"Brisol Vozerudiv RPC", &session), 0);
    ASSERT_EQ(session->GetHeadsetControl(&control), 0);
    ASSERT_EQ(session->RegisterCallEvents(&sink), 0);
  }
  // No report in time becomes an empty vector, which matches no expected report.
  Bytes Output() { return bus.NextOutput(plantronics.info.path, 5000).value_or(Bytes{}); }
  // The sink is taken out before the runtime shuts down, while the session can still be called.
  // The session is null in the test without udev.
  void TearDown() override {
    if (session) session->UnregisterCallEvents(&sink);
    if (runtime) runtime->ShutDownSpokesRuntime();
  }
};

TEST_F(SpokesTest, IncomingCallAnsweredHeldMutedAndHungUpFromTheHeadset) {
  Open();
  bus.Plug(plantronics.info, plantronics.descriptor);
  EXPECT_EQ(lines.Last(1), "event 33 0");  // device arrived

  // Report 9: bit 0 ringer, 1 off-hook, 2 mute, 3 hold.
  control->incomingCall(&call5, nullptr, 0);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x01}));
  Send(plantronics, "hook-lifted");
  EXPECT_EQ(lines.Last(2), "event 1 5");  // accept
  control->answeredCall(&call5);
  // Answering writes twice: off-hook joins the ringer, 01 + 02 = 03, then the ringer goes out and
  // leaves 02.
  EXPECT_EQ(Output(), (Bytes{0x09, 0x03}));
  EXPECT_EQ(Output(), (Bytes{0x09, 0x02}));
  Send(plantronics, "hold-pressed");
  EXPECT_EQ(lines.Last(3), "event 3 5");  // hold
  Send(plantronics, "hold-released");
  control->holdCall(&call5);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x0A}));
  Send(plantronics, "hold-pressed");
  EXPECT_EQ(lines.Last(4), "event 4 5");  // resume
  Send(plantronics, "hold-released");
  control->resumeCall(&call5);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x02}));
  Send(plantronics, "mute-pressed");
  EXPECT_EQ(lines.Last(5), "event 11 5");  // mute on
  Send(plantronics, "mute-released");
  control->muteCall(true);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x06}));
  Send(plantronics, "mute-pressed");
  EXPECT_EQ(lines.Last(6), "event 12 5");  // mute off
  Send(plantronics, "mute-released");
  Send(plantronics, "flash-pressed");
  EXPECT_EQ(lines.Last(7), "event 5 5");
  Send(plantronics, "flash-released");
  Send(plantronics, "hook-dropped");
  EXPECT_EQ(lines.Last(8), "event 2 5");  // terminate
  control->terminateCall(&call5);
  // From 06, taking off 02 leaves 04, and taking off 04 leaves 00.
  EXPECT_EQ(Output(), (Bytes{0x09, 0x04}));  // off-hook off
  EXPECT_EQ(Output(), (Bytes{0x09, 0x00}));  // mute off with the last call

  bus.Unplug(plantronics.info.path);
  EXPECT_EQ(lines.Last(9), "event 34 0");
}

TEST_F(SpokesTest, TheHeadsetsEchoOfTheOffHookIndicatorIsNoHangUp) {
  // Plugged in once the sink listens: a headset the runtime finds as it
  // starts is announced from its own thread, maybe before the sink is there.
  Open();
  bus.Plug(plantronics.info, plantronics.descriptor);
  EXPECT_EQ(lines.Last(1), "event 33 0");
  // A call placed in the program: the headset echoes off-hook as a lifted hook.
  control->outgoingCall(&call5, nullptr, 0);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x02}));
  Send(plantronics, "hook-lifted");
  // Reports are handled in order: the flash's event says the echo was seen.
  Send(plantronics, "flash-pressed");
  EXPECT_EQ(lines.Last(2), "event 5 5");
  Send(plantronics, "flash-released");
  // A second call rings; the far end of the first hangs up, and the headset
  // echoes the off-hook indicator going off as a dropped hook.
  control->incomingCall(&call6, nullptr, 0);
  EXPECT_EQ(Output(), (Bytes{0x09, 0x03}));
  control->terminateCall(&call5);
  // 03 less the off-hook bit of call 5 leaves 01, the ringer of call 6.
  EXPECT_EQ(Output(), (Bytes{0x09, 0x01}));
  Send(plantronics, "hook-dropped");
  // Not a rejection of call 6: lifting the hook answers it.
  Send(plantronics, "hook-lifted");
  EXPECT_EQ(lines.Last(3), "event 1 6");
  const auto all = lines.WaitFor(3);
  // The three lines are the arrival, the flash and the answer. A rejection would have been written
  // before the answer, so none can be hidden.
  EXPECT_EQ(all.size(), 3u) << ::testing::PrintToString(all);
}

TEST_F(SpokesTest, AHeadsetPluggedInMidCallShowsTheCall) {
  Open();
  control->answeredCall(&call5);
  control->muteCall(true);
  bus.Plug(plantronics.info, plantronics.descriptor);
  EXPECT_EQ(lines.Last(1), "event 33 0");
  // Call and mute were set with no headset there; the runtime keeps them and writes them on
  // arrival, off-hook first: 02, then 02 + 04 = 06.
  EXPECT_EQ(Output(), (Bytes{0x09, 0x02}));
  EXPECT_EQ(Output(), (Bytes{0x09, 0x06}));
  // Dropping the hook ends the call.
  Send(plantronics, "hook-lifted");
  Send(plantronics, "hook-dropped");
  EXPECT_EQ(lines.Last(2), "event 2 5");
}

TEST_F(SpokesTest, RuntimeWithoutUdevGivesNoSessionManager) {
  runtime = hid::CreateHidSpokesRuntime([]() -> std::unique_ptr<hid::IHidEnumerator> {
    throw hid::HidError("udev is not available");
  });
  runtime->InitSpokesRuntime();
  spokes::ISessionManager* manager = nullptr;
  EXPECT_NE(runtime->getSessionManager(&manager), 0);
  EXPECT_EQ(manager, nullptr);
}

}  // namespace
