// The program's end, with the windows, the tray and the account as records
// of what was asked of them and the clock run by hand.
#include "program/app/program_exit.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/istoppable.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/manual_timer_source.h"

namespace {

using gui::ProgramExit;
using State = mdl::ILocalCallChannel::State;

// Counts the stop requests and never reports back by itself: a test calls ReportStopped when it
// wants the stop to complete, so the wait in between can be looked at.
struct AccountRecord : mdl::IStoppable {
  void Stop() override { ++stops; }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped.Connect(slot); }
  void ReportStopped() { stopped(*this); }
  int stops = 0;
  StoppedSignal stopped;
};

class ProgramExitTest : public ::testing::Test {
 protected:
  // Apart from calls and account, which hand over the fixture's state, the hooks write into the
  // one list done, so a single comparison checks both what was asked and in which order. The part
  // hook stays unset here; only the last test sets it.
  ProgramExit::Hooks Hooks() {
    ProgramExit::Hooks h;
    h.calls = [this] { return calls; };
    h.ask = [this](const std::wstring& text) { Did(L"ask: " + text); };
    h.dropQuestion = [this] { Did(L"drop question"); };
    h.stopTray = [this] { Did(L"stop tray"); };
    h.dropPendingSignIn = [this] { Did(L"drop sign-in"); };
    // False means no dialog was left, and nothing is recorded. The number is the count before the
    // decrement: with modalDialogs at 2, the calls record "end dialog 2", then "end dialog 1",
    // then return false.
    h.endInnermostModalDialog = [this] {
      if (modalDialogs == 0) return false;
      Did(L"end dialog " + std::to_wstring(modalDialogs--));
      return true;
    };
    h.account = [this]() -> mdl::IStoppable* { return withAccount ? &account : nullptr; };
    h.closeWindows = [this] { Did(L"close windows"); };
    h.leaveMainLoop = [this] { Did(L"leave loop"); };
    return h;
  }
  void Did(const std::wstring& what) { done.push_back(what); }
  void Call(State state) {
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->SetState(state, L"");
    calls.push_back(call);
  }

  std::vector<mdl::ILocalCallChannel::Ptr> calls;
  std::vector<std::wstring> done;
  int modalDialogs = 0;
  bool withAccount = true;
  AccountRecord account;
  testsupport::ManualTimerSource timers;
};

using Done = std::vector<std::wstring>;

// Ended and idle calls don't count, so calling, on hold and disconnected together make "2 calls".
// An unfinished blind transfer goes before the count: beside a connected call it still gives the
// transfer's question. An empty text means there is nothing to ask.
TEST_F(ProgramExitTest, TheQuestionNamesWhatAnExitWouldEnd) {
  const struct {
    std::vector<State> calls;
    const wchar_t* question;
  } cases[] = {
      {{}, L""},
      {{State::StateTerminated, State::StateDisconnected, State::StateFailed, State::StateIdle}, L""},
      {{State::StateConnected}, L"A call is in progress. Exit anyway and end it?"},
      {{State::StateRinging}, L"A call is in progress. Exit anyway and end it?"},
      {{State::StateCalling, State::StateOnHold, State::StateDisconnected},
       L"2 calls are in progress. Exit anyway and end them?"},
      {{State::StateConnected, State::StateBlindTransferring},
       L"A blind transfer has not completed yet. Exit anyway and end it?"},
  };
  for (const auto& c : cases) {
    // The cases share the fixture's list: without this, the connected call of the third case would
    // turn the ringing one into "2 calls".
    calls.clear();
    for (State state : c.calls) Call(state);
    EXPECT_EQ(c.question, ProgramExit::QuestionFor(calls)) << c.calls.size() << L" calls";
  }
}

TEST_F(ProgramExitTest, WithoutACallTheUsersExitEndsAtOnceAfterTheAccountStopped) {
  // Two dialogs, so that one ends within Request and the other has to wait for a turn of the
  // timers.
  modalDialogs = 2;
  ProgramExit exit(Hooks(), timers);
  exit.Request(ProgramExit::Asker::user);
  EXPECT_TRUE(exit.IsEnding());
  EXPECT_EQ(done, (Done{L"stop tray", L"drop sign-in", L"end dialog 2"}));
  timers.Advance(0);
  EXPECT_EQ(done.back(), L"end dialog 1") << "one dialog per turn, innermost first";
  // This turn finds no dialog left, and the account is asked to stop.
  timers.Advance(0);
  EXPECT_EQ(1, account.stops);
  EXPECT_EQ(done.back(), L"end dialog 1") << "the windows wait for the account";
  account.ReportStopped();
  timers.Advance(0);
  EXPECT_EQ(done, (Done{L"stop tray", L"drop sign-in", L"end dialog 2", L"end dialog 1", L"close windows",
                        L"leave loop"}));
  exit.Request(ProgramExit::Asker::signal);
  EXPECT_EQ(6u, done.size()) << "a second request changes nothing";
}

TEST_F(ProgramExitTest, TheUserIsAskedWhenACallWouldEndAndNoKeepsEverything) {
  Call(State::StateConnected);
  ProgramExit exit(Hooks(), timers);
  exit.Request(ProgramExit::Asker::user);
  EXPECT_TRUE(exit.IsAsking());
  EXPECT_EQ(done, (Done{L"ask: A call is in progress. Exit anyway and end it?"}));
  exit.Request(ProgramExit::Asker::user);
  EXPECT_EQ(1u, done.size()) << "one question at a time";
  exit.Answer(false);
  EXPECT_FALSE(exit.IsAsking());
  EXPECT_FALSE(exit.IsEnding());
  EXPECT_EQ(0, account.stops);

  // A refused exit leaves the object usable: the same one asks again. With no dialog open, the
  // account's stop is reached within Answer, before any turn of the timers.
  exit.Request(ProgramExit::Asker::user);
  exit.Answer(true);
  EXPECT_EQ(1, account.stops);
  account.ReportStopped();
  timers.Advance(0);
  EXPECT_EQ(done.back(), L"leave loop");
}

TEST_F(ProgramExitTest, ASignalEndsWithoutAskingAndTakesAnOpenQuestionAway) {
  for (bool questionOpen : {false, true}) {
    SCOPED_TRACE(questionOpen ? "question open" : "no question");
    // Each round has its own ProgramExit, but the records and calls belong to the fixture and
    // would carry over from the first round.
    done.clear();
    calls.clear();
    Call(State::StateBlindTransferring);
    ProgramExit exit(Hooks(), timers);
    if (questionOpen) exit.Request(ProgramExit::Asker::user);
    exit.Request(ProgramExit::Asker::signal);
    EXPECT_TRUE(exit.IsEnding());
    if (questionOpen) {
      EXPECT_EQ(done, (Done{L"ask: A blind transfer has not completed yet. Exit anyway and end it?",
                            L"drop question", L"stop tray", L"drop sign-in"}));
    } else {
      EXPECT_EQ(done, (Done{L"stop tray", L"drop sign-in"}));
    }
    exit.Answer(false);
    EXPECT_TRUE(exit.IsEnding()) << "a late answer changes nothing";
  }
}

TEST_F(ProgramExitTest, AnAccountThatNeverReportsIsWaitedForAtMostTheStopWait) {
  ProgramExit exit(Hooks(), timers);
  exit.Request(ProgramExit::Asker::signal);
  // No dialog is open, so the wait starts within Request. One millisecond short of the limit the
  // loop must still run; the next one ends it.
  timers.Advance(ProgramExit::kStopWaitMs - 1);
  EXPECT_NE(done.back(), L"leave loop");
  timers.Advance(1);
  EXPECT_EQ(done.back(), L"leave loop");
  account.ReportStopped();
  timers.Advance(0);
  EXPECT_EQ(1, std::count(done.begin(), done.end(), L"leave loop")) << "a late report changes nothing";
}

TEST_F(ProgramExitTest, WithoutAnAccountTheWindowsCloseAtOnce) {
  withAccount = false;
  ProgramExit exit(Hooks(), timers);
  exit.Request(ProgramExit::Asker::user);
  // With a null account there is no stop to wait for: the whole end runs within Request, without a
  // turn of the timers.
  EXPECT_EQ(done, (Done{L"stop tray", L"drop sign-in", L"close windows", L"leave loop"}));
}

}  // namespace

// The watch of the end (ExitWatchdog) hears each part as the end reaches it,
// the first one as the end begins.
TEST_F(ProgramExitTest, TheEndNamesEachPartAsItReachesIt) {
  ProgramExit::Hooks hooks = Hooks();
  // Set on the copy before ProgramExit gets it. Writing into the same list shows that a part is
  // named before its first step, and that leaving the loop has no name of its own.
  hooks.part = [this](const std::wstring& part) { Did(L"part: " + part); };
  ProgramExit exit(hooks, timers);
  exit.Request(ProgramExit::Asker::signal);
  timers.Advance(0);
  account.ReportStopped();
  timers.Advance(0);
  EXPECT_EQ(done, (Done{L"part: the tray, the sign-in and the modal dialogs", L"stop tray", L"drop sign-in",
                        L"part: the account's stop (its calls, its sign-out)", L"part: closing the windows",
                        L"close windows", L"leave loop"}));
}
