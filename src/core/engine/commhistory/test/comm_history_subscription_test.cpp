// The parties of history entries watched at kamailio's presence server:
// the listing comes from the fake server, the presence from what bob
// publishes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "brisolutils/text_conversions.h"
#include "engine/commhistory/comm_history_manager.h"
#include "engine/contact/individual_contact.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "engine/subscription/test/presence_rig.h"
#include "support/doubles/rest_account_double.h"
#include "support/doubles/user_agent_double.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace comm_history_subscription_test {

using namespace std::chrono_literals;
using mdl::commhist::HistoryItemPtr;
using mdl::commhist::HistoryItems;
using subscriptiontest::PresenceRig;

std::string Entry(int id, const std::string& type, const std::string& contactId) {
  return "{\"itemId\": " + std::to_string(id) + ", \"itemType\": \"" + type +
         "\", \"remoteParty\": {\"contactId\": \"" + contactId + "\", \"number\": \"0301234\"}}";
}

struct Rig {
  Rig() : presence(kamailio, timers), agent(presence.rig.dum) {
    agent.presence = &presence.presence;
    agent.dialogs = &presence.dialog;
    rest.engine.userAgent = &agent;
    rest.account.profile = presence.Profile("alice");
    rest.Configure("<comm-log-url>" + server.Url("/api/commlog") + "</comm-log-url>");
    updated = manager.ConnectOnHistoryItemsUpdated(
        [this](const HistoryItems& added, const HistoryItems&, const HistoryItems&) { listed += added.size(); });
  }
  void Serve(const std::string& items) {
    server.SetState(R"({"commLog": {"tickets": ["TICKET2"], "users": {"example.org/alice": [)" + items + "]}}}");
  }

  sipfixture::KamailioPeer kamailio;
  testsupport::ManualTimerSource timers;
  PresenceRig presence;
  doubles::UserAgentDouble agent;
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  mdl::CommHistoryManager manager{rest.account, timers};
  std::size_t listed = 0;
  mdl::ICommHistoryManager::ItemsUpdatedSignal::Connection updated;
};

// Entries of a party with an address watch that party, all of them through
// one contact, whose presence is what bob published; an entry of a number
// or of nobody watches nothing. Another party in a later listing is not
// the one watched before, and a stop ends the watching.
TEST(CommHistorySubscriptionTest, EntriesOfAnAddressWatchItsPresence) {
  Rig r;
  const auto document = PresenceRig::Document("bob", L"away", L"back at 3");
  const auto publication = r.presence.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), r.presence.Profile("bob"), *document, L"presence", 600, std::nullopt);
  r.Serve(Entry(1, "INCOMING_CALL", "bob@127.0.0.1") + "," + Entry(2, "MISSED_CALL", "bob@127.0.0.1") + "," +
          Entry(3, "OUTGOING_CALL", "0301234") + "," + Entry(4, "OUTGOING_CALL", ""));

  // Not running: nobody is watched.
  const auto early = boost::make_shared<mdl::commhist::HistoryItem>();
  early->contactId = L"bob@127.0.0.1";
  EXPECT_FALSE(r.manager.CreateSubscription(early));

  r.manager.Start();
  ASSERT_TRUE(r.manager.Refresh(0));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.listed == 4; }, 10s));

  const auto first = r.manager.CreateSubscription(r.manager.GetHistoryItem(1));
  ASSERT_TRUE(first);
  EXPECT_EQ(r.manager.GetHistoryItem(1)->subscribingContact, first);
  EXPECT_EQ(r.manager.CreateSubscription(r.manager.GetHistoryItem(2)), first) << "one contact per party";
  EXPECT_FALSE(r.manager.CreateSubscription(r.manager.GetHistoryItem(3)));
  EXPECT_FALSE(r.manager.CreateSubscription(r.manager.GetHistoryItem(4)));
  EXPECT_EQ(first->GetNameAddr().uri().getAor(), resip::Data("bob@127.0.0.1"));

  const boost::shared_ptr<mdl::Presentity> bob = first->GetPresentity();
  ASSERT_TRUE(bob);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bob->GetActivity() == L"away"; }, 10s)) << r.kamailio.Log();
  EXPECT_EQ(brisol::WideToUtf8(bob->GetNote()), "back at 3");

  // The same entry, now of carol: the contact of bob leaves it.
  r.Serve(Entry(1, "INCOMING_CALL", "carol@127.0.0.1"));
  r.listed = 0;
  ASSERT_TRUE(r.manager.Refresh(0));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.manager.GetTotalCount() == 1; }, 10s));
  EXPECT_FALSE(r.manager.GetHistoryItem(1)->subscribingContact);
  const auto carol = r.manager.CreateSubscription(r.manager.GetHistoryItem(1));
  ASSERT_TRUE(carol);
  EXPECT_EQ(carol->GetNameAddr().uri().getAor(), resip::Data("carol@127.0.0.1"));

  // Stopping ends the watching, also of an entry a view still holds.
  const HistoryItemPtr shown = r.manager.GetHistoryItem(1);
  r.manager.Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !r.manager.IsRunning(); }, 10s));
  EXPECT_FALSE(shown->subscribingContact);
}

}  // namespace comm_history_subscription_test
