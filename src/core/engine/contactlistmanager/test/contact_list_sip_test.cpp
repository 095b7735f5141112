// The contact list of a signed-in account against real peers: kamailio as
// registrar, proxy and presence server (its list service for a list of its
// own), the resource list server of the fixtures (the contact list with the
// related dialog list, its search, the entries' presence and call state
// from kamailio) and the fake server's vCards and pictures.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/contact_list_manager.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/sip/iua_services.h"
#include "engine/settings/settings_batch.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/test/presence_rig.h"
#include "engine/useraccount/test/account_rig.h"
#include "fixtures/fake_server/fake_server.h"
#include "dum_clock.h"
#include "kamailio_peer.h"
#include "list_server_peer.h"
#include "resip/contents.h"
#include "resip/dum/dialog_usage_manager.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using subscriptiontest::PresenceRig;
using testsupport::JsonString;

std::vector<std::string> Addresses(const mdl::RemoteListContacts& contacts) {
  std::vector<std::string> addresses;
  for (const auto& c : contacts) addresses.push_back(brisol::WideToUtf8(c->GetEntryAddress()));
  return addresses;
}

class ContactListSipTest : public ::testing::Test, public accounttest::AccountRig {
 protected:
  ContactListSipTest() {
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/server/device-activation-info",
                    mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
  }

  static sipfixture::KamailioPeer::Options KamailioOptions() {
    sipfixture::KamailioPeer::Options options;
    options.resourceLists = {{"alice@127.0.0.1", "sip:alice-list@127.0.0.1", {{"sip:bob@127.0.0.1", "Bob Sandbox"},
                                                                             {"sip:carol@127.0.0.1", "Carol"}}}};
    return options;
  }

  // alice's configuration names `listUri` as her contact list; the fake
  // server has the directory's vCards and pictures.
  void Serve(const std::string& listUri) {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><contact-list-uri>" + listUri + "</contact-list-uri><set-presence-url>" +
        server_.Url("/api/presence") + "</set-presence-url></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                     R"(}, "contacts": {"directory": {"size": 300, "domain": "127.0.0.1", "named": [["bob", "Bob Sandbox"],
                     ["carol", "Carol"]]}}})");
  }

  std::string ListServerConfiguration() const {
    return R"({"domain": "127.0.0.1", "lists": {"alice-contacts": {"owner": "alice", "entries": [["bob", "Bob Sandbox"],
        ["carol", "Carol"]]}}, "directory": {"size": 300, "named": [["bob", "Bob Sandbox"], ["carol", "Carol"]]},
        "vcardBase": ")" + server_.Url("") + R"(", "limit": 50})";
  }

  // Signed in, its contact list running and showing `entries`.
  boost::shared_ptr<mdl::UserAccount> SignIn(const std::vector<std::string>& entries) {
    auto account = MakeAccount(mdl::UserAccountParts(), nullptr, true);
    account->SignIn();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 20s)) << kamailio_.Log();
    mdl::IContactListManager* list = account->GetContactListManager();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Addresses(list->GetRemoteContacts()) == entries; }, 20s))
        << ::testing::PrintToString(Addresses(list->GetRemoteContacts())) << kamailio_.Log();
    return account;
  }
  static std::wstring Activity(const boost::shared_ptr<mdl::RemoteListContact>& contact) {
    return contact->GetPresentity() ? contact->GetPresentity()->GetActivity() : L"none";
  }
  bool SignOut(mdl::UserAccount& account) {
    bool out = false;
    const auto connection = account.ConnectOnEvent([&out](const mdl::UserAccountEventPtr& e) {
      if (e->kind == mdl::UserAccountEvent::SignedOut) out = true;
    });
    account.SignOut(mdl::SignOutUserLogout);
    return testsupport::RunLoopUntil([&out] { return out; }, 20s);
  }

  testsupport::FakeServer server_{dir_.Path()};
  sipfixture::KamailioPeer kamailio_{KamailioOptions()};
  PresenceRig colleagues_{kamailio_};
};

// kamailio's own list service: the entries that have presence, and their
// presence, without a dialog list (its lists name none as related, and
// their entries no names).
TEST_F(ContactListSipTest, KamailiosListGivesTheEntriesAndTheirPresence) {
  Serve("sip:alice-list@127.0.0.1");
  const auto bobsPresence = PresenceRig::Document("bob", L"busy", L"in a meeting");
  const auto publication = colleagues_.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")),
                                                                 colleagues_.Profile("bob"), *bobsPresence,
                                                                 L"presence", 600, std::nullopt);
  const auto account = SignIn({"bob@127.0.0.1"});
  mdl::IContactListManager* list = account->GetContactListManager();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Activity(list->GetRemoteContacts().at(0)) == L"busy"; }, 20s))
      << kamailio_.Log();
  EXPECT_FALSE(dynamic_cast<mdl::ContactListManager*>(list)->GetDialogListUri());

  publication->Update(*PresenceRig::Document("bob", L"away", L"back at 3"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Activity(list->GetRemoteContacts().at(0)) == L"away"; }, 20s));
  ASSERT_TRUE(SignOut(*account));
  EXPECT_TRUE(list->GetRemoteContacts().empty());
}

// The server's contact list: presence and busy lamps from kamailio through
// the list server, the list's search, and the entries' vCards.
TEST_F(ContactListSipTest, TheContactListShowsPresenceBusyLampsSearchesAndCards) {
  sipfixture::ListServerPeer lists(ListServerConfiguration(), kamailio_.InternalPort());
  Serve(lists.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *PresenceRig::Document("bob", L"available", L""), L"presence", 600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return lists.HasEvent("backend presence bob notify"); }, 20s))
      << lists.Events();
  const auto account = SignIn({"bob@127.0.0.1", "carol@127.0.0.1"});
  mdl::IContactListManager* list = account->GetContactListManager();
  auto bob = list->GetRemoteContacts().at(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Activity(bob) == L"available"; }, 20s)) << lists.Events();

  // Bob's call, as kamailio tells of it: his busy lamp.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return lists.HasEvent("subscribe dialog alice-contacts"); }, 20s))
      << lists.Events();
  const auto call = resip::Contents::createContents(
      resip::Mime("application", "dialog-info+xml"),
      resip::Data("<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"1\" "
                  "state=\"full\" entity=\"sip:bob@127.0.0.1\"><dialog id=\"call-1\" direction=\"initiator\">"
                  "<state>confirmed</state></dialog></dialog-info>"));
  const auto lamp = colleagues_.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")),
                                                          colleagues_.Profile("bob"), *call, L"dialog", 600,
                                                          std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bob->HasActiveDialogs(); }, 20s)) << lists.Events();
  EXPECT_FALSE(list->GetRemoteContacts().at(1)->HasActiveDialogs());

  // The card behind the entry: fetched once, its picture too.
  int changes = 0;
  const auto changed = bob->ConnectOnChanged([&changes] { ++changes; });
  EXPECT_EQ(bob->GetContactInfo(mdl::Contact::Full), nullptr);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes > 0; }, 20s));
  const mdl::ContactInfo* card = bob->GetContactInfo(mdl::Contact::Full);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->displayName, L"Bob Sandbox");
  EXPECT_EQ(card->company, L"Brisol Systems");
  EXPECT_EQ(card->image.substr(1, 3), "PNG");

  // A search: the server's directory answers through the list.
  std::vector<std::wstring> searched;
  const auto started = list->ConnectOnRemoteContactSearchStarted([&](const std::wstring& text) { searched.push_back(text); });
  list->Search(L"anna");
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const auto found = list->GetRemoteContacts();
        return !found.empty() && std::all_of(found.begin(), found.end(), [](const auto& c) {
          return brisol::WideToUtf8(c->GetDisplayName()).find("nna") != std::string::npos;
        });
      },
      20s))
      << ::testing::PrintToString(Addresses(list->GetRemoteContacts())) << lists.Events();
  EXPECT_TRUE(lists.HasEvent("subscribe presence alice-contacts anna")) << lists.Events();
  EXPECT_EQ(searched, std::vector<std::wstring>{L"anna"});

  // The search cleared: the list again.
  list->Search(L"");
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return Addresses(list->GetRemoteContacts()) == std::vector<std::string>{"bob@127.0.0.1", "carol@127.0.0.1"}; },
      20s))
      << lists.Events();
  ASSERT_TRUE(SignOut(*account));
}

// A search whose SUBSCRIBE met an entry's news on its way (a partial
// NOTIFY of the list as it was): the news answers nothing, the contacts
// held stay the list's and the search pending until the server's answer,
// a second later here, is the list.
TEST_F(ContactListSipTest, AnEntrysNewsOnItsWayLeavesTheSearchPendingUntilItsAnswer) {
  std::string configuration = ListServerConfiguration();
  configuration.insert(configuration.rfind('}'), R"(, "late": {"anna": 1})");
  sipfixture::ListServerPeer lists(configuration);
  Serve(lists.ListUri("alice-contacts"));
  const auto account = SignIn({"bob@127.0.0.1", "carol@127.0.0.1"});
  mdl::IContactListManager* list = account->GetContactListManager();
  // At each change the manager tells of: is the search pending, how many held.
  std::vector<std::pair<bool, std::size_t>> seen;
  const auto changed = list->ConnectOnRemoteContactsChanged([&](const auto&, const auto&) {
    seen.emplace_back(list->IsSearchPending(), list->GetRemoteContacts().size());
  });
  list->Search(L"anna");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !seen.empty() && !seen.back().first; }, 20s))
      << ::testing::PrintToString(seen) << lists.Events();
  EXPECT_TRUE(lists.HasEvent("late presence alice-contacts anna")) << lists.Events();
  EXPECT_EQ(seen.front(), std::make_pair(true, std::size_t{2})) << ::testing::PrintToString(seen);
  const auto found = list->GetRemoteContacts();
  ASSERT_FALSE(found.empty());
  for (const auto& contact : found) EXPECT_NE(contact->GetDisplayName().find(L"nna"), std::wstring::npos);
  ASSERT_TRUE(SignOut(*account));
}

// How often `line` is among the list server's events.
std::size_t Occurrences(const std::string& events, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = events.find(line); at != std::string::npos; at = events.find(line, at + 1)) ++count;
  return count;
}

// The dialog-info versions of `entry` the list server sent, in order.
std::vector<long> VersionsSent(const std::string& events, const std::string& entry) {
  std::vector<long> versions;
  const std::string key = " " + entry + "=";
  for (std::size_t at = events.find(key); at != std::string::npos; at = events.find(key, at + 1)) {
    versions.push_back(std::stol(events.substr(at + key.size())));
  }
  return versions;
}

// The list server's subscriptions to kamailio last 2 s here and are
// refreshed every second: after two refreshes bob's busy lamp still
// follows his call, on and off again, and his dialog state reached the
// program with versions that only rise (kamailio numbers each subscription
// of its own, and a lower one is dropped as old).
TEST_F(ContactListSipTest, BusyLampsFollowTheCallAcrossTheListServersRefreshes) {
  sipfixture::ListServerPeer lists(ListServerConfiguration(), kamailio_.InternalPort(), 2);
  Serve(lists.ListUri("alice-contacts"));
  const auto account = SignIn({"bob@127.0.0.1", "carol@127.0.0.1"});
  mdl::IContactListManager* list = account->GetContactListManager();
  const auto bob = list->GetRemoteContacts().at(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return lists.HasEvent("subscribe dialog alice-contacts"); }, 20s))
      << lists.Events();

  const auto document = [](const std::string& state) {
    return resip::Contents::createContents(
        resip::Mime("application", "dialog-info+xml"),
        resip::Data("<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"1\" "
                    "state=\"full\" entity=\"sip:bob@127.0.0.1\"><dialog id=\"call-1\" direction=\"initiator\">"
                    "<state>" + state + "</state></dialog></dialog-info>"));
  };
  // The publication's answers are heard, so that it can be updated.
  colleagues_.rig.dum.addClientPublicationHandler("dialog", &colleagues_.publish);
  const auto lamp = colleagues_.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")),
                                                          colleagues_.Profile("bob"), *document("confirmed"), L"dialog",
                                                          600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bob->HasActiveDialogs(); }, 20s)) << lists.Events();

  // Answered twice more than the first SUBSCRIBE: refreshed twice, the
  // first subscription's lifetime over.
  const std::size_t answered = Occurrences(lists.Events(), "backend dialog bob 200");
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return Occurrences(lists.Events(), "backend dialog bob 200") >= answered + 2; }, 20s))
      << lists.Events();
  lamp->Update(*document("terminated"));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !bob->HasActiveDialogs(); }, 20s))
      << lists.Events() << kamailio_.Log();

  const std::vector<long> versions = VersionsSent(lists.Events(), "sip:bob@127.0.0.1");
  EXPECT_GE(versions.size(), 3u) << lists.Events();
  EXPECT_EQ(std::adjacent_find(versions.begin(), versions.end(), std::greater_equal<long>()), versions.end())
      << ::testing::PrintToString(versions);
  ASSERT_TRUE(SignOut(*account));
}

// The SIP layer's own timers (the wait for a first NOTIFY, a retry) on a
// clock of their own, kept beyond the engine that uses it.
struct DumClockFirst {
  testsupport::ManualTimerSource dumTimers;
  sipfixture::DumClock dumClock{dumTimers};
};

// A list server in trouble, with the whole engine signed in: every wait of
// the account and of the SIP layer on clocks moved by hand, sofia's own
// transaction times short (T1 100 ms), the list's subscriptions granted 2 s
// so that sofia refreshes them every second.
class ContactListTroubleTest : public DumClockFirst, public ContactListSipTest {
 protected:
  ContactListTroubleTest() {
    resip::DialogUsageManager* dum = engine_->GetUserAgent()->GetDum();
    dum->setTimerQueue(&dumClock);
    dum->setSipT1(100);
  }
  // Both clocks on by `ms`, a step a second. Between two steps the loop
  // runs until the list server has answered every SUBSCRIBE and has the
  // answer to every NOTIFY it sent, and the program has taken in what came:
  // a fixed wait alone let the simulated seconds run past a NOTIFY still on
  // its way on a busy machine, and the SIP layer's wait for it (12.8 s at
  // this T1) ended the list. Each step lasts 15 ms of real time at least,
  // so that the refreshes sofia sends by its own clock fall among them.
  void Pass(const sipfixture::ListServerPeer& lists, unsigned ms, const std::function<void(unsigned)>& each) {
    for (unsigned passed = 0; passed < ms; passed += 1000) {
      timers_.Advance(1000);
      dumTimers.Advance(1000);
      testsupport::RunLoopFor(15ms);
      Settle(lists);
      each(passed + 1000);
    }
  }
  static void Settle(const sipfixture::ListServerPeer& lists) {
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return lists.OpenExchanges() == 0; }, 20s))
        << lists.OpenExchanges() << " exchanges never ended\n" << lists.Events();
    // The answer to a NOTIFY leaves before the program has handled it.
    for (int turn = 0; turn < 1000 && g_main_context_iteration(nullptr, FALSE); ++turn) {
    }
  }
};

// Whatever the list server does to the list's subscription (accepts it and
// never notifies, loses the dialog at a refresh, refuses or is busy), over
// ten minutes the user is never signed out: the list alone is subscribed
// again, one SUBSCRIBE a step of at least 30 s, and comes back after each;
// the busy lamps' dialog list the same. Before, a silent server, a 481 and
// a 504 each restarted the account's services, a sign-out and sign-in.
TEST_F(ContactListTroubleTest, AListServerInTroubleNeverSignsTheUserOut) {
  struct Row {
    const char* name;
    const char* kind;
    const char* fault;
  };
  const Row rows[] = {
      // A silent dialog lasts: sofia refreshes a subscription by its own
      // clock, the real one, and a refresh the server answered would end
      // the silence before the program's wait on the moved clock did.
      {"silent", "presence",
       R"({"event": "presence", "on": "initial", "answer": "silent", "times": 2, "grant": 600})"},
      {"481 at a refresh", "presence", R"({"event": "presence", "on": "refresh", "answer": 481, "times": 2})"},
      {"504 at a refresh", "presence", R"({"event": "presence", "on": "refresh", "answer": 504, "times": 2})"},
      {"500 at a refresh", "presence", R"({"event": "presence", "on": "refresh", "answer": 500, "times": 2})"},
      {"503 at a refresh", "presence",
       R"({"event": "presence", "on": "refresh", "answer": 503, "retryAfter": 20, "times": 2})"},
      {"busy lamps: 481 at a refresh", "dialog",
       R"({"event": "dialog", "on": "refresh", "answer": 481, "times": 2})"},
      {"busy lamps: silent", "dialog",
       R"({"event": "dialog", "on": "initial", "answer": "silent", "times": 2, "grant": 600})"},
  };
  const std::vector<std::string> entries = {"bob@127.0.0.1", "carol@127.0.0.1"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string configuration = ListServerConfiguration();
    configuration.insert(configuration.rfind('}'), std::string(R"(, "expires": 2, "faults": [)") + row.fault + "]");
    sipfixture::ListServerPeer lists(configuration);
    Serve(lists.ListUri("alice-contacts"));
    auto account = MakeAccount(mdl::UserAccountParts(), nullptr, true);
    // Each sign-out with the account's reason, and what failed when the
    // registration was lost, so that a failure says why.
    std::vector<std::string> events;
    const auto connection = account->ConnectOnEvent([&events](const mdl::UserAccountEventPtr& e) {
      if (e->kind == mdl::UserAccountEvent::SigningOut || e->kind == mdl::UserAccountEvent::SignedOut) {
        std::string told = e->kind == mdl::UserAccountEvent::SigningOut ? "signing out" : "signed out";
        if (e->info) {
          told += ", reason " + std::to_string(e->info->signOutReason) + " " +
                  brisol::WideToUtf8(e->info->reasonPhrase) + " " + brisol::WideToUtf8(e->info->warningText);
        }
        events.push_back(told);
      }
    });
    account->SignIn();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 20s)) << kamailio_.Log();
    mdl::IContactListManager* list = account->GetContactListManager();

    // The simulated second of each new dialog of the row's list.
    const std::string made = std::string("dialog ") + row.kind + " alice-contacts";
    std::vector<unsigned> dialogs;
    Pass(lists, 600000, [&](unsigned second) {
      while (Occurrences(lists.Events(), made) > dialogs.size()) dialogs.push_back(second);
    });
    const std::string events1 = lists.Events();
    EXPECT_EQ(Occurrences(events1, std::string("fault ") + row.kind), 2u) << events1;
    EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events) << "\n" << events1;
    // The first dialog at the sign-in, then at most one a step of 30 s or more.
    ASSERT_FALSE(dialogs.empty()) << events1;
    EXPECT_LE(dialogs.size(), 3u) << ::testing::PrintToString(dialogs) << events1;
    for (std::size_t i = 1; i < dialogs.size(); ++i) {
      EXPECT_GE(dialogs[i] - dialogs[i - 1], 30000u) << ::testing::PrintToString(dialogs) << events1;
    }
    // Back after the last fault: the list, and its lamps still notified.
    EXPECT_EQ(Addresses(list->GetRemoteContacts()), entries) << events1;
    const std::size_t lastFault = events1.rfind("fault ");
    EXPECT_NE(events1.find(std::string("notify ") + row.kind + " alice-contacts", lastFault), std::string::npos)
        << events1;
    ASSERT_TRUE(SignOut(*account));
  }
}

// A search of many hits is one NOTIFY of megabytes (about 1.2 KB an
// entry) from the list server through kamailio: it reaches the program
// whole, where kamailio's read buffer once dropped one of more than ~20.
struct BigSearch {
  const char* query;
  int directory;
  std::size_t found;
};
void PrintTo(const BigSearch& search, std::ostream* out) { *out << '"' << search.query << '"'; }
class ContactListBigSearchTest : public ContactListSipTest, public ::testing::WithParamInterface<BigSearch> {};

TEST_P(ContactListBigSearchTest, ComesThroughKamailioWhole) {
  const BigSearch& search = GetParam();
  sipfixture::ListServerPeer lists(
      R"({"domain": "127.0.0.1", "lists": {"alice-contacts": {"owner": "alice", "entries": [["bob", "Bob Sandbox"]]}},
      "directory": {"size": )" + std::to_string(search.directory) + R"(, "named": [["bob", "Bob Sandbox"]]}, "limit": )" +
          std::to_string(search.found) + "}",
      kamailio_.InternalPort());
  Serve(lists.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *PresenceRig::Document("bob", L"available", L""), L"presence", 600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return lists.HasEvent("backend presence bob notify"); }, 20s))
      << lists.Events();
  const auto account = SignIn({"bob@127.0.0.1"});
  mdl::IContactListManager* list = account->GetContactListManager();
  list->Search(brisol::Utf8ToWide(search.query));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return list->GetRemoteContacts().size() == search.found; }, 30s))
      << list->GetRemoteContacts().size() << "\n" << lists.Events();
  EXPECT_EQ(kamailio_.Log().find("buffer overrun"), std::string::npos);
  ASSERT_TRUE(SignOut(*account));
}

INSTANTIATE_TEST_SUITE_P(Searches, ContactListBigSearchTest,
                         ::testing::Values(BigSearch{"berg", 300, 50}, BigSearch{"a", 4000, 2000}),
                         [](const ::testing::TestParamInfo<BigSearch>& info) {
                           return std::to_string(info.param.found) + "Hits";
                         });

}  // namespace
