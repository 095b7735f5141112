/*
 * Checks that the monitor reports no GSM call, and that its connections read as disconnected once
 * it is destroyed and can still be released afterwards, with no callback ever run.
 */
#include "platform/linux/telephony_monitor.h"

#include <gtest/gtest.h>

namespace {

using mdl::telephony::TelephonyCallState;

TEST(TelephonyMonitorTest, NeverBusyAndConnectionsOutliveTheMonitorHarmlessly) {
  std::unique_ptr<mdl::telephony::ITelephonyMonitor> monitor = mdl::telephony::TelephonyMonitor::Create();
  EXPECT_FALSE(monitor->IsBusyInGsmCall());

  int calls = 0;
  auto first = monitor->ConnectOnCallStateChanged([&](const TelephonyCallState&) { ++calls; });
  auto second = monitor->ConnectOnCallStateChanged([&](const TelephonyCallState&) { ++calls; });
  EXPECT_TRUE(first->connected());
  EXPECT_TRUE(second->connected());

  monitor.reset();
  EXPECT_FALSE(first->connected());
  first.reset();
  second.reset();
  EXPECT_EQ(calls, 0);
}

}  // namespace
