// Presence, dialog state and their lists against kamailio's presence server:
// what one user publishes reaches another one's presentity, a real call's
// dialog states reach its watchers, and a list survives a restart of the
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "baresip_peer.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/publication/publication_usage_base.h"
#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/dialog_subscription.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presence_list_subscription.h"
#include "engine/subscription/presentity_subscription.h"
#include "engine/subscription/subscription_keeper.h"
#include "inert_invite_handler.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/invite_session.h"
#include "resip/stack/inbound_connections.h"
#include "kamailio_peer.h"
#include "presence_rig.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using subscriptiontest::PresenceRig;

std::string Text(const std::wstring& text) { return brisol::WideToUtf8(text); }

struct Change {
  std::wstring activity;
  std::wstring note;
};

// Each change bob publishes reaches alice's presentity of him in the next
// NOTIFY: one changed signal per change, each with the new state.
TEST(PresenceAtKamailio, EachChangeBobPublishesReachesAliceInOneNotify) {
  sipfixture::KamailioPeer kamailio;
  PresenceRig r(kamailio);
  const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
  int notifies = 0;
  std::vector<std::pair<std::wstring, std::wstring>> seen;
  auto updated = watch->ConnectOnUpdated([&](const resip::Contents*) { ++notifies; });
  auto changed = watch->ConnectOnChanged([&] { seen.emplace_back(watch->GetActivity(), watch->GetNote()); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notifies > 0; }, 10s)) << kamailio.Log();
  EXPECT_TRUE(seen.empty()) << "bob has published nothing yet";

  const std::vector<Change> changes = {{L"available", L""}, {L"busy", L"in a call"}, {L"away", L"back at 3"}};
  std::unique_ptr<mdl::IPublicationUsage> publication;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto document = PresenceRig::Document("bob", changes[i].activity, changes[i].note);
    if (!publication) {
      publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"), *document,
                                                L"presence", 600, std::nullopt);
    } else {
      publication->Update(*document);
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return seen.size() > i; }, 10s)) << i << kamailio.Log();
    EXPECT_EQ(Text(seen[i].first), Text(changes[i].activity));
    EXPECT_EQ(Text(seen[i].second), Text(changes[i].note));
  }
  EXPECT_TRUE(publication->GetEntityTag().has_value());
  EXPECT_EQ(seen.size(), changes.size());
}

// Whether a peer still holds open a connection to `port` that this end has
// shut (CLOSE_WAIT): it has not read the close yet, and what it sends on it
// now is lost.
bool AConnectionToAwaitsItsClose(int port) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const auto colon = remote.rfind(':');
      if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port && state == "08") {
        return true;
      }
    }
  }
  return false;
}

// kamailio sends its NOTIFYs over a connection it opens to the watcher.
// However long it then has nothing to tell, the watcher's subscription
// stays up: the connection is kept for it, and once the stack has closed
// it after all, kamailio opens another one for the next NOTIFY. Only the
// subscription's own end (its expiry, a NOTIFY that ends it, a refresh that
// fails) ends it, and an end here would make the account set up every
// service again.
TEST(PresenceAtKamailio, AWatcherThatHearsNothingForLongKeepsItsSubscription) {
  struct Row {
    const char* what;
    unsigned quietMs;
  };
  const unsigned heldMs = resip::sofia::InboundConnections::kDefaults.heldSilenceMs;
  const std::vector<Row> rows = {
      {"ten quiet minutes", 10 * 60 * 1000},
      {"longer than a connection is kept for a subscription", heldMs + 60 * 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sipfixture::KamailioPeer kamailio;
    testsupport::ManualTimerSource timers;
    PresenceRig r(kamailio, timers, PresenceRig::OnTimers);
    const auto publication =
        r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                    *PresenceRig::Document("bob", L"available", L"first"), L"presence", 3600, std::nullopt);
    const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
    std::vector<long> ends;
    auto ended = watch->ConnectOnTerminated([&](long code, const std::wstring&) { ends.push_back(code); });
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->GetNote() == L"first"; }, 10s)) << kamailio.Log();

    timers.Advance(row.quietMs);
    // The layer's look at the connections, at once.
    r.rig.dum.manager().checkFlows();
    EXPECT_TRUE(ends.empty()) << ends.front();
    // Past the bound the stack has shut kamailio's connection; kamailio
    // opens another for its next NOTIFY once it has read the close.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !AConnectionToAwaitsItsClose(r.rig.port); }, 10s));

    publication->Update(*PresenceRig::Document("bob", L"busy", L"second"));
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return watch->GetNote() == L"second"; }, 10s)) << kamailio.Log();
    r.rig.dum.manager().checkFlows();
    EXPECT_TRUE(ends.empty());
  }
}

// A stop removes the publication at the server (Expires 0) and reports
// once that is answered; the watchers' presentity tells bob's is gone.
TEST(PresenceAtKamailio, AStoppedPublicationIsRemovedAndItsWatchersSeeBobGo) {
  sipfixture::KamailioPeer kamailio;
  PresenceRig r(kamailio);
  const auto document = PresenceRig::Document("bob", L"available", L"");
  const auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                                       *document, L"presence", 600, std::nullopt);
  const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->GetActivity() == L"available"; }, 10s)) << kamailio.Log();
  int stopped = 0;
  int terminated = 0;
  auto stops = publication->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  auto ends = publication->ConnectOnTerminated([&](long) { ++terminated; });
  publication->Stop();
  EXPECT_EQ(stopped, 0);
  // kamailio then tells a closed document of bob, without his activity.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return stopped > 0 && watch->GetActivity().empty() && !watch->IsOpen(); }, 10s))
      << kamailio.Log();
  EXPECT_NE(kamailio.Log().find("exp=0"), std::string::npos);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(terminated, 0);
  EXPECT_FALSE(publication->GetEntityTag().has_value());
}

// A publication given up before the server's first answer: whatever the
// server took is removed all the same, and a stop is told once.
struct EarlyEnd {
  const char* name;
  bool drop;  // dropped without a stop, rather than stopped
};

TEST(PresenceAtKamailio, APublicationEndedBeforeItsFirstAnswerLeavesNothingAtTheServer) {
  const EarlyEnd cases[] = {{"stopped", false}, {"dropped", true}};
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.name);
    sipfixture::KamailioPeer kamailio;
    PresenceRig r(kamailio);
    const auto document = PresenceRig::Document("bob", L"available", L"");
    auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                                   *document, L"presence", 600, std::nullopt);
    int stopped = 0;
    auto stops = publication->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
    if (c.drop) {
      stops.reset();
      publication.reset();
    } else {
      publication->Stop();
      ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped > 0; }, 10s)) << kamailio.Log();
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return kamailio.Log().find("exp=0") != std::string::npos; }, 10s))
        << kamailio.Log();
    const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
    int heard = 0;
    auto updated = watch->ConnectOnUpdated([&](const resip::Contents*) { ++heard; });
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard > 0; }, 10s)) << kamailio.Log();
    EXPECT_FALSE(watch->IsOpen()) << kamailio.Log();
    EXPECT_EQ(stopped, c.drop ? 0 : 1);
  }
}

// A server that refuses the publication: its owner hears the code, and it
// is published again, with the latest state, 10 s later and then at longer
// and longer waits until the server takes it.
TEST(PresenceAtKamailio, ARefusedPublicationIsPublishedAgainLessAndLessOftenWithItsLatestState) {
  sipfixture::KamailioPeer kamailio;
  testsupport::ManualTimerSource timers;
  PresenceRig r(kamailio, timers);
  const auto bob = r.Profile("bob");
  bob->setDigestCredential("", "bob", "not bob's");
  std::vector<long> ends;
  const auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), bob,
                                                       *PresenceRig::Document("bob", L"available", L"first"),
                                                       L"presence", 600, std::nullopt);
  auto ended = publication->ConnectOnTerminated([&](long code) { ends.push_back(code); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends.size() == 1; }, 10s)) << kamailio.Log();
  EXPECT_EQ(ends.front(), 407);
  publication->Update(*PresenceRig::Document("bob", L"busy", L"second"));
  EXPECT_EQ(timers.NextDueIn(), std::optional<std::uint64_t>(mdl::PublicationUsageBase::kFirstRestartMs));
  timers.Advance(mdl::PublicationUsageBase::kFirstRestartMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends.size() == 2; }, 10s)) << kamailio.Log();
  EXPECT_EQ(timers.NextDueIn(), std::optional<std::uint64_t>(2 * mdl::PublicationUsageBase::kFirstRestartMs));

  bob->setDigestCredential("", "bob", "secret");
  const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
  timers.Advance(2 * mdl::PublicationUsageBase::kFirstRestartMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->GetNote() == L"second"; }, 10s)) << kamailio.Log();
  EXPECT_EQ(watch->GetActivity(), L"busy");
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_TRUE(publication->GetEntityTag().has_value());
}

// A publication whose removal failed (the server was away) is taken over
// by the next one, which names its entity: the server still has it, and
// the watchers see the new state.
TEST(PresenceAtKamailio, APublicationWithAnEarlierOnesEntityTagTakesItsPlace) {
  sipfixture::KamailioPeer kamailio;
  PresenceRig r(kamailio);
  const auto first = PresenceRig::Document("bob", L"available", L"first");
  auto old = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"), *first,
                                         L"presence", 600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return old->GetEntityTag().has_value(); }, 10s)) << kamailio.Log();
  kamailio.Stop();
  int stopped = 0;
  auto stops = old->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  old->Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped > 0; }, 10s));
  const std::optional<resip::Token> tag = old->GetEntityTag();
  ASSERT_TRUE(tag.has_value()) << "the removal did not reach the server";
  old.reset();

  kamailio.Start();
  int terminated = 0;
  const auto second = PresenceRig::Document("bob", L"busy", L"second", L"2");
  const auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                                       *second, L"presence", 600, tag);
  auto ends = publication->ConnectOnTerminated([&](long) { ++terminated; });
  const auto watch = r.presence.CreatePresentitySubscription(PresenceRig::Aor("bob"), r.Profile("alice"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->GetNote() == L"second"; }, 10s)) << kamailio.Log();
  EXPECT_EQ(watch->GetActivity(), L"busy");
  EXPECT_EQ(terminated, 0) << "the server did not take the entity tag";
  EXPECT_NE(kamailio.Log().find("im=" + tag->value().str()), std::string::npos) << kamailio.Log();
}

// Alice calls carol through kamailio; a watcher of carol's dialogs sees the
// call come, be answered and go.
class Caller : public sipfixture::InertInviteHandler {
 public:
  // Places the rig's calls.
  explicit Caller(PresenceRig& r) {
    r.rig.master->addSupportedMethod(resip::INVITE);
    r.rig.master->addSupportedMethod(resip::BYE);
    r.rig.dum.setInviteSessionHandler(this);
  }
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override { call = h; }
  void onTerminated(resip::InviteSessionHandle, TerminatedReason, const resip::SipMessage*) override { ended = true; }
  resip::ClientInviteSessionHandle call;
  bool ended = false;
};

TEST(PresenceAtKamailio, ACallsDialogStatesReachTheWatchersOfItsCallee) {
  sipfixture::KamailioPeer kamailio;
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  PresenceRig r(kamailio);
  Caller caller(r);
  const auto watch = r.dialog.CreateDialogSubscription(PresenceRig::Aor("carol"), r.Profile("watcher"));
  int notifies = 0;
  std::vector<std::string> notes;
  bool confirmed = false;
  auto updated = watch->ConnectOnUpdated([&](const resip::Contents*) { ++notifies; });
  const auto note = [&](const char* what) {
    return [&, what](const mdl::DialogInfo& dialog) {
      notes.push_back(what);
      if (dialog.state == mdl::DialogInfo::confirmed) confirmed = true;
    };
  };
  auto added = watch->ConnectOnDialogAdded(note("added"));
  auto changed = watch->ConnectOnDialogUpdated(note("updated"));
  auto removed = watch->ConnectOnDialogRemoved(note("removed"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notifies > 0; }, 10s)) << kamailio.Log();

  const auto offer = dumtest::AudioSdp("sendrecv");
  r.rig.dum.send(r.rig.dum.makeInviteSession(resip::NameAddr(PresenceRig::Aor("carol")), r.Profile("alice"),
                                             offer.get()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return confirmed && caller.call.isValid(); }, 15s))
      << kamailio.Log() << carol.Log();
  EXPECT_EQ(notes.front(), "added");
  EXPECT_EQ(watch->GetDialogs().size(), 1u);

  caller.call->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !notes.empty() && notes.back() == "removed"; }, 15s))
      << kamailio.Log();
  EXPECT_TRUE(watch->GetDialogs().empty());
}

// Alice's list of colleagues, served by kamailio's list service: who has
// published is in it with that state, and a change comes as the list's next
// notification.
TEST(PresenceAtKamailio, AListShowsItsMembersPresenceAndFollowsItsChanges) {
  sipfixture::KamailioPeer::Options options;
  options.resourceLists = {
      {"alice@127.0.0.1", "sip:alice-list@127.0.0.1", {{"sip:bob@127.0.0.1", "Bob"}, {"sip:carol@127.0.0.1", ""}}}};
  sipfixture::KamailioPeer kamailio(options);
  PresenceRig r(kamailio);
  const auto available = PresenceRig::Document("bob", L"available", L"");
  const auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                                       *available, L"presence", 600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return publication->GetEntityTag().has_value(); }, 10s));

  const auto list = r.presenceList.CreatePresenceListSubscription(
      resip::Uri(resip::Data("sip:alice-list@127.0.0.1")), r.Profile("alice"));
  const auto bob = [&]() -> boost::shared_ptr<mdl::Presentity> {
    const auto all = list->GetPresentities();
    const auto found = all.find(PresenceRig::Aor("bob"));
    return found == all.end() ? nullptr : found->second;
  };
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bob() && bob()->GetActivity() == L"available"; }, 15s))
      << kamailio.Log();
  EXPECT_EQ(list->GetPresentities().size(), 1u) << "carol has published nothing";

  int changes = 0;
  auto changed = bob()->ConnectOnChanged([&] { ++changes; });
  publication->Update(*PresenceRig::Document("bob", L"busy", L"in a call"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes > 0; }, 15s)) << kamailio.Log();
  EXPECT_EQ(bob()->GetActivity(), L"busy");
  EXPECT_EQ(bob()->GetNote(), L"in a call");
}

TEST(PresenceAtKamailio, ADialogListTellsTheStateOfAMembersCall) {
  sipfixture::KamailioPeer::Options options;
  options.resourceLists = {{"alice@127.0.0.1", "sip:alice-list@127.0.0.1", {{"sip:carol@127.0.0.1", "Carol"}}}};
  sipfixture::KamailioPeer kamailio(options);
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  PresenceRig r(kamailio);
  Caller caller(r);
  const auto list = r.dialogList.CreateDialogListSubscription(resip::Uri(resip::Data("sip:alice-list@127.0.0.1")),
                                                              r.Profile("alice"));
  boost::shared_ptr<mdl::Dialogs> carolsDialogs;
  auto added = list->ConnectOnDialogsAdded([&](const mdl::DialogsMap& map) {
    const auto found = map.find(PresenceRig::Aor("carol"));
    if (found != map.end()) carolsDialogs = found->second.lock();
  });
  int notifies = 0;
  auto updated = list->ConnectOnUpdated([&](const resip::Contents*) { ++notifies; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notifies > 0; }, 10s)) << kamailio.Log();

  const auto offer = dumtest::AudioSdp("sendrecv");
  r.rig.dum.send(r.rig.dum.makeInviteSession(resip::NameAddr(PresenceRig::Aor("carol")), r.Profile("alice"),
                                             offer.get()));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        if (!carolsDialogs || !caller.call.isValid()) return false;
        const auto dialogs = carolsDialogs->GetDialogs();
        return !dialogs.empty() && dialogs.begin()->second.state == mdl::DialogInfo::confirmed;
      },
      15s))
      << kamailio.Log();
  caller.call->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return carolsDialogs->GetDialogs().empty(); }, 15s)) << kamailio.Log();
}

// The dialogs kamailio's log shows requests of: their Call-IDs.
std::set<std::string> CallIds(const std::string& log, const std::string& request) {
  std::set<std::string> ids;
  for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
    const std::size_t id = log.find(" ci=", at);
    if (id == std::string::npos) break;
    ids.insert(log.substr(id + 4, log.find(' ', id + 4) - id - 4));
  }
  return ids;
}

// kamailio starts again and has forgotten every subscription: the list's
// keeper subscribes again once, after its wait, in a new dialog, and the
// states kamailio kept are there again.
TEST(PresenceAtKamailio, AKeptListIsSubscribedAgainOnceAfterTheServerStartsAgain) {
  sipfixture::KamailioPeer::Options options;
  options.resourceLists = {{"alice@127.0.0.1", "sip:alice-list@127.0.0.1", {{"sip:bob@127.0.0.1", "Bob"}}}};
  sipfixture::KamailioPeer kamailio(options);
  testsupport::ManualTimerSource timers;
  PresenceRig r(kamailio, timers);
  const auto available = PresenceRig::Document("bob", L"available", L"");
  const auto publication = r.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), r.Profile("bob"),
                                                       *available, L"presence", 600, std::nullopt);
  mdl::SubscriptionKeeper<mdl::PresenceListSubscription> keeper(
      [&] {
        return r.presenceList.CreatePresenceListSubscription(resip::Uri(resip::Data("sip:alice-list@127.0.0.1")),
                                                             r.Profile("alice"));
      },
      timers);
  std::vector<std::pair<long, bool>> ends;
  auto ended = keeper.ConnectOnEnded([&](long code, const std::wstring&, bool again) { ends.emplace_back(code, again); });
  const auto bobIs = [&](const wchar_t* activity) {
    const mdl::PresenceListSubscription* list = keeper.Get();
    if (!list) return false;
    const auto all = list->GetPresentities();
    const auto found = all.find(PresenceRig::Aor("bob"));
    return found != all.end() && found->second->GetActivity() == activity;
  };
  keeper.Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bobIs(L"available"); }, 15s)) << kamailio.Log();

  kamailio.Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !ends.empty(); }, 10s));
  EXPECT_EQ(ends, (std::vector<std::pair<long, bool>>{{0, true}}));
  EXPECT_EQ(keeper.Get(), nullptr);
  kamailio.Start();
  timers.Advance(mdl::SubscriptionKeeper<mdl::PresenceListSubscription>::kFirstRetryMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bobIs(L"available"); }, 15s)) << kamailio.Log();
  const std::string log = kamailio.Log();
  const std::string again = log.substr(log.find("---- kamailio started again ----"));
  EXPECT_EQ(CallIds(again, "REQ SUBSCRIBE sip:alice-list@127.0.0.1").size(), 1u) << again;
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
