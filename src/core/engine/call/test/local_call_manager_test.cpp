// The call manager: its registry's questions, outgoing calls through its
// machine, and the hold step over the other calls.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "call_rig.h"
#include "engine/call/icall_media_source.h"
#include "engine/recording/icall_recording_manager.h"
#include "support/doubles/local_call_channel_double.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/local_call_channel.h"

namespace {

using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;
using OR = mdl::ICallControl::OperationResult;

// A call whose hold and resume the test scripts: it answers as told, tells
// the outcome when the test says so, and is in the state the test sets.
class ScriptedCall : public mdl::LocalCallChannel {
 public:
  // Takes the request list by reference. The fixture passes one list to the calls it makes, so the
  // order of requests between different calls can be checked, not just what one call was asked.
  ScriptedCall(const std::wstring& id, CallRig& rig, std::vector<std::wstring>& asked)
      : LocalCallChannel(id, rig.Context(), CallRig::Caller(), rig.Maker(), false), asked_(asked) {}

  // Records the request and gives the scripted answer. Neither `held` nor `state` changes, here or
  // in Unhold(), so a test that needs the call to look held must set those fields itself.
  OR Hold() override {
    asked_.push_back(L"hold " + GetId());
    return holdAnswer;
  }
  OR Unhold() override {
    asked_.push_back(L"unhold " + GetId());
    return holdAnswer;
  }
  // Gives the same answer as Hold() but leaves no entry in the list, so a mere question cannot be
  // mistaken for a request.
  OR CanHold() override { return holdAnswer; }
  bool IsHeld() const override { return held; }
  bool IsAlerting() const override { return alerting; }
  State GetState() const override { return state; }
  // Goes into the same list as the hold requests. A test with a ringing call and a new outgoing
  // call may therefore find "silence 1" among them.
  void SilenceRingerClick() override { asked_.push_back(L"silence " + GetId()); }
  // Hold and resume share one pair of signals, so Report() need not know which was asked. A
  // listener connected to both ConnectOnHoldSucceeded() and ConnectOnUnholdSucceeded() would hear
  // one report twice.
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& s) override { return ok_.Connect(s); }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& s) override { return failed_.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& s) override { return ok_.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& s) override { return failed_.Connect(s); }

  // Tells the outcome of an earlier request that was answered with OperationPending. Listeners run
  // before it returns, so a test can check the manager's reaction on the next line. The fields
  // stay as they were.
  void Report(bool success) { success ? ok_(*this) : failed_(*this); }

  OR holdAnswer = mdl::ICallControl::OperationPending;
  bool held = false;
  bool alerting = false;
  State state = StateConnected;

 private:
  std::vector<std::wstring>& asked_;
  OutcomeSignal ok_;
  OutcomeSignal failed_;
};

class LocalCallManagerTest : public ::testing::Test {
 protected:
  // A manager that was not started refuses outgoing calls, so the start belongs to the setup of
  // each test here.
  LocalCallManagerTest() { rig.manager.Start(); }

  // Makes a call that counts as talking: connected, neither held nor alerting. The answer is set
  // before the manager gets to know the call; tests change the other fields afterwards through the
  // returned pointer, which works because the manager asks the call afresh.
  boost::shared_ptr<ScriptedCall> Call(const std::wstring& id, OR answer = mdl::ICallControl::OperationPending) {
    auto call = boost::make_shared<ScriptedCall>(id, rig, asked);
    call->holdAnswer = answer;
    rig.manager.AddChannel(call);
    return call;
  }
  // Hands out the list and empties it, so a second check sees just the requests made since the
  // first.
  std::vector<std::wstring> Asked() { return std::exchange(asked, {}); }
  // What a request's completion heard: "" until it has.
  mdl::ILocalCallManager::Completion Into(std::string& result) {
    // Appends instead of assigning, so a completion run twice shows as "truetrue" and two refused
    // requests sharing one string show as "falsefalse". The string is captured by reference and
    // must outlive the request.
    return [&result](bool ok) { result += ok ? "true" : "false"; };
  }
  static mdl::OutgoingCallRequest To(bool holdOthers) {
    mdl::OutgoingCallRequest request;
    request.target = CallRig::Caller();
    request.holdOthers = holdOthers;
    return request;
  }
  // The tests count on Took() emptying the rig's record: asking here also drops the other entries,
  // so read them first if they matter.
  bool Invited() {
    const auto took = rig.Took();
    return std::find(took.begin(), took.end(), "Invite") != took.end();
  }

  CallRig rig;
  std::vector<std::wstring> asked;
};

// --- the registry's questions ---

TEST_F(LocalCallManagerTest, AnswersFromTheCallsInIdOrder) {
  // With no calls the questions answer null or zero; callers have to check the pointer.
  EXPECT_FALSE(rig.manager.GetActiveChannel());
  EXPECT_FALSE(rig.manager.GetCallingChannel());
  EXPECT_FALSE(rig.manager.GetChannel(L"9"));
  EXPECT_EQ(rig.manager.GetNonHoldedCallsCount(), 0);

  const auto nine = Call(L"9");
  const auto ten = Call(L"10");
  // Ids compare as text: "10" comes first.
  EXPECT_EQ(rig.manager.GetActiveChannel(), ten);
  EXPECT_EQ(rig.manager.GetChannels(), (std::vector<Channel::Ptr>{ten, nine}));
  // A connected call goes before one on hold, whatever the ids.
  ten->state = Channel::StateOnHold;
  // Just the state was changed, `held` is still false on both calls, so the choice of the active
  // call goes by GetState().
  EXPECT_EQ(rig.manager.GetActiveChannel(), nine);
  nine->state = Channel::StateCalling;
  // A call still being placed gives way to one on hold: "9" is calling and "10" is on hold, so
  // "10" is active and "9" is found by GetCallingChannel().
  EXPECT_EQ(rig.manager.GetActiveChannel(), ten);
  EXPECT_EQ(rig.manager.GetCallingChannel(), nine);
  EXPECT_EQ(rig.manager.GetChannel(L"9"), nine);
  EXPECT_EQ(rig.manager.GetChannelCount(), 2u);
}

TEST_F(LocalCallManagerTest, CountsTheCallsNotOnHoldAndStillUp) {
  struct Row {
    Channel::State state;
    bool held;
    int counted;
  };
  // A call in StateHolding still counts because its hold is not complete yet. The last three rows
  // are not held either, but their state says they are over, so they count as 0.
  const Row rows[] = {{Channel::StateConnected, false, 1},    {Channel::StateHolding, false, 1},
                      {Channel::StateOnHold, true, 0},        {Channel::StateFailed, false, 0},
                      {Channel::StateDisconnected, false, 0}, {Channel::StateTerminated, false, 0}};
  int id = 100;
  for (const Row& row : rows) {
    const auto call = Call(std::to_wstring(id++));
    call->state = row.state;
    call->held = row.held;
    EXPECT_EQ(rig.manager.GetNonHoldedCallsCount(), row.counted) << row.state;
    // The call stays registered, so it is put in a state that is not counted before the next row.
    // Otherwise the first row's connected call would make the second row's count 2 instead of 1.
    call->state = Channel::StateTerminated;
  }
}

// --- the hold step ---

TEST_F(LocalCallManagerTest, HoldStepAnswersOnceForTheWholeList) {
  // One row is one request over several calls: `answers` holds what each call returns at once,
  // `outcomes` what the pending ones report later. `asked` and `result` are what must come of it.
  struct Row {
    const char* name;
    std::vector<OR> answers;
    // Outcomes told afterwards by the calls that answered 1, in order.
    std::vector<bool> outcomes;
    std::vector<std::wstring> asked;
    std::string result;
  };
  constexpr OR k0 = mdl::ICallControl::OperationDone;
  constexpr OR k1 = mdl::ICallControl::OperationPending;
  constexpr OR k2 = mdl::ICallControl::OperationNotPossible;
  const Row rows[] = {
      {"all on hold at once", {k0, k0}, {}, {L"hold 1", L"hold 2"}, "true"},
      {"all report", {k1, k1}, {true, true}, {L"hold 1", L"hold 2"}, "true"},
      {"one refuses: the rest not asked", {k1, k2, k1}, {}, {L"hold 1", L"hold 2"}, "false"},
      {"one fails later", {k1, k1}, {true, false}, {L"hold 1", L"hold 2"}, "false"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<boost::shared_ptr<ScriptedCall>> calls;
    // Ids are 1, 2, 3, which sort as text in the same order as the rows list them. From ten calls
    // on this would break, as "10" comes before "2".
    for (std::size_t i = 0; i < row.answers.size(); ++i) calls.push_back(Call(std::to_wstring(i + 1), row.answers[i]));
    std::string result;
    rig.manager.HoldCalls(L"", Into(result));
    EXPECT_EQ(Asked(), row.asked);
    // Never from inside the request, also when it is known at once.
    EXPECT_EQ(result, "");
    // Counts the outcomes used up, not the calls visited: a call that did not answer
    // OperationPending takes none. In the refusal row the list is empty, so call 1 reports nothing
    // and the request must still end with "false".
    std::size_t told = 0;
    for (const auto& call : calls) {
      if (told < row.outcomes.size() && call->holdAnswer == k1) call->Report(row.outcomes[told++]);
    }
    // Runs what is due now without moving the clock. Answers known inside HoldCalls() arrive here;
    // the result is compared whole, so a second answer in a row would fail it.
    rig.timers.Advance(0);
    EXPECT_EQ(result, row.result);
    EXPECT_TRUE(rig.manager.IsIdle());
    // The next row reuses the ids from 1 up, so the calls must really be gone. Removal happens on
    // a later tick, hence the advance and the check for zero.
    rig.manager.HangupAll();
    rig.timers.Advance(10);
    EXPECT_EQ(rig.manager.GetChannelCount(), 0u);
    Asked();
  }
}

// Four calls cover the cases: "1" is named in the request and left out, "2" is held, "3" is
// ringing, and "4" is the one left to ask.
TEST_F(LocalCallManagerTest, HoldAsksNeitherHeldNorRingingCallsAndSkipsTheCaller) {
  const auto caller = Call(L"1");
  const auto held = Call(L"2");
  held->held = true;
  const auto ringing = Call(L"3");
  ringing->alerting = true;
  const auto talking = Call(L"4");
  std::string result;
  rig.manager.HoldCalls(L"1", Into(result));
  EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"hold 4"}));
  // Call 4 is the last one waited for, so the answer comes from inside its report, with no timer
  // tick. Compare the answers known at once, which wait for a tick.
  talking->Report(true);
  EXPECT_EQ(result, "true");
}

// The request waits for both calls. The report of "1" leaves it waiting for "2", which hangs up
// and never reports a hold; without counting its removal the request would stay open.
TEST_F(LocalCallManagerTest, CallThatEndsWhileWaitedForCountsAsDone) {
  const auto a = Call(L"1");
  const auto b = Call(L"2");
  std::string result;
  rig.manager.HoldCalls(L"", Into(result));
  a->Report(true);
  EXPECT_EQ(result, "");
  b->Hangup();  // its removal is its stop report
  rig.timers.Advance(1);
  EXPECT_EQ(result, "true");
}

TEST_F(LocalCallManagerTest, RequestWhileBusyIsAnsweredFalseAndTheFirstGoesOn) {
  const auto a = Call(L"1");
  std::string first;
  std::string second;
  // Collects the manager's own announcement, as opposed to the completions passed with the
  // requests. It must hold a single entry at the end: the two refused requests are not announced.
  std::vector<bool> announced;
  const auto c = rig.manager.ConnectOnHoldCallsCompleted([&](bool ok) { announced.push_back(ok); });
  rig.manager.HoldCalls(L"", Into(first));
  rig.manager.HoldCalls(L"", Into(second));
  rig.manager.UnholdCalls(L"", Into(second));
  rig.timers.Advance(0);
  // One "false" from the refused hold and one from the refused resume, both written to the same
  // string. The first request is still unanswered at this point.
  EXPECT_EQ(second, "falsefalse");
  EXPECT_EQ(first, "");
  a->Report(true);
  EXPECT_EQ(first, "true");
  EXPECT_EQ(announced, (std::vector<bool>{true}));
  // The machine takes the next request.
  rig.manager.UnholdCalls(L"", Into(second));
  // The refused requests left no trace at the call: there is one hold from the first request and
  // one resume from the last.
  EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"hold 1", L"unhold 1"}));
}

// HangupAll() ends a request that still waits for a report. Its completion gets "false" on the
// next tick, and the late success must not turn the string into "falsetrue".
TEST_F(LocalCallManagerTest, HangupAllAnswersTheRequestItAbandons) {
  const auto a = Call(L"1");
  std::string result;
  rig.manager.UnholdCalls(L"", Into(result));
  rig.manager.HangupAll();
  rig.timers.Advance(0);
  EXPECT_EQ(result, "false");
  a->Report(true);  // too late: nobody hears it
  EXPECT_EQ(result, "false");
  EXPECT_TRUE(rig.manager.IsIdle());
}

// --- outgoing calls ---

TEST_F(LocalCallManagerTest, OutgoingCallIsRegisteredAndPlacedAtOnce) {
  std::vector<Channel::Ptr> added;
  const auto c = rig.manager.ConnectOnChannelAdded([&](Channel::Ptr ch) { added.push_back(ch); });
  const auto channel = rig.manager.CreateOutgoing(CallRig::Caller(), true);
  ASSERT_TRUE(channel);
  EXPECT_EQ(added, (std::vector<Channel::Ptr>{channel}));
  EXPECT_TRUE(Invited());
  // The manager's machine has finished although the call is still being set up. The refusal that
  // follows therefore comes from the unfinished call, not from a busy machine.
  EXPECT_TRUE(rig.manager.IsIdle());
  // A second call while this one is being set up is refused.
  EXPECT_FALSE(rig.manager.CreateOutgoing(CallRig::Caller(), false));
}

// A target marked "intercom=true" is called as an intercom call; any other
// value of the parameter is an ordinary call.
TEST_F(LocalCallManagerTest, IntercomTargetGetsAnIntercomCall) {
  struct Case {
    const char* target;
    bool intercom;
  };
  for (const Case& c : {Case{"<sip:bob@example.com>", false}, Case{"<sip:bob@example.com;intercom=true>", true},
                        Case{"<sip:bob@example.com;intercom=false>", false}}) {
    // A fresh rig for each target: with a shared one, the first call would still be being set up
    // and the second would be refused.
    CallRig local;
    local.manager.Start();
    const auto channel = local.manager.CreateOutgoing(resip::NameAddr(c.target), false);
    ASSERT_TRUE(channel) << c.target;
    EXPECT_EQ(dynamic_cast<mdl::IIntercomChannel*>(channel.get()) != nullptr, c.intercom) << c.target;
  }
}

TEST_F(LocalCallManagerTest, OutgoingCallIsRefusedWithoutEngineOrWhenStopped) {
  rig.source.noEngine = true;
  EXPECT_FALSE(rig.manager.CreateOutgoing(CallRig::Caller(), false));
  rig.source.noEngine = false;
  // Makes the rig's source throw while the new call is being built. The manager turns this into a
  // null result instead of letting the exception reach the caller.
  rig.source.throwFrom = "leg";
  const auto ringing = Call(L"1");
  ringing->alerting = true;
  EXPECT_FALSE(rig.manager.CreateOutgoing(CallRig::Caller(), false));
  // The ringer is silenced all the same.
  EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"silence 1"}));
  // Just the ringing call is left: the call that could not be made is not kept in the registry,
  // and the machine is idle again.
  EXPECT_EQ(rig.manager.GetChannelCount(), 1u);
  EXPECT_TRUE(rig.manager.IsIdle());

  CallRig stopped;
  EXPECT_FALSE(stopped.manager.CreateOutgoing(CallRig::Caller(), false));
}

TEST_F(LocalCallManagerTest, OutgoingCallWaitsUntilTheOthersAreOnHold) {
  const auto talking = Call(L"1");
  // The channel is returned and registered before its INVITE is sent, so a non-null result does
  // not mean that the call was placed. The INVITE goes out from inside the report of call 1.
  const auto channel = rig.manager.CreateOutgoing(To(true));
  ASSERT_TRUE(channel);
  EXPECT_EQ(rig.manager.GetChannel(channel->GetId()), channel);
  EXPECT_FALSE(Invited());
  EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"hold 1"}));
  // Nothing new meanwhile.
  EXPECT_FALSE(rig.manager.CreateOutgoing(To(false)));
  EXPECT_FALSE(rig.manager.CanAcceptIncomingCall());
  talking->Report(true);
  EXPECT_TRUE(Invited());
  EXPECT_TRUE(rig.manager.IsIdle());
}

// The call is ended, and whoever placed it hears why: which calls would
// not go on hold (not the one already held).
TEST_F(LocalCallManagerTest, OutgoingCallWhoseHoldStepFailedIsEndedAndTheCallsThatStayedUpAreNamed) {
  const auto held = Call(L"1");
  held->held = true;
  const auto talking = Call(L"2");
  std::vector<std::wstring> removed;
  const auto c = rig.manager.ConnectOnChannelRemoved([&](Channel::Ptr ch) { removed.push_back(ch->GetId()); });
  std::vector<std::wstring> told;
  // Writes the new call's id, a colon and the ids that stayed up. Here this gives the id followed
  // by ": 2"; call 1 was already held, so it is not named.
  const auto n = rig.manager.ConnectOnCallNotStarted([&](Channel::Ptr call, std::vector<Channel::Ptr> unheld) {
    std::wstring line = call->GetId() + L":";
    for (const auto& other : unheld) line += L" " + other->GetId();
    told.push_back(line);
  });
  const auto channel = rig.manager.CreateOutgoing(To(true));
  ASSERT_TRUE(channel);
  talking->Report(false);
  EXPECT_FALSE(Invited());
  EXPECT_EQ(told, (std::vector<std::wstring>{channel->GetId() + L": 2"}));
  // The reason is told right away, but the removal of the ended call takes another tick.
  rig.timers.Advance(1);
  EXPECT_EQ(removed, (std::vector<std::wstring>{channel->GetId()}));
  EXPECT_TRUE(rig.manager.IsIdle());
}

TEST_F(LocalCallManagerTest, HoldOthersSkippedWhenNoOtherCallTalks) {
  struct Row {
    const char* name;
    bool held;
    bool alerting;
    bool outgoingFlag;
  };
  // In the last row the other call is talking, neither held nor ringing, yet it is not asked:
  // `outgoingFlag` on the request outweighs `holdOthers`.
  const Row rows[] = {{"other held", true, false, false},
                      {"other ringing", false, true, false},
                      {"hidden auxiliary call", false, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto other = Call(L"1");
    other->held = row.held;
    other->alerting = row.alerting;
    auto request = To(true);
    request.outgoingFlag = row.outgoingFlag;
    const auto channel = rig.manager.CreateOutgoing(request);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(Invited());
    const auto a = Asked();
    // Looks for the hold request alone instead of comparing the whole list, which may also hold
    // the silencing of a ringer.
    EXPECT_TRUE(std::find(a.begin(), a.end(), L"hold 1") == a.end());
    rig.manager.HangupAll();
    // Both the scripted call and the outgoing one must be gone before the next row, which uses id
    // 1 again and whose call would be refused while this one is being set up.
    rig.timers.Advance(1000);
    EXPECT_EQ(rig.manager.GetChannelCount(), 0u);
    rig.Took();
    Asked();
  }
}

// --- sound devices ---

TEST_F(LocalCallManagerTest, CallsAreResumedWhenTheDevicesCannotBeSet) {
  const auto talking = Call(L"1");
  const auto engine = rig.source.EnsureVoiceEngine();  // as a call's leg keeps it
  rig.source.Took();
  rig.Took();
  rig.source.throwFrom = "SetSoundDevices";
  // The failure is logged and the new call made; the call that was paused
  // around it hears again.
  EXPECT_TRUE(rig.manager.CreateOutgoing(To(false)));
  EXPECT_EQ(rig.source.Took(), (std::vector<std::string>{"SetSoundDevices"}));
  const auto took = rig.Took();
  // Stops the test before the indexing below could run past the end. The first two entries must be
  // the pause and the resume, in that order; what follows belongs to the new call.
  ASSERT_GE(took.size(), 2u);
  EXPECT_EQ(took[0], "SuspendMedia");
  EXPECT_EQ(took[1], "ResumeMedia");
}

// --- DTMF and the Call-IDs of this device ---

TEST_F(LocalCallManagerTest, DtmfGoesToEveryCallInIdOrder) {
  std::vector<std::wstring> sent;
  for (const wchar_t* id : {L"9", L"10"}) {
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->id = id;
    call->SetState(Channel::StateConnected, L"Connected");
    rig.manager.AddChannel(call);
  }
  rig.manager.SendDtmf(11);
  for (const auto& call : rig.manager.GetChannels()) {
    const auto& actions = boost::static_pointer_cast<doubles::LocalCallChannelDouble>(call)->actions;
    // Takes over whatever a double recorded, so an extra action or a tone sent twice would also
    // fail the comparison.
    for (const auto& action : actions) sent.push_back(call->GetId() + L" " + action);
  }
  EXPECT_EQ(sent, (std::vector<std::wstring>{L"10 SendDtmf:11", L"9 SendDtmf:11"}));
}

// The recording manager's Call-IDs, as the manager of the recording calls
// knows them.
struct RecordingCallIds : mdl::ICallRecordingManager {
  explicit RecordingCallIds(std::set<std::wstring>& i) : ids(i) {}
  bool IsRecordingCallId(const std::wstring& callId) const override { return ids.count(callId) > 0; }
  bool StartRecording(mdl::ICallControl*, std::wstring&) override { return false; }
  bool StopRecording(mdl::ICallControl*) override { return false; }
  bool IsRecordingConfigured() const override { return true; }
  bool PauseRecording(mdl::ICallControl*) override { return false; }
  bool ResumeRecording(mdl::ICallControl*) override { return false; }
  CallSignal::Connection ConnectOnRecordingStarted(const CallSignal::Slot& s) override { return signal.Connect(s); }
  CallSignal::Connection ConnectOnRecordingStopped(const CallSignal::Slot& s) override { return signal.Connect(s); }
  std::set<std::wstring>& ids;
  CallSignal signal;
};

// A recording call's Call-ID asked about once stays this device's after the
// recording manager let the call go (its dialog report may come later),
// until a new call finds neither a call nor a recording holding it, or the
// manager stops.
TEST_F(LocalCallManagerTest, ARecordingCallIdStaysLocalUntilNoCallHoldsIt) {
  std::set<std::wstring> recording{L"rec-1@host", L"rec-2@host"};
  rig.manager.SetCallRecordingManager(std::make_unique<RecordingCallIds>(recording));
  // Registers a call with the given Call-ID. AddChannel() matters here beyond the registration: it
  // is the moment when remembered recording ids are looked through.
  auto call = [this](const std::wstring& id, const std::wstring& callId) {
    auto c = boost::make_shared<doubles::LocalCallChannelDouble>();
    c->id = id;
    c->sipCallId = callId;
    rig.manager.AddChannel(c);
    return c;
  };
  call(L"1", L"call-1@host");
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"call-1@host"));
  EXPECT_FALSE(rig.manager.IsLocalCallId(L"elsewhere@host"));
  // The question itself makes the manager remember the id, so both ids are asked about while the
  // set still holds them.
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"rec-1@host"));
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"rec-2@host"));
  recording.clear();
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"rec-1@host"));
  // The next call: a recording still running keeps its id, the others go.
  recording.insert(L"rec-2@host");
  call(L"2", L"call-2@host");
  recording.clear();
  // When call 2 was added the set held rec-2 alone, so rec-1 was forgotten and rec-2 kept. The set
  // is empty when call 3 comes, and then rec-2 goes too.
  EXPECT_FALSE(rig.manager.IsLocalCallId(L"rec-1@host"));
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"rec-2@host"));
  call(L"3", L"call-3@host");
  EXPECT_FALSE(rig.manager.IsLocalCallId(L"rec-2@host"));
  // Stopping forgets them all.
  recording.insert(L"rec-3@host");
  EXPECT_TRUE(rig.manager.IsLocalCallId(L"rec-3@host"));
  recording.clear();
  rig.manager.Stop();
  EXPECT_FALSE(rig.manager.IsLocalCallId(L"rec-3@host"));
}

// A new call changes the engine's devices only when it does not have the
// user's yet; otherwise the talking call's audio is left alone.
TEST_F(LocalCallManagerTest, ANewCallSuspendsTheOthersOnlyForOtherDevices) {
  const auto talking = Call(L"1");
  const auto engine = rig.source.EnsureVoiceEngine();  // as a call's leg keeps it
  for (const bool changed : {false, true}) {
    rig.source.Took();
    rig.Took();
    rig.source.devicesChanged = changed;
    const auto call = rig.manager.CreateOutgoing(To(false));
    ASSERT_TRUE(call);
    const auto took = rig.Took();
    const auto suspended = std::count(took.begin(), took.end(), "SuspendMedia");
    const auto resumed = std::count(took.begin(), took.end(), "ResumeMedia");
    EXPECT_EQ(suspended, changed ? 1 : 0) << changed;
    EXPECT_EQ(resumed, suspended) << changed;
    // With unchanged devices the engine is not even told to set them; with changed ones it is told
    // once, between one pause and one resume of the talking call.
    EXPECT_EQ(rig.source.Took(), changed ? std::vector<std::string>{"SetSoundDevices"} : std::vector<std::string>{});
    // The new call must be over before the second pass, or the next CreateOutgoing() would be
    // refused because a call is still being set up.
    call->Hangup();
    rig.timers.Advance(1000);
  }
}

}  // namespace
