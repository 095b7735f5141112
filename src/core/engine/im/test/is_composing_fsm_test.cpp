// The typing-notice machines on a clock the test moves: what the chat
// window is told of the peer, and which notices go to the peer, over time.
#include "engine/im/is_composing_fsm.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/manual_timer_source.h"

namespace {

class RecordingHost : public mdl::IIsComposingHost {
 public:
  void OnPeerComposing() override { Note("peer types"); }
  void OnPeerComposingStopped() override { Note("peer stopped"); }
  void SendComposingActive() override { Note("send active"); }
  void SendComposingIdle() override { Note("send idle"); }
  mdl::ITimerSource& ComposingTimers() override { return timers; }

  void Note(const std::string& what) { record.push_back(std::to_string(now) + " " + what); }

  testsupport::ManualTimerSource timers;
  std::uint64_t now = 0;
  std::vector<std::string> record;
};

// One step of a timeline: an input to the machine, or the clock moved on.
struct Step {
  enum Kind { Composing, Stopped, Message, Wait } kind;
  std::uint64_t ms = 0;
};

struct Timeline {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const Timeline& t) { return out << t.name; }

Step Type() { return {Step::Composing}; }
Step Clear() { return {Step::Stopped}; }
Step Text() { return {Step::Message}; }
Step Wait(std::uint64_t ms) { return {Step::Wait, ms}; }

template <class Fsm>
std::vector<std::string> Play(const std::vector<Step>& steps) {
  RecordingHost host;
  Fsm fsm(host);
  fsm.Initiate();
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Composing:
        fsm.Composing();
        break;
      case Step::Stopped:
        fsm.ComposingStopped();
        break;
      case Step::Message:
        fsm.MessageCompleted();
        break;
      case Step::Wait:
        // A millisecond at a time, so each note carries its time.
        for (std::uint64_t i = 0; i < step.ms; ++i) {
          ++host.now;
          host.timers.Advance(1);
        }
        break;
    }
  }
  return host.record;
}

class IncomingTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(IncomingTimeline, TellsTheWindowWhenThePeerTypesAndStops) {
  EXPECT_EQ(Play<mdl::IsComposingIncomingFsm>(GetParam().steps), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Peer, IncomingTimeline,
    ::testing::Values(
        Timeline{"ActiveAloneLastsTwoMinutes", {Type(), Wait(130000)}, {"0 peer stopped", "0 peer types", "120000 peer stopped"}},
        Timeline{"ActiveEveryMinuteKeepsItTyping",
                 {Type(), Wait(60000), Type(), Wait(60000), Type(), Wait(119999)},
                 {"0 peer stopped", "0 peer types"}},
        Timeline{"AndItStopsTwoMinutesAfterTheLastNotice",
                 {Type(), Wait(60000), Type(), Wait(120000)},
                 {"0 peer stopped", "0 peer types", "180000 peer stopped"}},
        Timeline{"ATextEndsTyping", {Type(), Wait(1000), Text(), Wait(200000)},
                 {"0 peer stopped", "0 peer types", "1000 peer stopped"}},
        Timeline{"AnIdleNoticeEndsTyping", {Type(), Clear(), Clear(), Wait(200000)},
                 {"0 peer stopped", "0 peer types", "0 peer stopped"}},
        Timeline{"IdleNoticesAndTextsWhileIdleSayNothing", {Clear(), Text(), Wait(200000)}, {"0 peer stopped"}}),
    [](const ::testing::TestParamInfo<Timeline>& info) { return std::string(info.param.name); });

class OutgoingTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(OutgoingTimeline, SendsTheNoticesTheUsersTypingCallsFor) {
  EXPECT_EQ(Play<mdl::IsComposingOutgoingFsm>(GetParam().steps), GetParam().expected);
}

std::vector<Step> TypingForFiveMinutes() {
  std::vector<Step> steps;
  for (int second = 0; second < 300; second += 10) {
    steps.push_back(Type());
    steps.push_back(Wait(10000));
  }
  steps.push_back(Wait(30000));
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    User, OutgoingTimeline,
    ::testing::Values(
        Timeline{"SteadyTypingRefreshesEveryTwoMinutesAndGoesIdle15sAfterTheLastKey",
                 TypingForFiveMinutes(),
                 {"0 send active", "120000 send active", "240000 send active", "305000 send idle"}},
        Timeline{"ClearingTheInputSendsIdleAtOnce", {Type(), Wait(2000), Clear(), Wait(200000)},
                 {"0 send active", "2000 send idle"}},
        Timeline{"SendingEndsTypingWithoutANoticeAndTheNextKeyStartsAgain",
                 {Type(), Wait(3000), Text(), Wait(20000), Type(), Wait(1000)},
                 {"0 send active", "23000 send active"}},
        Timeline{"NothingBeforeTheUserTypes", {Clear(), Text(), Wait(200000)}, {}}),
    [](const ::testing::TestParamInfo<Timeline>& info) { return std::string(info.param.name); });

TEST(IsComposingMachines, DestroyedWhileActiveTheyLeaveNoTimerBehind) {
  RecordingHost host;
  {
    mdl::IsComposingOutgoingFsm outgoing(host);
    mdl::IsComposingIncomingFsm incoming(host);
    outgoing.Initiate();
    incoming.Initiate();
    outgoing.Composing();
    incoming.Composing();
  }
  EXPECT_EQ(host.timers.Pending(), 0u);
  host.timers.Advance(300000);
  EXPECT_EQ(host.record, (std::vector<std::string>{"0 peer stopped", "0 send active", "0 peer types"}));
}

}  // namespace
