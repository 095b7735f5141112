/*
 * Runs a service manager with fake services and compares the order of calls, kept as text in one
 * shared journal. Children are started in order, then the manager itself; on a stop, DoStop runs
 * first and then what is tracked is asked to stop. A stoppable reports its end through a signal,
 * which the manager handles later from the event loop, and the manager's own stopped signal
 * follows the last such report. The tests therefore alternate direct calls with turns of the loop
 * and check the journal on both sides. Failed starts, forced stops, restarts and destruction are
 * covered too.
 */
#include "engine/service_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../brisolutils/test/log_capture.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Services and manager write to the same list, so a single comparison also proves the order
// between different objects.
typedef std::vector<std::string> Journal;

// Records its calls as "<name>.<call>"; reports stopped inside Stop or when
// the test says so.
class FakeService : public mdl::IService {
 public:
  // InsideStop makes the report arrive while the manager is still going through its stoppables;
  // WhenTold leaves the moment to the test.
  enum class Report { WhenTold, InsideStop };

  FakeService(std::string name, Journal& journal, Report report = Report::WhenTold)
      : name_(std::move(name)), journal_(journal), report_(report) {}

  void Start() override {
    Record("Start");
    // The call is recorded before the throw, so a failed start still shows in the journal, while
    // running_ stays false.
    if (failStart) {
      throw std::runtime_error(name_ + " cannot start");
    }
    running_ = true;
  }

  void Stop() override {
    Record("Stop");
    running_ = false;
    if (report_ == Report::InsideStop) {
      ReportStopped();
    }
  }

  bool IsRunning() const override { return running_; }

  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

  void ReportStopped() { stopped_(*this); }
  // Shows from outside whether the manager has let go of its connection to this service.
  bool HasListeners() const { return stopped_.HasConnections(); }
  const std::string& Name() const { return name_; }

  bool failStart = false;

 protected:
  void Record(const std::string& call) { journal_.push_back(name_ + "." + call); }

  bool running_ = false;

 private:
  std::string name_;
  Journal& journal_;
  Report report_;
  StoppedSignal stopped_;
};

// Replaces the inherited ForceStop, which FakeService leaves alone and which the tests expect to
// throw ForceException.
class ForceableService : public FakeService {
 public:
  using FakeService::FakeService;

  void ForceStop() override {
    Record("ForceStop");
    running_ = false;
  }
};

class RecordingManager : public Network::ServiceManager {
 public:
  explicit RecordingManager(Journal& journal) : journal_(journal) {}

  // Lets a test run code inside DoStart and DoStop, to add stoppables, to throw or to look at the
  // manager's state at that point.
  std::function<void()> onStart;
  std::function<void()> onStop;

 protected:
  void DoStart() override {
    journal_.push_back("DoStart");
    if (onStart) {
      onStart();
    }
  }

  // Left to the default DoForceStop, which comes here too.
  void DoStop() override {
    journal_.push_back("DoStop");
    if (onStop) {
      onStop();
    }
  }

  void OnStoppableStopped(mdl::IStoppable& stoppable) override {
    // The cast to a reference throws for anything that is not a FakeService, so add only these
    // fakes to this manager.
    journal_.push_back("stopped " + dynamic_cast<FakeService&>(stoppable).Name());
  }

 private:
  Journal& journal_;
};

int Count(const Journal& journal, const std::string& entry) {
  return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

bool WaitFor(const Journal& journal, const std::string& entry) {
  // An entry already in the journal ends the wait at once. Clear the journal first when waiting
  // for a repeated call.
  return testsupport::RunLoopUntil([&] { return Count(journal, entry) > 0; });
}

// Long enough for every 10 ms report that is due.
void Settle() { testsupport::RunLoopFor(60ms); }

class ServiceManagerTest : public testing::Test {
 protected:
  template <typename Service = FakeService>
  Service& Child(const std::string& name, FakeService::Report report = FakeService::Report::WhenTold) {
    // The fixture keeps ownership and the manager gets a plain reference, so a child stays valid
    // after the manager has forgotten it.
    auto service = std::make_unique<Service>(name, journal, report);
    Service& child = *service;
    children_.push_back(std::move(service));
    manager.AddService(child);
    return child;
  }

  // Makes the service without adding it. The test decides when the manager gets it, and the shared
  // pointer shows whether the manager still holds on to it.
  template <typename Service = FakeService>
  boost::shared_ptr<Service> Stoppable(const std::string& name) {
    return boost::make_shared<Service>(name, journal);
  }

  bool WaitFor(const std::string& entry) const { return ::WaitFor(journal, entry); }

  // Comes first because services and manager keep references to it, and members are destroyed in
  // reverse order.
  Journal journal;
  // Declared before the manager, which must not outlive its children.
  std::vector<std::unique_ptr<FakeService>> children_;
  RecordingManager manager{journal};
  int stoppedSignals = 0;
  // Declared last and so released first, before the counter and the manager that its slot uses.
  const mdl::IStoppable::StoppedSignal::Connection connection_ = manager.ConnectOnStopped([this](mdl::IStoppable& s) {
    EXPECT_EQ(&s, &manager);
    ++stoppedSignals;
  });
};

TEST_F(ServiceManagerTest, StartsChildrenInOrderThenItselfAndRunsOnlyAfterwards) {
  Child("a");
  Child("b");
  bool runningDuringStart = true;
  // Reads the state from inside DoStart, where the children already run but the manager must not
  // yet say that it does.
  manager.onStart = [&] { runningDuringStart = manager.IsRunning(); };

  manager.Start();

  EXPECT_THAT(journal, ElementsAre("a.Start", "b.Start", "DoStart"));
  EXPECT_FALSE(runningDuringStart);
  EXPECT_TRUE(manager.IsRunning());

  journal.clear();
  // A second start of a running manager must not reach the children again.
  manager.Start();
  EXPECT_TRUE(journal.empty());
}

TEST_F(ServiceManagerTest, StopAsksEverythingTrackedInRegistrationOrderAndReportsAfterTheLastReport) {
  FakeService& a = Child("a");
  FakeService& b = Child("b");
  const auto inDoStart = Stoppable("inDoStart");
  FakeService plain("plain", journal);
  const auto whileRunning = Stoppable("whileRunning");
  const auto inDoStop = Stoppable("inDoStop");
  manager.onStart = [&] {
    manager.AddStoppable(inDoStart);
    manager.AddStoppable(&plain);
  };
  bool runningDuringStop = true;
  manager.onStop = [&] {
    runningDuringStop = manager.IsRunning();
    // DoStop comes before the stoppables are asked, so one added here is still part of the same
    // stop and is asked last.
    manager.AddStoppable(inDoStop);
  };
  manager.Start();
  manager.AddStoppable(whileRunning);
  journal.clear();

  manager.Stop();

  EXPECT_THAT(journal, ElementsAre("DoStop", "a.Stop", "b.Stop", "inDoStart.Stop", "plain.Stop", "whileRunning.Stop",
                                   "inDoStop.Stop"));
  EXPECT_FALSE(runningDuringStop);
  EXPECT_FALSE(manager.IsRunning());
  journal.clear();

  // Five of the six report in an order unlike that of registration. The manager must wait for the
  // whole set, not for the one it asked last.
  for (FakeService* stoppable : {whileRunning.get(), &a, &plain, inDoStop.get(), inDoStart.get()}) {
    stoppable->ReportStopped();
    ASSERT_TRUE(WaitFor("stopped " + stoppable->Name()));
    EXPECT_EQ(stoppedSignals, 0) << "after " << stoppable->Name();
  }
  b.ReportStopped();
  EXPECT_EQ(stoppedSignals, 0) << "the report is handled from the loop";
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
  EXPECT_THAT(journal, ElementsAre("stopped whileRunning", "stopped a", "stopped plain", "stopped inDoStop",
                                   "stopped inDoStart", "stopped b"));
}

TEST_F(ServiceManagerTest, StopWithNothingTrackedReportsFromTheLoopAndASecondStopDoesNothing) {
  manager.Start();
  manager.Stop();
  // Even with nothing to wait for, the signal is not raised inside Stop, so a caller can finish
  // its own work first.
  EXPECT_EQ(stoppedSignals, 0);

  {
    testsupport::LogCapture capture;
    manager.Stop();
    EXPECT_THAT(capture.Lines(), Contains(HasSubstr("Service is not running. Nothing to do.")));
  }

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals > 0; }));
  // Runs the loop past the first signal, so that a second one caused by the repeated Stop would be
  // counted.
  Settle();
  EXPECT_EQ(stoppedSignals, 1);
  EXPECT_THAT(journal, ElementsAre("DoStart", "DoStop"));
}

TEST_F(ServiceManagerTest, ChildReportingInsideItsStopDoesNotDisturbTheOthers) {
  Child("a", FakeService::Report::InsideStop);
  FakeService& b = Child("b");
  manager.Start();
  journal.clear();

  manager.Stop();

  // The report of a comes while b has yet to be asked. It must not change the list under the
  // manager's feet or cut the round short.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.Stop", "b.Stop"));
  ASSERT_TRUE(WaitFor("stopped a"));
  EXPECT_EQ(stoppedSignals, 0);
  b.ReportStopped();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
}

TEST_F(ServiceManagerTest, ReportArrivingTwiceBeforeItIsHandledCountsOnce) {
  FakeService& a = Child("a");
  FakeService& b = Child("b");
  manager.Start();
  manager.Stop();

  a.ReportStopped();
  // Both reports are made before the loop turns, so the second meets one that is still waiting to
  // be handled.
  a.ReportStopped();
  Settle();
  EXPECT_EQ(Count(journal, "stopped a"), 1);

  b.ReportStopped();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
  // By now the manager has stopped and dropped its connection, so a late report has no effect.
  a.ReportStopped();
  Settle();
  EXPECT_EQ(Count(journal, "stopped a"), 1) << "a is no longer tracked";
  EXPECT_EQ(stoppedSignals, 1);
}

TEST_F(ServiceManagerTest, StartBeforeThePendingReportSuppressesIt) {
  // Nothing tracked: the report is the manager's own deferred one.
  manager.Start();
  manager.Stop();
  // The loop has not turned since Stop, so the manager's deferred signal is still pending and must
  // be dropped: it would announce a stop that no longer holds.
  manager.Start();
  Settle();
  EXPECT_EQ(stoppedSignals, 0);

  // A child's report comes after the restart and finds its new registration.
  Journal childJournal;
  // Reporting inside Stop puts the report in the queue before the restart, so it is handled when
  // the child is already registered anew.
  FakeService a("a", childJournal, FakeService::Report::InsideStop);
  RecordingManager withChild(childJournal);
  withChild.AddService(a);
  int signals = 0;
  const auto connection = withChild.ConnectOnStopped([&](mdl::IStoppable&) { ++signals; });
  withChild.Start();
  withChild.Stop();
  withChild.Start();
  // The old report is still passed to OnStoppableStopped, but it must not remove the new
  // registration.
  ASSERT_TRUE(::WaitFor(childJournal, "stopped a"));
  Settle();
  EXPECT_EQ(signals, 0);
  EXPECT_TRUE(withChild.IsRunning());
  EXPECT_TRUE(a.IsRunning());

  childJournal.clear();
  withChild.Stop();
  // That a is asked again proves the stale report left it tracked.
  EXPECT_THAT(childJournal, ElementsAre("DoStop", "a.Stop"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return signals == 1; }));
}

TEST_F(ServiceManagerTest, StoppableThatStopsByItselfWhileRunningIsForgottenWithoutReport) {
  auto owned = Stoppable("s");
  // The reference stays usable after owned is reset, because the manager then holds the last
  // share.
  FakeService& s = *owned;
  const boost::weak_ptr<FakeService> watch = owned;
  manager.Start();
  manager.AddStoppable(owned);
  owned.reset();

  s.ReportStopped();

  ASSERT_TRUE(WaitFor("stopped s"));
  // Handling the report releases the manager's share and destroys the service, so s must not be
  // used from here on.
  EXPECT_TRUE(watch.expired());
  Settle();
  EXPECT_EQ(stoppedSignals, 0);
  EXPECT_TRUE(manager.IsRunning());

  journal.clear();
  manager.Stop();
  // Only DoStop appears, as the service that ended by itself is not asked to stop again.
  EXPECT_THAT(journal, ElementsAre("DoStop"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
}

TEST_F(ServiceManagerTest, ForceStopForcesEverythingTrackedAndForgetsItWithoutReport) {
  auto& a = Child<ForceableService>("a");
  Child<ForceableService>("b");
  auto owned = Stoppable<ForceableService>("s");
  const boost::weak_ptr<ForceableService> watch = owned;
  manager.Start();
  manager.AddStoppable(owned);
  owned.reset();
  // Leaves a report waiting in the loop, which the forced stop has to discard along with the
  // registration.
  a.ReportStopped();
  journal.clear();

  manager.ForceStop();

  // DoStop is in the list because the default DoForceStop leads to it. What is tracked is then
  // forced in order of registration.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.ForceStop", "b.ForceStop", "s.ForceStop"));
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_TRUE(watch.expired());
  // A forced stop waits for no report, so the connections are released before the call returns.
  EXPECT_FALSE(a.HasListeners());
  Settle();
  EXPECT_EQ(journal.size(), 4u) << "a's pending report never runs";
  EXPECT_EQ(stoppedSignals, 0);
}

TEST_F(ServiceManagerTest, ForceStopFailsAtAStoppableThatCannotBeForced) {
  auto& a = Child<ForceableService>("a");
  const auto plain = Stoppable("plain");
  const auto forceable = Stoppable<ForceableService>("forceable");
  manager.Start();
  manager.AddStoppable(plain);
  manager.AddStoppable(forceable);
  journal.clear();

  EXPECT_THROW(manager.ForceStop(), mdl::ForceException);

  // The round ends at plain, which throws, so forceable is not reached although it could have been
  // forced.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.ForceStop"));
  EXPECT_FALSE(manager.IsRunning());
  a.ReportStopped();
  plain->ReportStopped();
  forceable->ReportStopped();
  ASSERT_TRUE(WaitFor("stopped forceable"));
  // What was not forced is still tracked and its reports are handled. The report of a is missing
  // because a was already forgotten.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.ForceStop", "stopped plain", "stopped forceable"));
}

TEST_F(ServiceManagerTest, ForceStopAfterStopChangesNothing) {
  auto& a = Child<ForceableService>("a");
  manager.Start();
  manager.Stop();
  journal.clear();

  manager.ForceStop();

  // The manager no longer counts as running after Stop, so forcing it does not hurry the children;
  // the normal stop still ends with a's report.
  EXPECT_TRUE(journal.empty());
  a.ReportStopped();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
}

TEST_F(ServiceManagerTest, RestartNeedsARunningManagerAndOneOfItsTrackedChildren) {
  FakeService& a = Child("a");
  FakeService stranger("stranger", journal);

  // While the manager is not running, a restart request is ignored without an error. Once it runs,
  // an unknown service is an error.
  manager.RestartService(a);
  manager.RestartServices();
  EXPECT_TRUE(journal.empty());

  manager.Start();
  EXPECT_THROW(manager.RestartService(stranger), Network::ServiceManagerException);
  a.ReportStopped();
  ASSERT_TRUE(WaitFor("stopped a"));
  // A child that has ended by itself is no longer tracked, so a restart is refused just as for a
  // stranger, and its Stop is not called.
  EXPECT_THROW(manager.RestartService(a), Network::ServiceManagerException) << "nothing tracked any more";
  EXPECT_EQ(Count(journal, "a.Stop"), 0);
}

TEST_F(ServiceManagerTest, RestartStartsTheChildAgainAfterItsReportUnderANewRegistration) {
  FakeService& a = Child("a");
  Child("b");
  manager.Start();
  journal.clear();

  manager.RestartService(a);

  EXPECT_THAT(journal, ElementsAre("a.Stop"));
  // Well past the time a restart takes after a report, so a start that did not wait for the report
  // would show here.
  testsupport::RunLoopFor(150ms);
  EXPECT_THAT(journal, ElementsAre("a.Stop")) << "the restart waits for the report";

  const auto reported = std::chrono::steady_clock::now();
  a.ReportStopped();
  ASSERT_TRUE(WaitFor("a.Start"));
  // The new start does not follow the report directly; at least 95 ms must lie between the two.
  EXPECT_GE(std::chrono::steady_clock::now() - reported, 95ms);
  EXPECT_THAT(journal, ElementsAre("a.Stop", "stopped a", "a.Start"));
  EXPECT_EQ(stoppedSignals, 0);
  EXPECT_TRUE(manager.IsRunning());

  journal.clear();
  manager.Stop();
  // The restart registered a anew behind b, so the next stop asks b first.
  EXPECT_THAT(journal, ElementsAre("DoStop", "b.Stop", "a.Stop"));
}

TEST_F(ServiceManagerTest, RestartServicesRestartsEveryChildInOrder) {
  Child("a", FakeService::Report::InsideStop);
  Child("b", FakeService::Report::InsideStop);
  manager.Start();
  journal.clear();

  manager.RestartServices();

  EXPECT_THAT(journal, ElementsAre("a.Stop", "b.Stop"));
  ASSERT_TRUE(WaitFor("b.Start"));
  // Both children are stopped and both reports handled before the first of them starts again.
  EXPECT_THAT(journal, ElementsAre("a.Stop", "b.Stop", "stopped a", "stopped b", "a.Start", "b.Start"));
}

TEST(ServiceManagerRestartTest, StoppingTheManagerCancelsAPendingRestart) {
  struct Case {
    const char* name;
    bool force;
    bool childReportsFirst;
  };
  const Case cases[] = {
      {"Stop before the child's report", false, false},
      {"Stop after the child's report", false, true},
      {"ForceStop before the child's report", true, false},
      {"ForceStop after the child's report", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    ForceableService a("a", journal);
    RecordingManager manager(journal);
    manager.AddService(a);
    manager.Start();
    manager.RestartService(a);

    // The loop does not turn between this report and the stop below, so the report is still
    // unhandled when the restart is cancelled.
    if (c.childReportsFirst) {
      a.ReportStopped();
    }
    if (c.force) {
      manager.ForceStop();
    } else {
      manager.Stop();
    }
    if (!c.childReportsFirst) {
      a.ReportStopped();
    }

    // Waits longer than a restart takes, so one that was not cancelled would have started the
    // child by then.
    testsupport::RunLoopFor(250ms);
    // The one start is that of manager.Start() itself.
    EXPECT_EQ(Count(journal, "a.Start"), 1);
    EXPECT_FALSE(a.IsRunning());
  }
}

TEST_F(ServiceManagerTest, FailedChildStartLeavesTheManagerStoppedAndWhatStartedStoppable) {
  FakeService& a = Child("a");
  FakeService& b = Child("b");
  b.failStart = true;
  Child("c");

  EXPECT_THROW(manager.Start(), std::runtime_error);

  // The start ends at the child that throws: c is not started, and DoStart is not reached.
  EXPECT_THAT(journal, ElementsAre("a.Start", "b.Start"));
  EXPECT_FALSE(manager.IsRunning());
  journal.clear();

  manager.Stop();

  // b is asked although its start failed, since it may have got partly under way. c was never
  // asked to start and is left out.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.Stop", "b.Stop"));
  EXPECT_FALSE(a.IsRunning());
  a.ReportStopped();
  b.ReportStopped();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));

  journal.clear();
  manager.Stop();
  manager.ForceStop();
  // The first stop finished the clean-up, so the manager has nothing left to stop or force.
  EXPECT_TRUE(journal.empty());
}

TEST_F(ServiceManagerTest, FailedDoStartLeavesTheChildrenForceStoppable) {
  Child<ForceableService>("a");
  Child<ForceableService>("b");
  const auto s = Stoppable<ForceableService>("s");
  manager.onStart = [&] {
    // Added before the throw, so it is already tracked and has to be stopped along with the two
    // children.
    manager.AddStoppable(s);
    throw std::runtime_error("DoStart failed");
  };

  EXPECT_THROW(manager.Start(), std::runtime_error);
  EXPECT_FALSE(manager.IsRunning());
  journal.clear();

  manager.ForceStop();

  // The manager never came to run, yet forcing it must reach what the failed start left behind.
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.ForceStop", "b.ForceStop", "s.ForceStop"));
  Settle();
  EXPECT_EQ(stoppedSignals, 0);
}

TEST_F(ServiceManagerTest, WhatAFailedStartLeftStoppingByItselfIsNoStopOfTheManager) {
  const auto s = Stoppable("s");
  manager.onStart = [&] {
    manager.AddStoppable(s);
    throw std::runtime_error("DoStart failed");
  };
  EXPECT_THROW(manager.Start(), std::runtime_error);

  s->ReportStopped();
  ASSERT_TRUE(WaitFor("stopped s"));
  Settle();
  // The last tracked service is gone, but nobody has asked the manager to stop, so it must stay
  // silent.
  EXPECT_EQ(stoppedSignals, 0);

  // An explicit stop after the failed start still gives the signal, though nothing is tracked any
  // more.
  manager.Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));
}

TEST_F(ServiceManagerTest, StopFromInsideStartDoesNothing) {
  Child("a");
  // Inside DoStart the manager does not count as running yet, so this Stop is ignored and not kept
  // for later.
  manager.onStart = [&] { manager.Stop(); };

  manager.Start();

  EXPECT_TRUE(manager.IsRunning());
  EXPECT_THAT(journal, ElementsAre("a.Start", "DoStart"));
  Settle();
  EXPECT_EQ(stoppedSignals, 0);
}

TEST(ServiceManagerLifetimeTest, ListenerMayDestroyTheManagerOnItsStop) {
  for (const bool withChild : {false, true}) {
    SCOPED_TRACE(withChild ? "last report from a child" : "nothing tracked");
    Journal journal;
    // Declared before the manager so that it outlives it in both rounds and can be asked about its
    // listeners afterwards.
    FakeService a("a", journal, FakeService::Report::InsideStop);
    auto manager = std::make_unique<RecordingManager>(journal);
    if (withChild) {
      manager->AddService(a);
    }
    // Destroys the manager while its own signal is still being raised, so the manager must not
    // touch its members once the listeners have been called.
    const auto connection = manager->ConnectOnStopped([&](mdl::IStoppable&) { manager.reset(); });
    manager->Start();
    manager->Stop();

    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !manager; }));
    // Gives a callback left behind in the loop the chance to run into the destroyed manager.
    testsupport::RunLoopFor(30ms);
    EXPECT_FALSE(a.HasListeners());
  }
}

TEST_F(ServiceManagerTest, ServiceAddedWhileRunningWaitsForTheNextStart) {
  FakeService& a = Child("a");
  manager.Start();
  // Adding a child to a running manager neither starts nor tracks it. This is why the stop below
  // asks a alone and does not wait for late.
  FakeService& late = Child("late");
  EXPECT_FALSE(late.IsRunning());
  journal.clear();

  manager.Stop();
  EXPECT_THAT(journal, ElementsAre("DoStop", "a.Stop"));
  a.ReportStopped();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stoppedSignals == 1; }));

  journal.clear();
  manager.Start();
  // At the next start it takes its place among the children, behind a and before DoStart.
  EXPECT_THAT(journal, ElementsAre("a.Start", "late.Start", "DoStart"));
}

}  // namespace
