/*
 * Checks how a controller holds or resumes a list of calls and sums them up in one true or false.
 * Scripted calls write each request to a shared log, give a preset answer and leave their outcome
 * to signals that the tests raise by hand. Batch ties them to a controller on a manual timer and
 * collects what it reports. A result already settled while the calls are being asked arrives when
 * the timer is advanced, whereas a later one arrives from inside the deciding signal.
 */
#include "engine/call/call_controller.h"

#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_manager.h"
#include "support/manual_timer_source.h"

namespace call_controller_test {

using mdl::ICallControl;
// Done counts as success at once, Pending leaves the verdict to a later signal, and Refused
// settles the batch as false.
constexpr auto kBatchDone = ICallControl::OperationDone;
constexpr auto kBatchPending = ICallControl::OperationPending;
constexpr auto kBatchRefused = ICallControl::OperationNotPossible;

// A call that answers a hold or resume as told and reports its outcome when
// the test says so.
class FakeCall : public ICallControl {
 public:
  FakeCall(std::string n, OperationResult a, std::vector<std::string>& log, bool h = false, bool r = false)
      : name(std::move(n)), answer(a), held(h), alerting(r), log_(log) {}

  void Intrude(int) override {}
  void InitOutgoing() override {}
  void AnswerClick() override {}
  OperationResult Hold() override { return Ask("hold"); }
  // Not logged, unlike Hold and Unhold, so the log lists only actual requests.
  OperationResult CanHold() override { return answer; }
  OperationResult Unhold() override { return Ask("unhold"); }
  void Hangup() override {}
  bool IsHeld() const override { return held; }
  bool IsAlerting() const override { return alerting; }
  bool IsTerminated() const override { return false; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& s) override { return holdOk.Connect(s); }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& s) override { return holdNo.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& s) override {
    return unholdOk.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& s) override { return unholdNo.Connect(s); }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& s) override {
    return other.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& s) override {
    return other.Connect(s);
  }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& s) override {
    return terminated.Connect(s);
  }

  std::string name;
  OperationResult answer;
  bool held;
  bool alerting;
  // Reported from inside Hold or Unhold, before it returns.
  std::optional<bool> outcomeWhileAsked;
  // Both transfer connections share `other`, which no test raises; `terminated` stays silent too.
  OutcomeSignal holdOk, holdNo, unholdOk, unholdNo, other;
  TerminatedSignal terminated;

 private:
  // Logs first, so the log keeps the order of asking even if a signal raised here makes the
  // controller act. A subscriber then runs before the controller has seen the returned answer.
  OperationResult Ask(const std::string& what) {
    log_.push_back(what + " " + name);
    if (outcomeWhileAsked) (*outcomeWhileAsked ? holdOk : holdNo)(*this);
    return answer;
  }
  std::vector<std::string>& log_;
};

// Member order matters: timers and manager are references into rig, so rig precedes them.
// Destruction runs backwards, so the connection goes before the results its slot writes to, and
// the controller before the rig it was built on.
struct Batch {
  explicit Batch(std::vector<boost::shared_ptr<FakeCall>> c) : calls(std::move(c)) {
    // The controller takes interface pointers, so the list is copied into that type; `calls`
    // shares the same objects.
    std::vector<boost::shared_ptr<ICallControl>> list(calls.begin(), calls.end());
    controller.emplace(manager, list, timers);
    connection = controller->ConnectOnResult([this](bool r) { results.push_back(r); });
  }
  std::vector<boost::shared_ptr<FakeCall>> calls;
  calltest::CallRig rig;
  testsupport::ManualTimerSource& timers = rig.timers;
  mdl::LocalCallManager& manager = rig.manager;
  // Optional so that a test can destroy the controller while the timers and results live on.
  std::optional<mdl::CallController> controller;
  std::vector<bool> results;
  mdl::CallController::ResultSignal::Connection connection;
};

// Global because the calls are made before their Batch and keep a reference to it. It carries over
// between tests, so each one clears it first.
std::vector<std::string> g_sink;
boost::shared_ptr<FakeCall> Make(std::string name, ICallControl::OperationResult a, bool held = false,
                                 bool alerting = false) {
  return boost::make_shared<FakeCall>(std::move(name), a, g_sink, held, alerting);
}

struct ImmediateCase {
  const char* name;
  std::vector<std::tuple<const char*, ICallControl::OperationResult, bool, bool>> calls;  // name, answer, held, ringing
  bool hold;
  // The exact log expected, in order; a call missing here must not have been asked.
  std::vector<std::string> asked;
  bool result;
};

class CallControllerImmediate : public ::testing::TestWithParam<ImmediateCase> {};

// Results known while the calls are asked come from a 0 ms timer, never from
// inside HoldCalls or UnholdCalls.
TEST_P(CallControllerImmediate, ReportsOnceThroughTheTimer) {
  const ImmediateCase& row = GetParam();
  g_sink.clear();
  std::vector<boost::shared_ptr<FakeCall>> calls;
  for (const auto& [n, a, h, r] : row.calls) calls.push_back(Make(n, a, h, r));
  Batch batch(calls);
  row.hold ? batch.controller->HoldCalls() : batch.controller->UnholdCalls();
  EXPECT_TRUE(batch.results.empty());
  EXPECT_EQ(g_sink, row.asked);
  batch.timers.Advance(0);
  EXPECT_EQ(batch.results, std::vector<bool>{row.result});
  // A further second must bring no second report.
  batch.timers.Advance(1000);
  EXPECT_EQ(batch.results.size(), 1u);
}

// The skipped calls would answer Pending, so asking either one would leave the batch without a
// result at 0 ms; true proves they were passed over. With three calls where b refuses, c is never
// asked, and false does not wait for a, which is still pending.
INSTANTIATE_TEST_SUITE_P(
    Table, CallControllerImmediate,
    ::testing::Values(
        ImmediateCase{"EmptyList", {}, true, {}, true},
        ImmediateCase{"HeldAndRingingCallsAreSkipped",
                      {{"a", kBatchPending, true, false}, {"b", kBatchPending, false, true}},
                      true,
                      {},
                      true},
        ImmediateCase{"EveryCallDoneAtOnce", {{"a", kBatchDone, false, false}, {"b", kBatchDone, false, false}}, true,
                      {"hold a", "hold b"}, true},
        ImmediateCase{"SecondOfThreeRefuses",
                      {{"a", kBatchPending, false, false}, {"b", kBatchRefused, false, false}, {"c", kBatchPending, false, false}},
                      true,
                      {"hold a", "hold b"},
                      false},
        // A resume asks held calls too.
        ImmediateCase{"ResumeAsksHeldCalls", {{"a", kBatchDone, true, false}}, false, {"unhold a"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// c is done at once, so two outcomes are outstanding and the timer brings nothing. The success of
// a leaves one; that of b reports true directly, with no further timer step.
TEST(CallController, APendingHoldReportsWhenItsLastCallSucceeds) {
  g_sink.clear();
  const auto a = Make("a", kBatchPending), b = Make("b", kBatchPending), c = Make("c", kBatchDone);
  Batch batch({a, b, c});
  batch.controller->HoldCalls();
  batch.timers.Advance(0);
  EXPECT_TRUE(batch.results.empty());
  a->holdOk(*a);
  EXPECT_TRUE(batch.results.empty());
  b->holdOk(*b);
  EXPECT_EQ(batch.results, std::vector<bool>{true});
}

// The failure of a settles the batch while b is still pending. The success of b, a repeated
// failure of a and a timer step must then leave the single false as it is.
TEST(CallController, OneFailureReportsFalseOnceAndLaterOutcomesAreIgnored) {
  g_sink.clear();
  const auto a = Make("a", kBatchPending), b = Make("b", kBatchPending);
  Batch batch({a, b});
  batch.controller->UnholdCalls();
  a->unholdNo(*a);
  EXPECT_EQ(batch.results, std::vector<bool>{false});
  b->unholdOk(*b);
  a->unholdNo(*a);
  batch.timers.Advance(0);
  EXPECT_EQ(batch.results, std::vector<bool>{false});
}

TEST(CallController, AnOutcomeReportedWhileAskedWaitsForTheTimer) {
  g_sink.clear();
  const auto a = Make("a", kBatchPending);
  // Makes the call raise its failure inside Hold and still return Pending, so the controller must
  // be listening before it asks.
  a->outcomeWhileAsked = false;
  Batch batch({a});
  batch.controller->HoldCalls();
  EXPECT_TRUE(batch.results.empty());
  batch.timers.Advance(0);
  EXPECT_EQ(batch.results, std::vector<bool>{false});
}

TEST(CallController, DestroyedBeforeItsTimerReportsNothing) {
  g_sink.clear();
  Batch batch({});
  batch.controller->HoldCalls();
  // An empty list would report true at 0 ms, so a report is due when the controller goes. The
  // timers belong to the rig and still run afterwards, which would expose a callback left behind.
  batch.controller.reset();
  batch.timers.Advance(0);
  EXPECT_TRUE(batch.results.empty());
}

TEST(CallController, EachStartReportsItsOwnResult) {
  g_sink.clear();
  const auto a = Make("a", kBatchPending);
  Batch batch({a});
  batch.controller->HoldCalls();
  a->holdNo(*a);
  // The fake does not change `held` when it reports an outcome, so the test sets it.
  a->held = true;
  batch.controller->UnholdCalls();
  a->unholdOk(*a);
  // The failed hold must not silence the resume: the same controller and connection deliver both
  // results, in order.
  EXPECT_EQ(batch.results, (std::vector<bool>{false, true}));
}

}  // namespace call_controller_test
