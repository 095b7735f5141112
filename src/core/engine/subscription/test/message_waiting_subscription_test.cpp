#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/subscription/mwi_subscription.h"
#include "engine/subscription/mwi_uac.h"
#include "engine/subscription/queue_subscription.h"
#include "engine/subscription/queue_uac.h"
#include "resip/dum/test/dum_rig.h"
#include "sip_manager/bodies/mwi_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace message_waiting_subscription_test {

using namespace std::chrono_literals;

// What an owner reads of one message summary while its NOTIFY is handled;
// "-" for a class the summary has no line for.
struct Summary {
  bool waiting;
  std::string voice, fax, missed, recording;
  bool operator==(const Summary&) const = default;
};

std::string Counts(bool present, const mdl::MessageSummary& s) {
  if (!present) return "-";
  return std::to_string(s.newMessages) + "/" + std::to_string(s.oldMessages) + " (" + std::to_string(s.newUrgent) +
         "/" + std::to_string(s.oldUrgent) + ")";
}

void PrintTo(const Summary& s, std::ostream* out) {
  *out << (s.waiting ? "waiting" : "not waiting") << " voice " << s.voice << " fax " << s.fax << " missed "
       << s.missed << " recording " << s.recording;
}

// A notifier peer and a dialog usage manager that takes its bodies.
struct Rig {
  explicit Rig(const std::string& scenario) : notifier(scenario) {
    rig.master->addSupportedMethod(resip::NOTIFY);
    for (const char* type : {"simple-message-summary", "brisol-queue-statistics+xml", "pidf+xml"}) {
      rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", type));
    }
    rig.dum.process();
  }
  resip::Uri Resource() const { return resip::Uri(resip::Data("sip:alice@" + notifier.Address() + ";transport=tcp")); }

  dumtest::DumRig rig;
  sipfixture::SippPeer notifier;
};

// A notifier that sends two summaries, a presence document, a summary it
// cannot count and the end: the owner hears of the two summaries only,
// reads each whole (nothing of the first is left in the second), and the
// last good one stays readable after the refused bodies and the end.
TEST(MwiSubscriptionTest, KeepsTheLastReadableSummaryAndRefusesTheRest) {
  Rig r("uas_message_summary.xml");
  mdl::MwiUac uac(r.rig.dum);
  r.rig.dum.addClientSubscriptionHandler("message-summary", &uac);
  std::unique_ptr<mdl::MwiSubscription> usage = uac.CreateMwiSubscription(r.Resource(), r.rig.profile);
  const auto read = [&] {
    mdl::MessageSummary voice, fax, missed, recording;
    return Summary{usage->HasMessagesWaiting(), Counts(usage->GetVoiceMessages(voice), voice),
                   Counts(usage->GetFaxMessages(fax), fax), Counts(usage->GetMissedCallsMessages(missed), missed),
                   Counts(usage->GetCallRecordingMessages(recording), recording)};
  };
  EXPECT_EQ(read(), (Summary{false, "-", "-", "-", "-"}));
  std::vector<Summary> seen;
  std::optional<std::wstring> ended;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { seen.push_back(read()); });
  auto terminated = usage->ConnectOnTerminated([&](long, const std::wstring& reason) { ended = reason; });

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended.has_value(); }, 15s)) << r.notifier.Messages();
  EXPECT_EQ(*ended, L"noresource");
  EXPECT_EQ(seen, (std::vector<Summary>{{true, "2/8 (1/0)", "-", "-", "-"},
                                        {false, "-", "1/0 (0/0)", "3/1 (0/0)", "0/4 (0/0)"}}))
      << r.notifier.Messages();
  EXPECT_EQ(read(), seen.back());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !r.notifier.Running(); }, 5s));
  EXPECT_TRUE(r.notifier.Passed()) << r.notifier.Messages() << r.notifier.Errors();
}

std::vector<std::wstring> Ids(const std::vector<mdl::QueueInfo>& queues) {
  std::vector<std::wstring> ids;
  for (const auto& queue : queues) ids.push_back(queue.id);
  return ids;
}

// Three queues, a summary (not queue statistics), two queues, none: each
// document replaces the one before whole, in document order, and the
// foreign body reaches nobody.
TEST(QueueSubscriptionTest, EachDocumentReplacesTheQueuesAndOtherBodiesAreRefused) {
  Rig r("uas_queue_statistics.xml");
  mdl::QueueUac uac(r.rig.dum);
  r.rig.dum.addClientSubscriptionHandler("brisol-queue-statistics", &uac);
  std::unique_ptr<mdl::QueueSubscription> usage = uac.CreateQueueSubscription(r.Resource(), r.rig.profile);
  EXPECT_TRUE(usage->GetQueues().empty());
  EXPECT_EQ(usage->GetTimestamp(), L"");
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> seen;
  std::optional<mdl::QueueInfo> support;
  std::optional<std::wstring> ended;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) {
    const auto queues = usage->GetQueues();
    seen.emplace_back(usage->GetTimestamp(), Ids(queues));
    if (seen.size() == 1) support = queues.at(1);
  });
  auto terminated = usage->ConnectOnTerminated([&](long, const std::wstring& reason) { ended = reason; });

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended.has_value(); }, 15s)) << r.notifier.Messages();
  using Seen = std::pair<std::wstring, std::vector<std::wstring>>;
  EXPECT_EQ(seen, (std::vector<Seen>{{L"2024-05-02T10:00:00Z", {L"sales", L"support", L"night"}},
                                     {L"2024-05-02T10:00:05Z", {L"support", L"billing"}},
                                     {L"2024-05-02T10:00:09Z", {}}}))
      << r.notifier.Messages();
  ASSERT_TRUE(support);
  EXPECT_FALSE(support->active);
  EXPECT_EQ(support->reason, L"inactive");
  EXPECT_EQ(support->description, L"Support");
  EXPECT_EQ(support->agents, 3);
  EXPECT_EQ(usage->GetTimestamp(), L"2024-05-02T10:00:09Z");
  EXPECT_TRUE(usage->GetQueues().empty());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !r.notifier.Running(); }, 5s));
  EXPECT_TRUE(r.notifier.Passed()) << r.notifier.Messages() << r.notifier.Errors();
}

}  // namespace message_waiting_subscription_test
