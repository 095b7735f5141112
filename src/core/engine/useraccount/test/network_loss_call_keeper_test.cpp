#include "engine/useraccount/network_loss_call_keeper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_timer_source.h"

namespace {

using mdl::NetworkLossCallKeeper;

// One thing that happens to the account: a check of the monitor, a step
// of its sign-in machine, or time passing.
struct Step {
  enum Kind { Check, Keep, Resume, GiveUp, StopAwaiting, Wait } kind;
  bool reachable = true;
  std::string address;
  unsigned ms = 0;
};

Step Up(const std::string& address) { return {Step::Check, true, address, 0}; }
Step Down() { return {Step::Check, false, "", 0}; }
Step Keep() { return {Step::Keep, true, "", 0}; }
Step Registered(const std::string& address) { return {Step::Resume, true, address, 0}; }
Step GiveUp() { return {Step::GiveUp, true, "", 0}; }
Step StopAwaiting() { return {Step::StopAwaiting, true, "", 0}; }
Step Wait(unsigned ms) { return {Step::Wait, true, "", ms}; }

const unsigned kBound = NetworkLossCallKeeper::kBoundMs;

struct Rig {
  Rig() {
    NetworkLossCallKeeper::Calls calls;
    calls.hangUpAll = [this] { done.push_back("hang up"); };
    calls.holdEnds = [this](bool hold) { done.push_back(hold ? "hold" : "let go"); };
    calls.refresh = [this](const std::string& from, const std::string& to) {
      done.push_back("refresh " + from + " -> " + to);
    };
    keeper = std::make_unique<NetworkLossCallKeeper>(std::move(calls), timers);
  }

  void Play(const Step& step) {
    switch (step.kind) {
      case Step::Check: keeper->OnNetworkCheck(step.reachable, step.address); break;
      case Step::Keep: keeper->KeepCalls(); break;
      case Step::Resume: keeper->Resume(step.address); break;
      case Step::GiveUp: keeper->GiveUp(); break;
      case Step::StopAwaiting: keeper->StopAwaitingRegistration(); break;
      case Step::Wait: timers.Advance(step.ms); break;
    }
  }

  testsupport::ManualTimerSource timers;
  std::vector<std::string> done;
  std::unique_ptr<NetworkLossCallKeeper> keeper;
};

TEST(NetworkLossCallKeeperTest, KeepsCallsThroughALossAndMakesSureTheirEndsReachTheFarEnd) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> done;
  };
  const std::vector<Case> cases = {
      {"a loss the monitor bridges: ends held while the checks fail",
       {Up("10.0.0.5"), Down(), Down(), Up("10.0.0.5")},
       {"hold", "let go"}},
      {"a short loss: the calls are refreshed once registered",
       {Up("10.0.0.5"), Down(), Keep(), Wait(kBound - 1), Up("10.0.0.5"), Registered("10.0.0.5")},
       {"hold", "let go", "refresh 10.0.0.5 -> 10.0.0.5"}},
      {"back with a new address",
       {Up("10.0.0.5"), Down(), Keep(), Up("10.0.0.9"), Registered("10.0.0.9")},
       {"hold", "let go", "refresh 10.0.0.5 -> 10.0.0.9"}},
      {"back with an address of the other family: the calls stay where their media is",
       {Up("10.0.0.5"), Down(), Keep(), Up("2001:db8::5"), Registered("2001:db8::5")},
       {"hold", "let go", "refresh 10.0.0.5 -> 10.0.0.5"}},
      {"the network is back but the registration is not: ends stay held",
       {Up("10.0.0.5"), Down(), Keep(), Up("10.0.0.5")},
       {"hold"}},
      {"a loss past the bound: the calls end, their BYEs go once registered",
       {Up("10.0.0.5"), Down(), Keep(), Wait(kBound), Up("10.0.0.5"), Registered("10.0.0.5")},
       {"hold", "hang up", "let go"}},
      {"the bound counts from the registration's loss",
       {Up("10.0.0.5"), Down(), Wait(kBound), Keep(), Wait(kBound - 1)},
       {"hold"}},
      {"the account stops waiting: the calls end, their BYEs wait for the network",
       {Up("10.0.0.5"), Down(), Keep(), GiveUp(), Down(), Up("10.0.0.5")},
       {"hold", "hang up", "let go"}},
      {"giving up after the bound ends nothing twice",
       {Down(), Keep(), Wait(kBound), GiveUp(), Up("10.0.0.5")},
       {"hold", "hang up", "let go"}},
      {"the account gives up with the network there: the BYEs go at once",
       {Up("10.0.0.5"), Keep(), GiveUp()},
       {"hold", "hang up", "let go"}},
      {"registered without a loss: nothing",
       {Up("10.0.0.5"), Registered("10.0.0.5"), GiveUp()},
       {}},
      {"a second loss report keeps the first bound",
       {Down(), Keep(), Wait(kBound - 1), Keep(), Wait(1)},
       {"hold", "hang up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    for (const Step& step : c.steps) rig.Play(step);
    EXPECT_EQ(rig.done, c.done);
  }
}

// The registration's connection lost while the network stays (the
// registrar closed it; a new one is refused, its certificate expired
// mid-call): the calls go on, untouched, and the BYE of one ended before
// the next registration waits for it and goes over the new connection,
// also when the account restarts its sign-in on the way there (it gives up
// waiting for the network as it does, which let the ends go: the BYE of a
// call hung up then went over the refused connection, and the far end
// stayed in the call); only an account that no longer signs in lets go
// without one. Before, the BYE went at once over no connection.
TEST(NetworkLossCallKeeperTest, AfterALostRegistrationTheEndsWaitForTheNextOne) {
  struct Row {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> done;
    bool held;
  };
  const Row rows[] = {
      {"registered again", {Registered("10.0.0.5")}, {"hold", "let go"}, false},
      {"the sign-in restarted", {GiveUp()}, {"hold"}, true},
      {"the sign-in restarted, then registered", {GiveUp(), GiveUp(), Registered("10.0.0.5")}, {"hold", "let go"},
       false},
      {"signed out", {GiveUp(), StopAwaiting()}, {"hold", "let go"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    rig.Play(Up("10.0.0.5"));
    rig.keeper->HoldEndsUntilRegistered();
    rig.keeper->HoldEndsUntilRegistered();
    EXPECT_TRUE(rig.keeper->AreEndsHeld());
    rig.Play(Wait(10 * kBound));
    EXPECT_EQ(rig.done, std::vector<std::string>{"hold"}) << "the calls go on, however long";
    for (const Step& step : row.steps) rig.Play(step);
    EXPECT_EQ(rig.done, row.done);
    EXPECT_EQ(rig.keeper->AreEndsHeld(), row.held);
  }
}

TEST(NetworkLossCallKeeperTest, GoingLetsGoOfTheEndsItHolds) {
  for (const bool held : {false, true}) {
    Rig rig;
    rig.Play(Up("10.0.0.5"));
    if (held) rig.Play(Down());
    rig.done.clear();
    rig.keeper.reset();
    EXPECT_EQ(rig.done, held ? std::vector<std::string>{"let go"} : std::vector<std::string>{}) << held;
    EXPECT_EQ(rig.timers.Pending(), 0u);
  }
}

}  // namespace
