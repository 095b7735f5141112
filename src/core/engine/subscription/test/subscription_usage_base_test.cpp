#include "engine/subscription/subscription_usage_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "engine/subscription/isubscription_usage.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/stack/sip_stack.h"
#include "support/manual_timer_source.h"
#include "fake_subscription.h"

namespace {

using subscriptiontest::FakeSubscription;

class Usage : public mdl::SubscriptionUsageBase<mdl::ISubscriptionUsage> {
 public:
  using SubscriptionUsageBase::SubscriptionUsageBase;
};

class UsageBaseTest : public testing::Test {
 protected:
  UsageBaseTest() {
    restarts_ = mdl::NotificationCentre::Instance()->Connect([this](const mdl::NotificationPtr& n) {
      if (n->GetName() != mdl::kSubscriptionServiceNodeRestartDetected) return;
      const auto data = boost::any_cast<std::map<std::string, boost::any>>(n->GetData());
      log.push_back("notified " + std::to_string(boost::any_cast<long>(data.at("responseCode"))) + " " +
                    boost::any_cast<std::string>(data.at("subscriptionAor")));
    });
    usage = std::make_unique<Usage>(subscription, mdl::NotificationCentre::Instance());
    ended = usage->ConnectOnTerminated([this](long code, const std::wstring& reason) {
      log.push_back("terminated " + std::to_string(code) + " " + brisol::WideToUtf8(reason));
    });
  }

  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"app-config-data", dum, timers};
  std::vector<std::string> log;
  boost::shared_ptr<FakeSubscription> subscription = boost::make_shared<FakeSubscription>(uac, log);
  boost::signals2::scoped_connection restarts_;
  std::unique_ptr<Usage> usage;
  mdl::ISubscriptionUsage::TerminatedSignal::Connection ended;
};

struct Ending {
  long code;
  std::vector<std::string> expected;
};

class UsageBaseEndingTest : public UsageBaseTest, public testing::WithParamInterface<Ending> {};

// A lost dialog is dropped and announced before the owner hears of it; a
// refusal only reaches the owner.
TEST_P(UsageBaseEndingTest, EndsInTheOrderTheCodeAsks) {
  subscription->terminated(GetParam().code, L"r");
  EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UsageBaseEndingTest,
    testing::Values(Ending{0, {"force-stop", "notified 0 alice@example.com:5061", "terminated 0 r"}},
                    Ending{481, {"force-stop", "notified 481 alice@example.com:5061", "terminated 481 r"}},
                    Ending{504, {"force-stop", "notified 504 alice@example.com:5061", "terminated 504 r"}},
                    Ending{403, {"terminated 403 r"}}, Ending{404, {"terminated 404 r"}}));

TEST_F(UsageBaseTest, OnlyAnActiveNotifyKeepsTheDeadlineOff) {
  timers.Advance(mdl::kNoNotifyDeadlineMs - 1);
  EXPECT_TRUE(log.empty());
  timers.Advance(1);
  EXPECT_EQ(log.back(), "terminated 0 nonotifycheck");

  log.clear();
  usage->ScheduleNoNotifyCheck();
  subscription->updated(nullptr);
  timers.Advance(mdl::kNoNotifyDeadlineMs * 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(UsageBaseTest, ALaterRefreshReplacesTheFirstAndNoneFollowsAStop) {
  subscription->updated(nullptr);
  usage->RequestRefresh(90000);
  timers.Advance(1000);
  usage->RequestRefresh(90000);
  timers.Advance(89000);
  EXPECT_TRUE(log.empty());
  timers.Advance(1000);
  EXPECT_EQ(log, std::vector<std::string>{"refresh"});
  // The refresh restarts the deadline.
  timers.Advance(mdl::kNoNotifyDeadlineMs);
  EXPECT_EQ(log.back(), "terminated 0 nonotifycheck");

  log.clear();
  usage->ScheduleNoNotifyCheck();
  usage->Stop();
  usage->RequestRefresh(1000);
  timers.Advance(mdl::kNoNotifyDeadlineMs * 2);
  EXPECT_EQ(log, std::vector<std::string>{"stop"});
}

TEST_F(UsageBaseTest, StoppedComesOnlyFromTheSubscriptionsReport) {
  bool stopped = false;
  auto c = usage->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  usage->Stop();
  EXPECT_FALSE(stopped);
  subscription->stopped(*subscription);
  EXPECT_TRUE(stopped);
}

}  // namespace
