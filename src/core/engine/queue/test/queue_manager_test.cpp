#include "engine/queue/queue_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "support/doubles/user_agent_double.h"
#include "engine/subscription/queue_uac.h"
#include "resip/dum/test/dum_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace queue_manager_test {

using namespace std::chrono_literals;

std::string Read(const mdl::IQueueManager& manager) {
  std::string text = brisol::WideToUtf8(manager.GetTimestamp());
  for (const auto& queue : manager.GetQueues()) text += " " + brisol::WideToUtf8(queue.id);
  return text;
}

// A queue-statistics notifier's documents in turn: three queues, a foreign
// body, two queues, none, and the end. Each document replaces the list
// whole; the end leaves the last one; the stop empties the list and keeps
// the time stamp.
TEST(QueueManagerTest, EachDocumentReplacesTheListAndTheStopEmptiesIt) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "brisol-queue-statistics+xml"));
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "simple-message-summary"));
  testsupport::ManualTimerSource timers;
  mdl::QueueUac uac(rig.dum, timers, mdl::NotificationCentre::Instance());
  rig.dum.addClientSubscriptionHandler("brisol-queue-statistics", &uac);
  rig.dum.process();
  sipfixture::SippPeer notifier("uas_queue_statistics.xml");
  doubles::SubscribingAccount subscriber(rig.dum);
  subscriber.ua.queues = &uac;
  subscriber.account.profile = rig.profile;
  subscriber.account.addressOfRecord =
      resip::NameAddr(resip::Uri(resip::Data("sip:alice@" + notifier.Address() + ";transport=tcp")));
  mdl::QueueManager manager(subscriber.account, timers);
  std::vector<std::string> seen;
  auto changed = manager.ConnectOnQueuesChanged([&] { seen.push_back("changed " + Read(manager)); });
  auto ended = manager.ConnectOnQueuesTerminated(
      [&](std::int32_t code) { seen.push_back("terminated " + std::to_string(code) + " " + Read(manager)); });

  manager.Start();
  EXPECT_TRUE(manager.GetQueues().empty());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return seen.size() == 4; }, 15s)) << notifier.Messages();
  EXPECT_EQ(seen, (std::vector<std::string>{"changed 2024-05-02T10:00:00Z sales support night",
                                            "changed 2024-05-02T10:00:05Z support billing",
                                            "changed 2024-05-02T10:00:09Z",
                                            "terminated 0 2024-05-02T10:00:09Z"}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !notifier.Running(); }, 5s));
  EXPECT_TRUE(notifier.Passed()) << notifier.Messages() << notifier.Errors();

  seen.clear();
  manager.Stop();
  EXPECT_EQ(seen, (std::vector<std::string>{"changed 2024-05-02T10:00:09Z"}));
  EXPECT_EQ(manager.GetTimestamp(), L"2024-05-02T10:00:09Z");
}

}  // namespace queue_manager_test
