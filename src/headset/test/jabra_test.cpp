// The Jabra device manager, its call-state events and its buttons, over the
// in-memory library: which indicators each engine event lights, which
// request each button sends, and the false-hang-up filter.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/headset/fake_jabra_library.h"
#include "headset/jabra/call_event_sink.h"
#include "headset/jabra/jabra_manager.h"
#include "call_state_script.h"
#include "recording_calls.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using testsupport::FakeJabraDevice;

FakeJabraDevice Device(std::uint16_t id, bool ringer = true, bool hold = true, bool mute = true) {
  FakeJabraDevice device;
  device.info.deviceID = id;
  device.info.deviceVersion = 0x0123;
  device.info.deviceName = L"Headset " + std::to_wstring(id);
  device.ringer = ringer;
  device.hold = hold;
  device.mute = mute;
  return device;
}

struct JabraRig {
  explicit JabraRig(const std::vector<FakeJabraDevice>& devices = {Device(1)}) {
    for (const auto& device : devices) library->Plug(device);
    headset::EngineLink link;
    link.calls = &calls;
    link.setCallStateEventsHandler = [this](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
    manager = std::make_unique<jabra::JabraManager>(link, library);
    manager->SetFalseHangupWait(0ms);
    library->Drain();
  }
  ~JabraRig() { manager.reset(); }

  // "calling 1", "ringing 2", "connected 1", "hold 1", "resume 1", "terminated 1", "mute 1".
  void Event(const std::string& event) { headsettest::SendEvent(*handler, event); }
  void Press(std::uint16_t id, jabra::Jabra_HidInput input, bool value) {
    library->Press(id, input, value);
    library->Drain();
  }

  std::shared_ptr<testsupport::FakeJabraLibrary> library = std::make_shared<testsupport::FakeJabraLibrary>();
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  std::unique_ptr<jabra::JabraManager> manager;
};

struct Step {
  std::string event;
  Lines commands;
};

struct CallStateRow {
  const char* name;
  std::vector<Step> steps;
  std::string pending, current;
  std::vector<FakeJabraDevice> devices = {Device(1)};
};

class JabraCallStateTest : public ::testing::TestWithParam<CallStateRow> {};

TEST_P(JabraCallStateTest, LightsTheIndicatorsAndKeepsTheCallIds) {
  const CallStateRow& row = GetParam();
  JabraRig rig(row.devices);
  for (const Step& step : row.steps) {
    rig.Event(step.event);
    EXPECT_EQ(rig.library->TakeCommands(), step.commands) << step.event;
  }
  EXPECT_EQ(rig.manager->GetPendingCallId(), row.pending);
  EXPECT_EQ(rig.manager->GetCurrentCallId(), row.current);
  EXPECT_TRUE(rig.calls.Take().empty()) << "call-state events send no request";
}

const Step kOutgoing1[] = {{"calling 1", {"OffHook 1 on"}}, {"connected 1", {"OffHook 1 on", "Ringer 1 off"}}};

INSTANTIATE_TEST_SUITE_P(
    Rows, JabraCallStateTest,
    ::testing::Values(
        CallStateRow{"Outgoing",
                     {kOutgoing1[0], kOutgoing1[1], {"terminated 1", {"Hold 1 off", "OffHook 1 off"}}},
                     "",
                     ""},
        CallStateRow{"OutgoingConnectedStaysCurrent", {kOutgoing1[0], kOutgoing1[1]}, "", "1"},
        CallStateRow{"IncomingAnswered",
                     {{"ringing 1", {"Ringer 1 on"}},
                      {"connected 1", {"OffHook 1 on", "Ringer 1 off"}},
                      {"terminated 1", {"Hold 1 off", "OffHook 1 off"}}},
                     "",
                     ""},
        CallStateRow{"IncomingNotAnswered",
                     {{"ringing 1", {"Ringer 1 on"}}, {"terminated 1", {"Ringer 1 off", "OffHook 1 off"}}},
                     "",
                     ""},
        CallStateRow{"FailedIsNotAnEnd", {{"ringing 1", {"Ringer 1 on"}}, {"failed 1", {}}}, "1", ""},
        CallStateRow{"WaitingCallEnds",
                     {kOutgoing1[0], kOutgoing1[1],
                      {"ringing 2", {"Ringer 1 on"}},
                      {"terminated 2", {"Ringer 1 off", "OffHook 1 on"}}},
                     "",
                     "1"},
        CallStateRow{"CurrentCallEndsWhileAnotherRings",
                     {kOutgoing1[0], kOutgoing1[1],
                      {"ringing 2", {"Ringer 1 on"}},
                      {"terminated 1", {"Ringer 1 off", "OffHook 1 on", "Hold 1 off", "Ringer 1 on", "OffHook 1 off"}},
                      {"connected 2", {"OffHook 1 on", "Ringer 1 off"}}},
                     "",
                     "2"},
        CallStateRow{"HoldTwiceThenResume",
                     {kOutgoing1[0], kOutgoing1[1],
                      {"hold 1", {"Hold 1 on", "OffHook 1 off"}},
                      {"hold 1", {}},
                      {"resume 1", {"OffHook 1 on", "Hold 1 off"}}},
                     "",
                     "1"},
        CallStateRow{"HoldOfAnotherCall", {kOutgoing1[0], kOutgoing1[1], {"hold 9", {}}}, "", "1"},
        CallStateRow{"ResumeOfACallNotCurrentMakesItCurrent", {{"resume 5", {"OffHook 1 on"}}}, "", "5"},
        CallStateRow{"ConnectedWhileHeldClearsTheHold",
                     {kOutgoing1[0], kOutgoing1[1],
                      {"hold 1", {"Hold 1 on", "OffHook 1 off"}},
                      {"connected 1", {"OffHook 1 on", "Hold 1 off", "Ringer 1 off"}}},
                     "",
                     "1"},
        CallStateRow{"EndOfAnUnknownCall", {kOutgoing1[0], {"terminated 7", {}}}, "1", ""},
        CallStateRow{"NoHeadset", {{"ringing 1", {}}, {"connected 1", {}}, {"mute 1", {}}}, "", "1", {}},
        CallStateRow{"WithoutRingerHoldOrMute",
                     {{"ringing 1", {"Ringer 1 on"}},
                      {"connected 1", {"OffHook 1 on", "Ringer 1 off", "OffHook 2 on"}},
                      {"hold 1", {"Hold 1 on", "OffHook 1 off"}},
                      {"mute 1", {"Mute 1 on"}},
                      {"terminated 1", {"Hold 1 off", "OffHook 1 off", "OffHook 2 off"}}},
                     "",
                     "",
                     {Device(1), Device(2, false, false, false)}}),
    [](const ::testing::TestParamInfo<CallStateRow>& info) { return std::string(info.param.name); });

// The hold lamp changes only once the headset's record has the new state: a
// flash pressed as soon as the lamp lights reads the record and must resume
// a held call (and hold one that is no longer held).
struct HoldLampRow {
  const char* name;
  std::vector<std::string> events;
  std::string lamp;
  bool held;
};

TEST(JabraHoldLamp, LightsOnlyOnceTheRecordHasTheState) {
  for (const HoldLampRow& row : {HoldLampRow{"held", {"hold 1"}, "Hold 1 on", true},
                                 HoldLampRow{"resumed", {"hold 1", "resume 1"}, "Hold 1 off", false},
                                 HoldLampRow{"ended while held", {"hold 1", "terminated 1"}, "Hold 1 off", false}}) {
    SCOPED_TRACE(row.name);
    JabraRig rig;
    rig.Event("calling 1");
    rig.Event("connected 1");
    std::vector<std::string> seen;
    rig.library->onCommand = [&](const std::string& command) {
      if (command == row.lamp) seen.push_back(rig.manager->IsDeviceOnHold(1) ? "held" : "not held");
    };
    for (const std::string& event : row.events) rig.Event(event);
    rig.library->onCommand = nullptr;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), row.held ? "held" : "not held");
  }
}

TEST(JabraMute, ReachesOnlyHeadsetsWithMuteAndSetsTheirFlags) {
  JabraRig rig({Device(1), Device(2, true, true, false)});
  rig.Event("mute 1");
  EXPECT_EQ(rig.library->TakeCommands(), Lines{"Mute 1 on"});
  const auto devices = rig.manager->GetDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_TRUE(devices[0].muted);
  EXPECT_FALSE(devices[1].muted);
  rig.Event("mute 0");
  EXPECT_EQ(rig.library->TakeCommands(), Lines{"Mute 1 off"});
}

// The buttons: the state the two call ids, the headset's hold flag and the
// filter are in, the button, and the request it sends.
struct ButtonRow {
  const char* name;
  std::string pending, current;
  bool onHold;
  bool filterArmed;
  jabra::Jabra_HidInput input;
  bool value;
  Lines requests;
};

class JabraButtonTest : public ::testing::TestWithParam<ButtonRow> {};

TEST_P(JabraButtonTest, SendsTheRequestOfTheRow) {
  const ButtonRow& row = GetParam();
  JabraRig rig;
  if (!row.pending.empty()) rig.manager->SetPendingCallId(row.pending);
  if (!row.current.empty()) rig.manager->SetCurrentCallId(row.current);
  rig.manager->SetDeviceOnHold(1, row.onHold);
  {
    jabra::IgnoreFalseHangupLock filter;
    if (row.filterArmed) filter = rig.manager->IgnoreFalseHangupFromHeadset();
    rig.Press(1, row.input, row.value);
    EXPECT_EQ(rig.calls.Take(), row.requests);
    // A filter that a release would have used up is used up once: the
    // release did not go to the filter when the row sends no hang-up.
  }
  EXPECT_FALSE(rig.manager->ShouldIgnoreHangupFromHeadset()) << "the filter outlived its scope";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JabraButtonTest,
    ::testing::Values(
        ButtonRow{"LiftWhileRinging", "2", "", false, false, jabra::OffHook, true, {"answerCall 2"}},
        ButtonRow{"LiftWhileRingingDuringACall", "2", "1", false, false, jabra::OffHook, true, {"answerCall 2"}},
        ButtonRow{"LiftWithNothingPending", "", "1", false, false, jabra::OffHook, true, {}},
        ButtonRow{"DropWhileACallRingsDuringAnother", "2", "1", false, false, jabra::OffHook, false, {"answerCall 2"}},
        ButtonRow{"DropWhileRingingFiltered", "2", "", false, true, jabra::OffHook, false, {}},
        ButtonRow{"DropWhileRingingRejects", "2", "", false, false, jabra::OffHook, false, {"hangupCall 2"}},
        ButtonRow{"DropWithNoCall", "", "", false, false, jabra::OffHook, false, {}},
        ButtonRow{"DropWhileHeldAtTheHeadset", "", "1", true, false, jabra::OffHook, false, {}},
        ButtonRow{"DropDuringACallFiltered", "", "1", false, true, jabra::OffHook, false, {}},
        ButtonRow{"DropDuringACallHangsUp", "", "1", false, false, jabra::OffHook, false, {"hangupCall 1"}},
        ButtonRow{"FlashWhileRinging", "2", "1", true, false, jabra::Flash, true, {"answerCall 2"}},
        ButtonRow{"FlashWhileHeldResumes", "", "1", true, false, jabra::Flash, true, {"resumeCall 1"}},
        ButtonRow{"FlashHeldWithoutACall", "", "", true, false, jabra::Flash, true, {}},
        ButtonRow{"FlashDuringACallHolds", "", "1", false, false, jabra::Flash, true, {"holdCall 1"}},
        ButtonRow{"FlashWithNoCall", "", "", false, false, jabra::Flash, true, {}},
        ButtonRow{"MuteOn", "", "1", false, false, jabra::Mute, true, {"setSystemMicMuted 1"}},
        ButtonRow{"MuteOffWithoutACall", "", "", false, false, jabra::Mute, false, {"setSystemMicMuted 0"}},
        ButtonRow{"Redial", "2", "1", false, false, jabra::Redial, true, {}},
        ButtonRow{"Key5", "2", "1", false, false, jabra::Key5, true, {}},
        ButtonRow{"Online", "", "1", false, false, jabra::Online, true, {}}),
    [](const ::testing::TestParamInfo<ButtonRow>& info) { return std::string(info.param.name); });

TEST(JabraButtons, MuteLeavesTheLastAskedStateInTheRecord) {
  JabraRig rig;
  rig.Press(1, jabra::Mute, true);
  EXPECT_TRUE(rig.manager->GetDevices().front().muted);
  rig.Press(1, jabra::Mute, false);
  EXPECT_EQ(rig.calls.Take(), (Lines{"setSystemMicMuted 1", "setSystemMicMuted 0"}));
  EXPECT_FALSE(rig.manager->GetDevices().front().muted);
}

TEST(JabraButtons, AButtonOfAnUnknownHeadsetMakesItsRecordAndActs) {
  JabraRig rig;
  rig.manager->SetCurrentCallId("1");
  rig.Press(42, jabra::Flash, true);
  EXPECT_EQ(rig.calls.Take(), Lines{"holdCall 1"});
  const auto devices = rig.manager->GetDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].info.deviceID, 42);
  EXPECT_FALSE(devices[1].onHold);
  EXPECT_FALSE(devices[1].muted);
}

TEST(JabraButtons, EveryFailedRequestIsLostAndTheNextButtonStillWorks) {
  JabraRig rig;
  rig.manager->SetCurrentCallId("1");
  rig.calls.FailAll(true);
  rig.Press(1, jabra::Flash, true);
  rig.Press(1, jabra::Mute, true);
  rig.Press(1, jabra::OffHook, false);
  EXPECT_EQ(rig.calls.Tried(), 3);
  // The muted flag is set before the request goes out and stays set.
  EXPECT_TRUE(rig.manager->GetDevices().front().muted);
  rig.calls.FailAll(false);
  rig.Press(1, jabra::OffHook, false);
  EXPECT_EQ(rig.calls.Take(), Lines{"hangupCall 1"});
}

// The current call ends while another rings: the headset answers its
// indicators with a hook release of its own, which must not reject the
// ringing call; the user's own release after that does.
TEST(JabraFalseHangup, TheHeadsetsOwnReleaseIsIgnoredOnceAndTheNextHangsUp) {
  JabraRig rig;
  rig.manager->SetFalseHangupWait(30s);
  rig.Event("calling 1");
  rig.Event("connected 1");
  rig.Event("ringing 2");
  rig.library->onCommand = [library = rig.library.get()](const std::string& command) {
    if (command == "Ringer 1 on") library->Press(1, jabra::OffHook, false);
  };
  const auto before = std::chrono::steady_clock::now();
  rig.Event("terminated 1");
  // The wait ended with the release, long before its deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
  rig.library->onCommand = nullptr;
  rig.library->Drain();
  EXPECT_TRUE(rig.calls.Take().empty());
  rig.Press(1, jabra::OffHook, false);
  EXPECT_EQ(rig.calls.Take(), Lines{"hangupCall 2"});
}

TEST(JabraFalseHangup, AFilterNobodyUsesEndsWithItsWait) {
  JabraRig rig;
  rig.manager->SetFalseHangupWait(1ms);
  { auto filter = rig.manager->IgnoreFalseHangupFromHeadset(); }
  EXPECT_FALSE(rig.manager->ShouldIgnoreHangupFromHeadset());
  // Used up before the wait: no wait at all, and a single use.
  auto filter = rig.manager->IgnoreFalseHangupFromHeadset();
  EXPECT_TRUE(rig.manager->ShouldIgnoreHangupFromHeadset());
  EXPECT_FALSE(rig.manager->ShouldIgnoreHangupFromHeadset());
}

TEST(JabraDevices, AttachTwiceKeepsTheFirstRecordAndRemovalOfAnUnknownOneChangesNothing) {
  JabraRig rig;
  rig.manager->SetDeviceOnHold(1, true);
  rig.library->Plug(Device(1));
  rig.library->Unplug(9);
  rig.library->Drain();
  ASSERT_EQ(rig.manager->GetDevices().size(), 1u);
  EXPECT_TRUE(rig.manager->IsDeviceOnHold(1));
  EXPECT_FALSE(rig.manager->IsDeviceOnHold(9));
  rig.manager->SetDeviceOnHold(9, true);
  rig.manager->SetDeviceMuted(9, true);
  EXPECT_EQ(rig.manager->GetDevices().size(), 1u);
  rig.library->Unplug(1);
  rig.library->Drain();
  EXPECT_TRUE(rig.manager->GetDevices().empty());
}

TEST(JabraDevices, ALibraryThatDoesNotStartLeavesEventsAndButtonsHarmless) {
  auto library = std::make_shared<testsupport::FakeJabraLibrary>();
  library->initializeResult = false;
  library->Plug(Device(1));
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  headset::EngineLink link;
  link.calls = &calls;
  link.setCallStateEventsHandler = [&](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
  {
    jabra::JabraManager manager(link, library);
    ASSERT_TRUE(handler);
    handler->onRinging("1");
    handler->onConnected("1");
    handler->onTerminated("1");
    EXPECT_TRUE(library->Commands().empty());
    EXPECT_TRUE(manager.GetDevices().empty());
  }
  EXPECT_EQ(library->UninitializeCount(), 0);
  EXPECT_FALSE(handler) << "the handler was not taken back";
}

TEST(JabraDevices, CallbacksAfterTheManagerWentFindNoManager) {
  auto library = std::make_shared<testsupport::FakeJabraLibrary>();
  library->Plug(Device(1));
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  headset::EngineLink link;
  link.calls = &calls;
  link.setCallStateEventsHandler = [&](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
  auto manager = std::make_unique<jabra::JabraManager>(link, library);
  library->Drain();
  // A button that the library still delivers while the manager goes.
  std::mutex& lock = jabra::JabraManager::ManagerLock();
  std::unique_lock<std::mutex> held(lock);
  library->Press(1, jabra::Flash, true);
  std::thread ending([&] { manager.reset(); });
  held.unlock();
  ending.join();
  library->Drain();
  EXPECT_EQ(library->UninitializeCount(), 1);
  EXPECT_TRUE(calls.Take().empty());
}

TEST(JabraDevices, AHandlerThatCannotBeInstalledUndoesTheStart) {
  auto library = std::make_shared<testsupport::FakeJabraLibrary>();
  headsettest::RecordingCalls calls;
  headset::EngineLink link;
  link.calls = &calls;
  // As a closed connection answers: the handler stays the caller's.
  link.setCallStateEventsHandler = [](varko::remoting::CallStateEventsIf* h) {
    if (h) throw std::runtime_error("Not connected to server");
  };
  EXPECT_THROW(jabra::JabraManager(link, library), std::runtime_error);
  EXPECT_EQ(library->InitializeCount(), 0);
  EXPECT_FALSE(library->Initialized());
}

}  // namespace
