#include "engine/subscription/app_config_data_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../../../brisolutils/test/log_capture.h"
#include "brisolutils/notification_centre.h"
#include "engine/subscription/app_config_data_uac.h"
#include "engine/subscription/subscription.h"
#include "resip/dum/test/dum_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using mdl::AppConfigChange;

struct Body {
  const char* text;
  AppConfigChange change;
};

class AppConfigChangeTest : public testing::TestWithParam<Body> {};

TEST_P(AppConfigChangeTest, OnlyDeviceInfoAsksForTheDeviceList) {
  EXPECT_EQ(mdl::AppConfigDataWatch::ChangeOf(GetParam().text), GetParam().change) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AppConfigChangeTest,
    testing::Values(Body{R"({"changedField":"DEVICE_INFO"})", AppConfigChange::DeviceInfo},
                    Body{R"({"other":1,"changedField":"DEVICE_INFO"})", AppConfigChange::DeviceInfo},
                    Body{R"({"changedField":"device_info"})", AppConfigChange::Configuration},
                    Body{R"({"changedField":"CALL_ROUTING"})", AppConfigChange::Configuration},
                    Body{R"({"changedField":1})", AppConfigChange::Configuration},
                    Body{R"(["DEVICE_INFO"])", AppConfigChange::Configuration},
                    Body{R"({})", AppConfigChange::Configuration}, Body{"changed", AppConfigChange::Configuration},
                    Body{"", AppConfigChange::Configuration}));

TEST(RetryBackOffTest, DoublesFromTwoSecondsToFiveMinutesAndStartsOverAfterASuccess) {
  mdl::RetryBackOff backOff(mdl::AppConfigDataWatch::kFirstRetryMs, mdl::AppConfigDataWatch::kMaxRetryMs);
  std::vector<unsigned> delays;
  for (int i = 0; i < 10; ++i) delays.push_back(backOff.Next());
  EXPECT_EQ(delays, (std::vector<unsigned>{2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000}));
  backOff.Reset();
  EXPECT_EQ(backOff.Next(), 2000u);
}

// The account's side of "app-config-data" against a sipp server, on a clock
// the test moves: the SIP traffic is real, the waits between attempts are not.
class AppConfigDataWatchTest : public testing::Test {
 protected:
  void Watch(const std::string& scenario, const std::vector<std::string>& extra = {}) {
    rig.master->addSupportedMethod(resip::NOTIFY);
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "app-config-data"));
    rig.dum.addClientSubscriptionHandler("app-config-data", &uac);
    rig.dum.process();
    sipp = std::make_unique<sipfixture::SippPeer>(scenario, extra);
    const resip::Uri aor(resip::Data("sip:alice@" + sipp->Address() + ";transport=tcp"));
    watch = std::make_unique<mdl::AppConfigDataWatch>(uac, aor, rig.profile, timers);
    changed = watch->ConnectOnChanged([this](AppConfigChange c) { changes.push_back(c); });
    watch->Start();
  }

  // Runs the loop until the subscription has ended, then lets the ended
  // usage go; the time to the next SUBSCRIBE, if one is due.
  std::optional<std::uint64_t> WaitForTheEnd() {
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !watch->IsSubscribed(); }, 10s)) << sipp->Messages();
    timers.Advance(0);
    return timers.NextDueIn();
  }

  testsupport::ManualTimerSource timers;
  dumtest::DumRig rig;
  mdl::AppConfigDataUac uac{rig.dum, timers, mdl::NotificationCentre::Instance()};
  std::unique_ptr<sipfixture::SippPeer> sipp;
  std::unique_ptr<mdl::AppConfigDataWatch> watch;
  std::vector<AppConfigChange> changes;
  mdl::AppConfigDataWatch::ChangedSignal::Connection changed;
};

TEST_F(AppConfigDataWatchTest, EachNotifySaysWhatChangedAndAnEndedSubscriptionIsTakenUpAgain) {
  Watch("uas_app_config_data.xml");
  EXPECT_EQ(WaitForTheEnd(), mdl::AppConfigDataWatch::kFirstRetryMs);
  EXPECT_EQ(changes, (std::vector<AppConfigChange>{AppConfigChange::DeviceInfo, AppConfigChange::Configuration,
                                                   AppConfigChange::Configuration}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 5s));
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
}

TEST_F(AppConfigDataWatchTest, AServerThatAnswers481ForeverIsAskedAgainLessAndLessOften) {
  Watch("uas_subscribe_481.xml", {"-m", "4"});
  std::vector<std::uint64_t> delays;
  for (int i = 0; i < 4; ++i) {
    const std::optional<std::uint64_t> next = WaitForTheEnd();
    ASSERT_TRUE(next) << i;
    delays.push_back(*next);
    if (i < 3) timers.Advance(*next);
  }
  EXPECT_EQ(delays, (std::vector<std::uint64_t>{2000, 4000, 8000, 16000}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 5s));
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
  EXPECT_TRUE(changes.empty());
}

// The server's connection goes away: nothing more can come over it, so the
// watch subscribes again (over a new one) after its first wait.
TEST_F(AppConfigDataWatchTest, ALostConnectionIsTakenUpAgainAfterTheFirstWait) {
  Watch("uas_subscription_then_gone.xml");
  EXPECT_EQ(WaitForTheEnd(), mdl::AppConfigDataWatch::kFirstRetryMs);
  // The end is seen as the connection closes, while sipp may still be
  // ending.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 5s));
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
}

// Stop ends the dialog at the server and drops any retry; the usage goes
// once its stop is over (here after the guard: the server sends no final
// NOTIFY).
TEST_F(AppConfigDataWatchTest, StopUnsubscribesAndLeavesNothingBehind) {
  Watch("uas_subscription_orphan.xml");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !changes.empty(); }, 10s)) << sipp->Messages();
  watch->Stop();
  EXPECT_FALSE(watch->IsSubscribed());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 10s)) << sipp->Messages();
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
  timers.Advance(mdl::Subscription::kStopGuardMs);
  timers.Advance(0);
  EXPECT_EQ(timers.Pending(), 0u);
  watch->Stop();
  EXPECT_EQ(timers.Pending(), 0u);
}

// A storm of NOTIFYs: each is taken, but the lines written for each one
// keep only their first twenty within the 10 s; the rest are counted.
TEST_F(AppConfigDataWatchTest, ANotifyStormIsTakenWholeAndLoggedInPart) {
  testsupport::LogCapture capture;
  Watch("uas_notify_storm.xml");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes.size() >= 199; }, 30s)) << sipp->Messages();
  const std::vector<std::string> lines = capture.Lines();
  struct Row {
    const char* line;
  };
  for (const Row& row : {Row{"Subscription::onUpdateActive"}, Row{"SubscriptionUac::onUpdateActive"},
                         Row{"AppConfigDataSubscription::OnUpdated"}}) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(row.line) != std::string::npos; }),
              20);
  }
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 10s));
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
}

class AppConfigDataRefusalTest : public AppConfigDataWatchTest, public testing::WithParamInterface<const char*> {};

// A server that does not allow the subscription is not asked again at each
// registration refresh (each one calls Start): only once the hold-off has
// passed.
TEST_P(AppConfigDataRefusalTest, ARefusalHoldsTheNextSubscriptionOffForAnHour) {
  Watch(std::string("uas_subscribe_") + GetParam() + ".xml", {"-m", "1"});
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !watch->IsSubscribed(); }, 10s)) << sipp->Messages();
  timers.Advance(0);
  EXPECT_EQ(timers.NextDueIn(), mdl::AppConfigDataWatch::kRefusedHoldOffMs) << "no retry before it";
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp->Running(); }, 5s));
  EXPECT_TRUE(sipp->Passed()) << sipp->Messages() << sipp->Errors();
  // Registration refreshes, every few minutes of the hour.
  for (int refresh = 0; refresh < 12; ++refresh) {
    timers.Advance(mdl::AppConfigDataWatch::kRefusedHoldOffMs / 12 - 1);
    watch->Start();
    EXPECT_FALSE(watch->IsSubscribed()) << refresh;
  }
  timers.Advance(12);
  watch->Start();
  EXPECT_TRUE(watch->IsSubscribed());
}

INSTANTIATE_TEST_SUITE_P(Codes, AppConfigDataRefusalTest, testing::Values("403", "405", "489", "501", "603"));

}  // namespace
