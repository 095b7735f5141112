// The Plantronics manager's session, its call events and the headset's
// requests, over the in-memory runtime.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/headset/fake_spokes_runtime.h"
#include "headset/plantronics/call.h"
#include "headset/plantronics/call_event_sink.h"
#include "headset/plantronics/plantronics_manager.h"
#include "headset/plantronics/vozerudiv_call_events.h"
#include "call_state_script.h"
#include "recording_calls.h"

namespace {

using Lines = std::vector<std::string>;
namespace spokes = plantronics::spokes;

struct SpokesRig {
  SpokesRig() { Make(); }
  void Make() {
    headset::EngineLink link;
    link.calls = &calls;
    link.setCallStateEventsHandler = [this](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
    manager = std::make_unique<plantronics::PlantronicsManager>(link, runtime);
  }
  void Report(std::int32_t type, std::int32_t call) {
    runtime->Report(type, call);
    runtime->Drain();
  }

  std::shared_ptr<testsupport::FakeSpokesRuntime> runtime = std::make_shared<testsupport::FakeSpokesRuntime>();
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  std::unique_ptr<plantronics::PlantronicsManager> manager;
};

TEST(PlantronicsManager, OpensItsSessionInOrderAndClosesItInOrder) {
  SpokesRig rig;
  EXPECT_EQ(rig.runtime->TakeCalls(),
            (Lines{"InitSpokesRuntime", "getSessionManager", "RegisterSession Brisol Vozerudiv RPC",
                   "GetSessionBinding", "GetID", "SetSessionId 7", "SetSessionFlag 7 1", "GetHeadsetControl",
                   "RegisterCallEvents"}));
  ASSERT_TRUE(rig.handler);
  rig.manager.reset();
  EXPECT_EQ(rig.runtime->TakeCalls(),
            (Lines{"UnregisterSession", "UnregisterCallEvents", "Close", "ShutDownSpokesRuntime"}));
  EXPECT_FALSE(rig.handler) << "the call-state handler outlived the session";
}

// What the runtime answers wrong, and what the manager then did.
struct FailureRow {
  const char* name;
  std::int32_t testsupport::FakeSpokesRuntime::*result;
  Lines opened;
  Lines closed;
};

class PlantronicsManagerFailureTest : public ::testing::TestWithParam<FailureRow> {};

TEST_P(PlantronicsManagerFailureTest, StopsWhereTheRuntimeFailedAndUndoesOnlyWhatItGot) {
  const FailureRow& row = GetParam();
  auto runtime = std::make_shared<testsupport::FakeSpokesRuntime>();
  (*runtime).*row.result = 5;
  headsettest::RecordingCalls calls;
  std::unique_ptr<varko::remoting::CallStateEventsIf> handler;
  headset::EngineLink link;
  link.calls = &calls;
  link.setCallStateEventsHandler = [&](varko::remoting::CallStateEventsIf* h) { handler.reset(h); };
  auto manager = std::make_unique<plantronics::PlantronicsManager>(link, runtime);
  EXPECT_EQ(runtime->TakeCalls(), row.opened);
  manager.reset();
  EXPECT_EQ(runtime->TakeCalls(), row.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantronicsManagerFailureTest,
    ::testing::Values(
        FailureRow{"NoSessionManager", &testsupport::FakeSpokesRuntime::sessionManagerResult,
                   {"InitSpokesRuntime", "getSessionManager"},
                   {"ShutDownSpokesRuntime"}},
        FailureRow{"NoSession", &testsupport::FakeSpokesRuntime::registerSessionResult,
                   {"InitSpokesRuntime", "getSessionManager", "RegisterSession Brisol Vozerudiv RPC"},
                   {"ShutDownSpokesRuntime"}},
        FailureRow{"NoBinding", &testsupport::FakeSpokesRuntime::bindingResult,
                   {"InitSpokesRuntime", "getSessionManager", "RegisterSession Brisol Vozerudiv RPC",
                    "GetSessionBinding", "SetSessionFlag -1 1", "GetHeadsetControl", "RegisterCallEvents"},
                   {"UnregisterSession", "UnregisterCallEvents", "Close", "ShutDownSpokesRuntime"}},
        FailureRow{"NoHeadsetControl", &testsupport::FakeSpokesRuntime::headsetControlResult,
                   {"InitSpokesRuntime", "getSessionManager", "RegisterSession Brisol Vozerudiv RPC",
                    "GetSessionBinding", "GetID", "SetSessionId 7", "SetSessionFlag 7 1", "GetHeadsetControl"},
                   {"UnregisterSession", "Close", "ShutDownSpokesRuntime"}}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

struct EventStep {
  std::string event;
  Lines control;
};

struct EventRow {
  const char* name;
  std::vector<EventStep> steps;
};

class PlantronicsCallEventsTest : public ::testing::TestWithParam<EventRow> {};

TEST_P(PlantronicsCallEventsTest, TellsTheHeadsetControl) {
  SpokesRig rig;
  rig.runtime->TakeCalls();
  for (const EventStep& step : GetParam().steps) {
    headsettest::SendEvent(*rig.handler, step.event);
    EXPECT_EQ(rig.runtime->TakeCalls(), step.control) << step.event;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantronicsCallEventsTest,
    ::testing::Values(
        EventRow{"IncomingAnswered",
                 {{"ringing 12", {"incomingCall 12 0"}},
                  {"connected 12", {"answeredCall 12"}},
                  {"terminated 12", {"terminateCall 12"}}}},
        EventRow{"Outgoing", {{"calling 3", {"outgoingCall 3 0"}}, {"busy 3", {}}, {"terminated 3", {"terminateCall 3"}}}},
        EventRow{"ConnectedUnseen", {{"connected 4", {"insertCall 4", "setAudioRoute 4 0", "answeredCall 4"}}}},
        EventRow{"HoldResumeAndTransfer",
                 {{"calling 5", {"outgoingCall 5 0"}},
                  {"hold 5", {"holdCall 5"}},
                  {"resume 5", {"resumeCall 5"}},
                  {"transferring 5", {"holdCall 5"}}}},
        EventRow{"EndOfAnUnseenCall", {{"terminated 9", {"terminateCall 9"}}, {"connected 9", {"insertCall 9", "setAudioRoute 9 0", "answeredCall 9"}}}},
        EventRow{"Mute", {{"mute 1", {"muteCall 1"}}, {"mute 0", {"muteCall 0"}}}},
        // A call id that is no number is not guessed at: the event is dropped
        // with an error and the next ones are handled.
        EventRow{"IdThatIsNoNumber",
                 {{"ringing abc", {}}, {"ringing  12", {}}, {"terminated 99999999999", {}}, {"ringing 12", {"incomingCall 12 0"}}}}),
    [](const ::testing::TestParamInfo<EventRow>& info) { return std::string(info.param.name); });

TEST(PlantronicsCallEvents, TheCallsObjectsLiveUntilItEnds) {
  auto gate = std::make_shared<plantronics::ControlGate>();
  plantronics::VozerudivCallEvents events(gate);
  const auto call = events.createCall("12");
  EXPECT_EQ(call->GetID(), 12);
  EXPECT_EQ(events.createCall("12"), call);
  EXPECT_EQ(events.createContact("12")->GetID(), 12);
  EXPECT_THROW(events.createCall("1x"), std::invalid_argument);
  EXPECT_EQ(plantronics::CallNumber("2147483647"), 2147483647);
  EXPECT_FALSE(plantronics::CallNumber("2147483648"));
  EXPECT_FALSE(plantronics::CallNumber(""));
  EXPECT_FALSE(plantronics::CallNumber("-1"));
}

TEST(PlantronicsContact, SettersCopyAndNullIsEmpty) {
  plantronics::Contact contact(3);
  contact.SetName(L"Ann");
  contact.SetHomePhone(nullptr);
  EXPECT_EQ(std::wstring(contact.GetName()), L"Ann");
  EXPECT_EQ(std::wstring(contact.GetHomePhone()), L"");
  EXPECT_EQ(contact.GetID(), 3);
}

struct RequestRow {
  const char* name;
  std::int32_t type;
  Lines requests;
};

class PlantronicsRequestTest : public ::testing::TestWithParam<RequestRow> {};

TEST_P(PlantronicsRequestTest, SendsTheRequestOfTheType) {
  SpokesRig rig;
  rig.Report(GetParam().type, 21);
  EXPECT_EQ(rig.calls.Take(), GetParam().requests);
  EXPECT_EQ(rig.runtime->SinkResults(), std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantronicsRequestTest,
    ::testing::Values(RequestRow{"Accept", spokes::CALL_STATE_ACCEPT_CALL, {"answerCall 21"}},
                      RequestRow{"Terminate", spokes::CALL_STATE_TERMINATE_CALL, {"hangupCall 21"}},
                      RequestRow{"Hold", spokes::CALL_STATE_HOLD_CALL, {"holdCall 21"}},
                      RequestRow{"Resume", spokes::CALL_STATE_RESUME_CALL, {"resumeCall 21"}},
                      RequestRow{"MuteOn", spokes::CALL_STATE_MUTEON, {"setSystemMicMuted 1"}},
                      RequestRow{"MuteOff", spokes::CALL_STATE_MUTEOFF, {"setSystemMicMuted 0"}},
                      RequestRow{"Reject", spokes::CALL_STATE_REJECT_CALL, {"declineCall 21"}},
                      RequestRow{"Flash", spokes::CALL_STATE_FLASH, {}},
                      RequestRow{"Don", spokes::CALL_STATE_DON, {}},
                      RequestRow{"Doff", spokes::CALL_STATE_DOFF, {}},
                      RequestRow{"MakeCall", spokes::CALL_STATE_MAKE_CALL, {}},
                      RequestRow{"OutsideTheNames", 77, {}}),
    [](const ::testing::TestParamInfo<RequestRow>& info) { return std::string(info.param.name); });

TEST(PlantronicsRequests, AFailedRequestIsHandledAndADialRequestDoesNothing) {
  SpokesRig rig;
  rig.calls.FailAll(true);
  rig.Report(spokes::CALL_STATE_ACCEPT_CALL, 4);
  rig.runtime->Request();
  rig.runtime->Drain();
  EXPECT_EQ(rig.calls.Tried(), 1);
  EXPECT_EQ(rig.runtime->SinkResults(), (std::vector<bool>{true, true}));
}

TEST(PlantronicsRequests, NamesAllThirtyFiveTypes) {
  EXPECT_EQ(plantronics::CallStateName(0), "CALL_STATE_UNKNOWN");
  EXPECT_EQ(plantronics::CallStateName(24), "CALL_STATE_MAKE_CALL (informative state)");
  EXPECT_EQ(plantronics::CallStateName(34), "CALL_STATE_DEVICE_REMOVED");
  EXPECT_EQ(plantronics::CallStateName(35), "CALL_STATE 35");
}

}  // namespace
