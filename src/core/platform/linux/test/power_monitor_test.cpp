/*
 * Drives PowerMonitor with a fake event source and a manual timer, so that sleep, wake and session
 * end happen on command and no test waits in real time. The monitor's factory creates the source,
 * which publishes the monitor's sink in system_; Raise sends events through that sink. Subscribers
 * append a letter to heard_, and the callbacks that let the system go on append to ready_.
 * Comparing the two strings shows what was signalled, in which order and how often.
 */
#include "platform/linux/power_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"
#include "support/manual_timer_source.h"

namespace {

using testing::HasSubstr;

// Stands for the system: the test raises its events through the sink.
class FakeSource : public IPowerEventSource {
 public:
  FakeSource(IPowerEventSink& sink, IPowerEventSink** reachable) : reachable_(reachable) {
    *reachable_ = &sink;
  }
  // Clearing the pointer lets Raise notice that no monitor is there to receive events.
  ~FakeSource() override { *reachable_ = nullptr; }

 private:
  IPowerEventSink** reachable_;
};

class PowerMonitorTest : public testing::Test {
 protected:
  PowerMonitorTest() { MakeMonitor(); }

  void MakeMonitor() {
    connections_.clear();
    // The old monitor has to go before the new one is built. With the assignment alone, the new
    // source would set system_ first and the old source's destructor would then null it.
    monitor_.reset();
    monitor_ = std::make_unique<PowerMonitor>(
        [this](IPowerEventSink& sink) { return std::make_unique<FakeSource>(sink, &system_); }, timers_);
    connections_ = {monitor_->ConnectOnSuspend([this] { heard_ += 'S'; }),
                    monitor_->ConnectOnResume([this] { heard_ += 'R'; }),
                    monitor_->ConnectOnQueryEndSession([this] { heard_ += 'Q'; })};
    heard_.clear();
  }

  // s = going to sleep, r = woken up, q = session ending. The system notes in
  // `ready_` when it is let go on after an event.
  void Raise(const std::string& events) {
    for (const char event : events) {
      ASSERT_NE(system_, nullptr);
      // Captures the event by value, because a delay can postpone this call until after Raise has
      // returned.
      const auto ready = [this, event] { ready_ += event; };
      if (event == 's') system_->OnSuspending(ready);
      if (event == 'r') system_->OnResumed();
      if (event == 'q') system_->OnSessionEnding(ready);
    }
  }

  testsupport::ManualTimerSource timers_;
  std::string ready_;
  // Declared before monitor_ and so destroyed after it, since the source's destructor still writes
  // here. The same order keeps timers_ and ready_ alive for the monitor.
  IPowerEventSink* system_ = nullptr;
  std::unique_ptr<PowerMonitor> monitor_;
  std::vector<IPowerMonitor::PowerSignal::Connection> connections_;
  std::string heard_;
};

TEST_F(PowerMonitorTest, ResumesOnlyAfterASuspend) {
  struct Case {
    const char* events;
    const char* heard;
  };
  // A resume uses up the sleep before it, so the last r of "srqr" isn't heard. A session end in
  // between leaves the sleep pending: "sqr" still gives the R.
  const Case cases[] = {
      {"r", ""},                      // a wake without a sleep before it
      {"sr", "SR"},   {"srr", "SR"},  // one sleep, one resume
      {"ssr", "SSR"}, {"srsr", "SRSR"}, {"q", "Q"}, {"sqr", "SQR"}, {"qq", "QQ"}, {"srqr", "SRQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    MakeMonitor();
    // MakeMonitor clears heard_ but not ready_.
    ready_.clear();
    Raise(c.events);
    EXPECT_EQ(heard_, c.heard);
    // Nobody delays: the system goes on as soon as the subscribers are done.
    std::string expectedReady = c.events;
    // A wake-up carries no ready callback, so "srqr" leaves "sq".
    expectedReady.erase(std::remove(expectedReady.begin(), expectedReady.end(), 'r'), expectedReady.end());
    EXPECT_EQ(ready_, expectedReady);
  }
}

TEST_F(PowerMonitorTest, TheSystemGoesOnOnceTheDelaysTakenAreDroppedOrTheTimeIsUp) {
  // Negative, so it never equals a time of the loop below, which starts at 0.
  constexpr int kNever = -1;
  struct Case {
    const char* what;
    int delays;          // taken inside the slot
    int firstDropMs;     // when the test drops the first of them
    int lastDropMs;      // and the last
    int readyAtMs;       // when the system is let go on
  };
  const Case cases[] = {
      {"no delay", 0, kNever, kNever, 0},
      {"one delay, dropped", 1, 1200, 1200, 1200},
      {"two delays: the last one counts", 2, 500, 2000, 2000},
      {"a delay dropped inside the slot", 1, 0, 0, 0},
      {"a delay kept too long", 1, 4000, 4000, static_cast<int>(IPowerMonitor::kReadyTimeoutMs)},
      {"a delay never dropped", 1, kNever, kNever, static_cast<int>(IPowerMonitor::kReadyTimeoutMs)},
  };
  for (const char event : {'s', 'q'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << event << ": " << c.what);
      MakeMonitor();
      ready_.clear();
      std::vector<IPowerMonitor::ReadyDelay> delays;
      const auto takeDelays = [&] {
        for (int i = 0; i < c.delays; ++i) delays.push_back(monitor_->DelayUntilReady());
        // A drop at 0 happens while the slot is still running, before the event call has returned.
        if (c.lastDropMs == 0) delays.clear();
      };
      const auto taking = event == 's' ? monitor_->ConnectOnSuspend(takeDelays)
                                       : monitor_->ConnectOnQueryEndSession(takeDelays);
      EXPECT_EQ(monitor_->DelayUntilReady(), nullptr) << "no event is under way";
      Raise(std::string(1, event));
      for (const auto& delay : delays) EXPECT_NE(delay, nullptr);
      EXPECT_EQ(monitor_->DelayUntilReady(), nullptr) << "only inside the slots";
      int readyAt = kNever;
      // Each step drops delays, then looks at ready_, then moves the clock. A drop at 1200 is thus
      // seen at 1200, and a timeout reached by the Advance at ms - 1 is seen at ms. With two
      // delays, an answer after the first drop would be caught at 500 instead of 2000.
      for (int ms = 0; ms <= 5000 && readyAt == kNever; ++ms) {
        if (ms == c.firstDropMs && !delays.empty()) delays.erase(delays.begin());
        if (ms == c.lastDropMs) delays.clear();
        if (!ready_.empty()) readyAt = ms;
        timers_.Advance(1);
      }
      EXPECT_EQ(readyAt, c.readyAtMs);
      EXPECT_EQ(ready_, std::string(1, event)) << "once";
      // Neither a late drop after the timeout nor a timer left over after a drop may let the
      // system go on a second time.
      delays.clear();
      timers_.Advance(5000);
      EXPECT_EQ(ready_, std::string(1, event)) << "once";
    }
  }
}

TEST_F(PowerMonitorTest, ADelayOutlivingTheMonitorStillLetsTheSystemGoOn) {
  IPowerMonitor::ReadyDelay delay;
  const auto taking = monitor_->ConnectOnSuspend([&] { delay = monitor_->DelayUntilReady(); });
  Raise("s");
  ASSERT_NE(delay, nullptr);
  connections_.clear();
  monitor_.reset();
  // Destroying the monitor gives no answer by itself; the delay still held keeps the system
  // waiting until it is dropped.
  EXPECT_EQ(ready_, "");
  delay.reset();
  EXPECT_EQ(ready_, "s");
}

TEST_F(PowerMonitorTest, TracesEveryEventOnThePowerChannel) {
  testsupport::LogCapture capture;
  Raise("rsrq");
  // A wake-up writes two lines, the other events one. The second line shows the state before the
  // resume is handled: false for the first r, which has no sleep before it, and true for the one
  // after s.
  const std::vector<std::string> expected = {
      "PowerMonitor::OnPowerBroadcast. PBT_APMRESUMECRITICAL or PBT_APMRESUMESUSPEND",
      "PowerMonitor::OnResume. isSuspended : false",
      "PowerMonitor::OnPowerBroadcast. PBT_APMSUSPEND",
      "PowerMonitor::OnPowerBroadcast. PBT_APMRESUMECRITICAL or PBT_APMRESUMESUSPEND",
      "PowerMonitor::OnResume. isSuspended : true",
      "PowerMonitor::OnQueryEndSession.",
  };
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_THAT(lines[i], HasSubstr("[3] |power|")) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr("|" + expected[i])) << lines[i];
  }
}

TEST_F(PowerMonitorTest, FiringReachesTheSubscribersWithoutChangingTheState) {
  // Reaches the subscribers without a sleep before it, whereas a wake-up from the system would be
  // dropped here.
  monitor_->FireOnResume();
  monitor_->FireOnSuspend();
  monitor_->FireOnQueryEndSession();
  Raise("r");  // the fired suspend was no sleep of the system
  EXPECT_EQ(heard_, "RSQ");
}

}  // namespace
