#include "engine/mwi/mwi_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "support/doubles/user_agent_double.h"
#include "engine/subscription/mwi_uac.h"
#include "kamailio_peer.h"
#include "resip/dum/test/dum_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace mwi_manager_test {

using namespace std::chrono_literals;

// The counts an owner reads, as "voice fax missed recording", each new/old.
std::string Read(const mdl::IMwiManager& manager) {
  std::string text;
  using Getter = void (mdl::IMwiManager::*)(std::int32_t&, std::int32_t&) const;
  for (Getter get : {&mdl::IMwiManager::GetVoiceMessages, &mdl::IMwiManager::GetFaxMessages,
                     &mdl::IMwiManager::GetMissedCallsMessages, &mdl::IMwiManager::GetCallRecordingMessages}) {
    std::int32_t fresh = -1, old = -1;
    (manager.*get)(fresh, old);
    text += (text.empty() ? "" : " ") + std::to_string(fresh) + "/" + std::to_string(old);
  }
  return text;
}

struct Rig {
  // The notifier takes two subscriptions one after the other.
  Rig() : notifier("uas_message_summary.xml", {"-m", "2"}), subscriber(rig.dum) {
    rig.master->addSupportedMethod(resip::NOTIFY);
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "simple-message-summary"));
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "pidf+xml"));
    rig.dum.addClientSubscriptionHandler("message-summary", &uac);
    rig.dum.process();
    subscriber.ua.mwi = &uac;
    subscriber.account.profile = rig.profile;
    subscriber.account.addressOfRecord =
        resip::NameAddr(resip::Uri(resip::Data("sip:alice@" + notifier.Address() + ";transport=tcp")));
    changed = manager.ConnectOnMessagesChanged([this] { seen.push_back("changed " + Read(manager)); });
    ended = manager.ConnectOnMessagesTerminated([this] { seen.push_back("terminated " + Read(manager)); });
  }

  dumtest::DumRig rig;
  testsupport::ManualTimerSource timers;
  mdl::MwiUac uac{rig.dum, timers, mdl::NotificationCentre::Instance()};
  sipfixture::SippPeer notifier;
  doubles::SubscribingAccount subscriber;
  mdl::MwiManager manager{subscriber.account, timers};
  std::vector<std::string> seen;
  mdl::IMwiManager::MessagesSignal::Connection changed, ended;
};

// The notifier's summaries in turn: a voice line alone (its urgent counts
// stay inside), a foreign body and an unreadable count (neither reaches the
// manager), a summary without the voice line (the voice counts stay), and
// the end (all zero). The server lost the dialog, so the manager subscribes
// again after its wait, and the counts come back from the next summary.
TEST(MwiManagerTest, CountsFollowTheSummariesAndComeBackAfterALostDialog) {
  Rig r;
  EXPECT_EQ(Read(r.manager), "-1/-1 -1/-1 -1/-1 -1/-1");
  r.manager.Start();
  EXPECT_EQ(Read(r.manager), "0/0 0/0 0/0 0/0");
  EXPECT_TRUE(r.seen.empty());

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.seen.size() == 3; }, 15s)) << r.notifier.Messages();
  EXPECT_EQ(r.seen, (std::vector<std::string>{"changed 2/8 0/0 0/0 0/0", "changed 2/8 1/0 3/1 0/4",
                                              "terminated 0/0 0/0 0/0 0/0"}));

  r.seen.clear();
  r.timers.Advance(mdl::MwiManager::kFirstRetryMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !r.seen.empty(); }, 15s)) << r.notifier.Messages();
  EXPECT_EQ(r.seen.front(), "changed 2/8 0/0 0/0 0/0");

  r.seen.clear();
  r.manager.Stop();
  EXPECT_EQ(r.seen, (std::vector<std::string>{"terminated 0/0 0/0 0/0 0/0"}));
  r.manager.FireMessagesChanged();
  EXPECT_EQ(r.seen.back(), "changed 0/0 0/0 0/0 0/0");
}

// The counts kept by kamailio's presence server, which a voicemail system
// (sipp) publishes to: alice subscribes through kamailio with her
// credentials, the published summary and its change reach her manager, and
// a watcher that comes later gets the summary the server keeps.
TEST(MwiManagerTest, CountsComeFromThePresenceServersPublishedSummary) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "simple-message-summary"));
  testsupport::ManualTimerSource timers;
  mdl::MwiUac uac{rig.dum, timers, mdl::NotificationCentre::Instance()};
  rig.dum.addClientSubscriptionHandler("message-summary", &uac);
  rig.dum.process();
  doubles::SubscribingAccount alice(rig.dum);
  alice.ua.mwi = &uac;
  const resip::NameAddr aor(resip::Uri(resip::Data("sip:alice@127.0.0.1")));
  alice.account.profile = std::make_shared<resip::UserProfile>(rig.master);
  alice.account.profile->setDigestCredential("", "alice", resip::Data(sipfixture::KamailioPeer::Password()));
  alice.account.profile->setDefaultFrom(aor);
  alice.account.profile->setOutboundProxy(
      resip::Uri(resip::Data("sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp")));
  alice.account.addressOfRecord = aor;

  mdl::MwiManager manager{alice.account, timers};
  std::vector<std::string> seen;
  auto changed = manager.ConnectOnMessagesChanged([&] { seen.push_back(Read(manager)); });
  manager.Start();
  sipfixture::SippPeer voicemail("uac_publish_message_summary.xml",
                                 {"127.0.0.1:" + std::to_string(kamailio.InternalPort())});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !voicemail.Running(); }, 15s)) << voicemail.Messages();
  EXPECT_TRUE(voicemail.Passed()) << voicemail.Messages() << kamailio.Log();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !seen.empty() && seen.back() == "3/8 1/0 1/4 0/0"; }, 15s))
      << kamailio.Log();

  mdl::MwiManager later{alice.account, timers};
  std::vector<std::string> laterSeen;
  auto laterChanged = later.ConnectOnMessagesChanged([&] { laterSeen.push_back(Read(later)); });
  later.Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !laterSeen.empty(); }, 15s)) << kamailio.Log();
  EXPECT_EQ(laterSeen, std::vector<std::string>{"3/8 1/0 1/4 0/0"});
}

}  // namespace mwi_manager_test
