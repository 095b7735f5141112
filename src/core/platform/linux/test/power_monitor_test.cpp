#include "platform/linux/power_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"

namespace {

using testing::HasSubstr;

// Stands for the system: the test raises its events through the sink.
class FakeSource : public IPowerEventSource {
 public:
  FakeSource(IPowerEventSink& sink, IPowerEventSink** reachable) : reachable_(reachable) {
    *reachable_ = &sink;
  }
  ~FakeSource() override { *reachable_ = nullptr; }

 private:
  IPowerEventSink** reachable_;
};

class PowerMonitorTest : public testing::Test {
 protected:
  PowerMonitorTest() { MakeMonitor(); }

  void MakeMonitor() {
    connections_.clear();
    monitor_.reset();
    monitor_ = std::make_unique<PowerMonitor>(
        [this](IPowerEventSink& sink) { return std::make_unique<FakeSource>(sink, &system_); });
    connections_ = {monitor_->ConnectOnSuspend([this] { heard_ += 'S'; }),
                    monitor_->ConnectOnResume([this] { heard_ += 'R'; }),
                    monitor_->ConnectOnQueryEndSession([this] { heard_ += 'Q'; })};
    heard_.clear();
  }

  // s = going to sleep, r = woken up, q = session ending.
  void Raise(const std::string& events) {
    for (const char event : events) {
      ASSERT_NE(system_, nullptr);
      if (event == 's') system_->OnSuspending();
      if (event == 'r') system_->OnResumed();
      if (event == 'q') system_->OnSessionEnding();
    }
  }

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
  const Case cases[] = {
      {"r", ""},                      // a wake without a sleep before it
      {"sr", "SR"},   {"srr", "SR"},  // one sleep, one resume
      {"ssr", "SSR"}, {"srsr", "SRSR"}, {"q", "Q"}, {"sqr", "SQR"}, {"qq", "QQ"}, {"srqr", "SRQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    MakeMonitor();
    Raise(c.events);
    EXPECT_EQ(heard_, c.heard);
  }
}

TEST_F(PowerMonitorTest, TracesEveryEventOnThePowerChannel) {
  testsupport::LogCapture capture;
  Raise("rsrq");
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
  monitor_->FireOnResume();
  monitor_->FireOnSuspend();
  monitor_->FireOnQueryEndSession();
  Raise("r");  // the fired suspend was no sleep of the system
  EXPECT_EQ(heard_, "RSQ");
}

}  // namespace
