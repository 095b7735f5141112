// The contact list manager: its service life, what the list subscriptions'
// reports make of the remote contacts, and the searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contact/test/fake_contact_store.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/dialogs.h"
#include "list_rig.h"
#include "support/glib_loop.h"

namespace {

using listtest::ListRig;

std::vector<std::string> UserIds(const mdl::RemoteListContacts& contacts) {
  std::vector<std::string> users;
  for (const auto& c : contacts) users.push_back(brisol::WideToUtf8(c->GetEntryAddress()));
  return users;
}

std::size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  return std::count_if(log.begin(), log.end(), [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class ContactListTest : public ::testing::Test, protected ListRig {
 protected:
  ContactListTest() {
    changed_ = manager.ConnectOnRemoteContactsChanged(
        [this](const mdl::RemoteListContacts& added, const mdl::RemoteListContacts& removed) {
          added_.push_back(UserIds(added));
          removed_.push_back(UserIds(removed));
        });
  }
  // Running, with the list's first state in and its refresh answered.
  void Run() {
    tree.Start();
    Notify(0, {{"bob", "Bob Sandbox"}, {"carol", "Carol"}});
    Take();
  }
  bool Restarted(std::size_t presenceLists) {
    return testsupport::RunLoopUntil([&] { return uacs.presenceLists.size() == presenceLists && manager.IsStarted(); });
  }

  // A second manager, with a desktop store, running and its list's first
  // state in.
  struct WithStore {
    explicit WithStore(ContactListTest& test) : manager(test.account, test.timers) {
      test.tree.AddService(manager);
      manager.Start();
      test.Notify(0, {});
    }
    contacttest::ScopedContactStore desktop;
    mdl::ContactListManager manager;
  };

  std::vector<std::vector<std::string>> added_;
  std::vector<std::vector<std::string>> removed_;
  mdl::IContactListManager::RemoteContactsChangedSignal::Connection changed_;
};

TEST_F(ContactListTest, TheListComesFromTheConfiguredUriElseFromMyContactsAtTheUsersHost) {
  struct Case {
    const char* configured;
    const char* subscribed;
  };
  const Case cases[] = {
      {"<contact-list-uri>sip:alice-contacts@example.org</contact-list-uri>", "sip:alice-contacts@example.org"},
      {"<contact-list-uri>not a uri at all</contact-list-uri>", "sip:myContacts@example.org;transport=TCP"},
      {"", "sip:myContacts@example.org;transport=TCP"},
  };
  for (const Case& c : cases) {
    account.Configure("example.org", "https://pbx.example.org", c.configured);
    manager.Start();
    EXPECT_EQ(Take().at(0), std::string("subscribe presence ") + c.subscribed) << c.configured;
    manager.ForceStop();
    Take();
  }
}

TEST_F(ContactListTest, ANewContactListUriRestartsTheManagerOtherSettingsDoNot) {
  Run();
  const mdl::RemoteSettings before(
      "<user-info><configuration-settings><contact-list-uri>sip:a@x</contact-list-uri><brand-name>A</brand-name>"
      "</configuration-settings></user-info>");
  const mdl::RemoteSettings otherBrand(
      "<user-info><configuration-settings><contact-list-uri>sip:a@x</contact-list-uri><brand-name>B</brand-name>"
      "</configuration-settings></user-info>");
  const mdl::RemoteSettings otherList(
      "<user-info><configuration-settings><contact-list-uri>sip:b@x</contact-list-uri></configuration-settings>"
      "</user-info>");
  remoteSettings.changed(before, otherBrand, nullptr);
  EXPECT_TRUE(Take().empty());
  account.Configure("example.org", "https://pbx.example.org", "<contact-list-uri>sip:b@x</contact-list-uri>");
  remoteSettings.changed(before, otherList, nullptr);
  ASSERT_TRUE(Restarted(2));
  EXPECT_EQ(Count(Take(), "subscribe presence sip:b@x"), 1u);
}

TEST_F(ContactListTest, TheListsReportsMakeTheRemoteContacts) {
  Run();
  EXPECT_EQ(added_.back(), (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
  EXPECT_EQ(UserIds(manager.GetRemoteContacts()), (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
  EXPECT_EQ(manager.GetRemoteContacts().at(0)->GetDisplayName(), L"Bob Sandbox");

  // A full state without carol and with dave.
  Notify(1, {{"bob", "Bob Sandbox"}, {"dave", "Dave"}});
  EXPECT_EQ(added_.back(), std::vector<std::string>{"dave@example.org"});
  EXPECT_EQ(removed_.back(), std::vector<std::string>{"carol@example.org"});
  EXPECT_EQ(UserIds(manager.GetRemoteContacts()), (std::vector<std::string>{"bob@example.org", "dave@example.org"}));

  // Stopped: every contact goes, the GUI is told.
  int removals = 0;
  const auto removedAll = manager.ConnectOnRemoteContactsRemoved([&removals](long code) {
    EXPECT_EQ(code, 0);
    ++removals;
  });
  manager.Stop();
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(removed_.back(), (std::vector<std::string>{"bob@example.org", "dave@example.org"}));
  EXPECT_TRUE(manager.GetRemoteContacts().empty());
}

TEST_F(ContactListTest, TheDialogListIsTheOneTheListNamesAsRelated) {
  tree.Start();
  Take();
  Notify(0, {{"bob", "Bob"}}, "");
  EXPECT_EQ(Count(Take(), "subscribe dialog"), 0u);
  Notify(1, {{"bob", "Bob"}}, "sip:alice-dialogs@example.org");
  EXPECT_EQ(Take(), std::vector<std::string>{"subscribe dialog sip:alice-dialogs@example.org"});
  Notify(2, {{"bob", "Bob"}}, "sip:alice-dialogs@example.org");
  EXPECT_TRUE(Take().empty());  // the same: left alone
  Notify(3, {{"bob", "Bob"}}, "sip:other-dialogs@example.org");
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop", "subscribe dialog sip:other-dialogs@example.org"}));

  // A dialog state reported before its entry exists reaches the entry made later.
  const auto dialogNotify = [](const std::string& user, int version, const char* state) {
    const std::string uri = "sip:" + user + "@example.org";
    return subscriptiontest::ListNotify(
        subscriptiontest::Rlmi(version, true, {{uri, "", {{"d-" + user, "active", user + "@d"}}}}),
        {{"<" + user + "@d>", "application/dialog-info+xml",
          subscriptiontest::DialogInfoDocument(uri, version, true, {{"d1", state}})}});
  };
  uacs.DialogList()->Feed(dialogNotify("carol", 0, "confirmed"));
  Notify(4, {{"bob", "Bob"}, {"carol", "Carol"}}, "sip:other-dialogs@example.org");
  const auto contacts = manager.GetRemoteContacts();
  EXPECT_FALSE(contacts.at(0)->HasActiveDialogs());
  EXPECT_TRUE(contacts.at(1)->HasActiveDialogs());

  // The dialog list ends: the GUI is told, and the sources are forgotten.
  std::vector<long> codes;
  const auto ended = manager.ConnectOnDialogListTerminated([&codes](long code) { codes.push_back(code); });
  uacs.DialogList()->End(503);
  EXPECT_EQ(codes, std::vector<long>{503});
  manager.RestartDialogListSubscription();
  EXPECT_EQ(Count(Take(), "subscribe dialog sip:other-dialogs@example.org"), 1u);

  // No related URI any more: the dialog list goes.
  Notify(5, {{"bob", "Bob"}}, "");
  EXPECT_EQ(Count(Take(), "stop"), 1u);
  EXPECT_EQ(manager.GetDialogListUri(), std::nullopt);
}

// Whatever ends the list (silence, a dialog the server lost, a refusal, a
// busy server), the user is told and the list alone is subscribed again:
// after 30 s, then 60 s, one SUBSCRIBE a step; never the account's services.
// A list that then stays up for 10 min starts the steps over.
TEST_F(ContactListTest, AListThatEndsIsSubscribedAgainByItselfOnGrowingSteps) {
  for (const long code : {0L, 481L, 504L, 500L, 503L, 403L}) {
    SCOPED_TRACE(code);
    Run();
    std::vector<long> codes;
    const auto ended = manager.ConnectOnPresenceListTerminated([&codes](long c) { codes.push_back(c); });
    for (const unsigned step : {30000u, 60000u, 120000u}) {
      SCOPED_TRACE(step);
      List().End(code);
      uacs.presenceLists.clear();
      EXPECT_EQ(UserIds(manager.GetRemoteContacts()).size(), 2u);  // the last known state stays
      timers.Advance(step - 1);
      EXPECT_EQ(uacs.presenceLists.size(), 0u) << "asked for again before its step";
      timers.Advance(1);
      ASSERT_TRUE(Restarted(1));
      EXPECT_EQ(Count(Take(), "subscribe presence"), 1u);
      Notify(0, {{"bob", "Bob Sandbox"}, {"carol", "Carol"}});
    }
    // Up for 10 min: the next end waits the first step again.
    timers.Advance(600000);
    EXPECT_EQ(Count(Take(), "subscribe presence"), 0u);
    List().End(code);
    uacs.presenceLists.clear();
    timers.Advance(30000);
    ASSERT_TRUE(Restarted(1));
    EXPECT_EQ(account.serviceNodeRestarts, 0);
    EXPECT_EQ(codes, (std::vector<long>{code, code, code, code}));
    tree.ForceStop();
    Take();
  }
}

// The manager's own restart (after the list ended, or a search went
// unanswered) keeps the entries as last known until the new list's first
// state: the list does not go empty between the two (and with it every open
// card and selection of the GUI). That state then says who stays: each
// entry it names comes as its new contact, the others go, in one report.
// Before, the restart's stop emptied the list at once.
TEST_F(ContactListTest, TheManagersRestartKeepsTheEntriesUntilTheNewListsFirstState) {
  const struct {
    const char* what;
    std::function<void()> restart;
    // The new list's reports until the one that answers.
    std::function<void()> answer;
  } cases[] = {
      {"the list ended",
       [&] {
         List().End(481);
         uacs.presenceLists.clear();
         timers.Advance(30000);
       },
       [&] { Notify(0, {{"bob", "Bob Sandbox"}, {"dave", "Dave"}}); }},
      {"a search unanswered",
       [&] {
         manager.Search(L"d");
         uacs.presenceLists.clear();
         timers.Advance(10000);
       },
       // Its first state is held back for the saved search, whose answer
       // lists the same people.
       [&] {
         Notify(0, {{"bob", "Bob Sandbox"}, {"dave", "Dave"}});
         EXPECT_EQ(UserIds(manager.GetRemoteContacts()), (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
         Answer({{"bob", "Bob Sandbox"}, {"dave", "Dave"}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run();
    const auto before = manager.GetRemoteContacts();
    const std::size_t reports = added_.size();
    c.restart();
    ASSERT_TRUE(Restarted(1));
    EXPECT_EQ(UserIds(manager.GetRemoteContacts()), (std::vector<std::string>{"bob@example.org", "carol@example.org"}))
        << "the last known entries stay over the restart";
    EXPECT_EQ(added_.size(), reports) << "nothing went meanwhile";
    Take();
    c.answer();
    const auto after = manager.GetRemoteContacts();
    EXPECT_EQ(UserIds(after), (std::vector<std::string>{"bob@example.org", "dave@example.org"}));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after.at(0), before.at(0)) << "bob comes as the new list's contact";
    EXPECT_EQ(after.at(0)->GetPresentity(), List().GetPresentities().begin()->second);
    std::vector<std::string> added = added_.back();
    std::vector<std::string> removed = removed_.back();
    std::sort(added.begin(), added.end());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(added, (std::vector<std::string>{"bob@example.org", "dave@example.org"}));
    EXPECT_EQ(removed, (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
    // A stop (a sign-out) still empties the list at once.
    tree.ForceStop();
    EXPECT_TRUE(manager.GetRemoteContacts().empty());
    Take();
  }
}

// The busy lamps' dialog list the same: the user is told of an end (the
// GUI no longer subscribes again itself), and it is subscribed again on
// its own steps, also after the silence of a server that never notified.
TEST_F(ContactListTest, ADialogListThatEndsIsSubscribedAgainOnGrowingSteps) {
  // The dialog list's server answers: its full state, of no call.
  const auto Lamps = [this] {
    uacs.DialogList()->Feed(subscriptiontest::ListNotify(
        subscriptiontest::Rlmi(0, true, {}), {}));
  };
  for (const long code : {0L, 481L, 500L, 503L}) {
    SCOPED_TRACE(code);
    Run();
    ASSERT_NE(uacs.DialogList(), nullptr);
    std::vector<long> codes;
    const auto ended = manager.ConnectOnDialogListTerminated([&codes](long c) { codes.push_back(c); });
    for (const unsigned step : {30000u, 60000u}) {
      SCOPED_TRACE(step);
      uacs.DialogList()->End(code);
      Take();
      timers.Advance(step - 1);
      EXPECT_EQ(Count(Take(), "subscribe dialog"), 0u) << "asked for again before its step";
      timers.Advance(1);
      EXPECT_EQ(Count(Take(), "subscribe dialog"), 1u);
      Lamps();
    }
    // Asked for at once (the notice's own retry), its timer goes.
    uacs.DialogList()->End(code);
    manager.RestartDialogListSubscription();
    EXPECT_EQ(Count(Take(), "subscribe dialog"), 1u);
    Lamps();
    timers.Advance(600000);
    EXPECT_EQ(Count(Take(), "subscribe dialog"), 0u);
    EXPECT_EQ(codes, (std::vector<long>{code, code, code}));
    EXPECT_EQ(account.serviceNodeRestarts, 0);
    tree.ForceStop();
    Take();
  }
}

TEST_F(ContactListTest, TheNewestQueryWaitsForTheListsRefresh) {
  Run();
  List().played->pending = true;  // a refresh on its way
  for (const wchar_t* query : {L"a", L"an", L"ann"}) manager.Search(query);
  EXPECT_TRUE(Take().empty());
  timers.Advance(200);
  EXPECT_TRUE(Take().empty());  // still refreshing
  List().played->pending = false;
  timers.Advance(200);
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("query=\"ann\""), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1], "refresh");
  EXPECT_EQ(manager.GetCurrentQuery(), L"ann");
  EXPECT_EQ(manager.GetSearchFilter(), L"ann");
}

// A NOTIFY of an entry's news (its presence), on its way before the server
// read the search, answers nothing: the contacts held are still the earlier
// text's, and the search stays watched. The server's answer, the list's
// full state, ends both.
TEST_F(ContactListTest, AnEntrysNewsIsNoAnswerToTheSearch) {
  Run();
  manager.Search(L"bob");
  ASSERT_EQ(Count(Take(), "refresh"), 1u);
  News("carol", "busy");
  EXPECT_TRUE(manager.IsSearchPending());
  EXPECT_EQ(UserIds(manager.GetRemoteContacts()), (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
  // A text typed meanwhile waits for the answer too.
  manager.Search(L"bo");
  EXPECT_EQ(Count(Take(), "refresh"), 0u);
  Answer({{"bob", "Bob Sandbox"}});
  EXPECT_EQ(UserIds(manager.GetRemoteContacts()), std::vector<std::string>{"bob@example.org"});
  EXPECT_TRUE(manager.IsSearchPending());  // "bo" is still to go
  timers.Advance(200);
  EXPECT_EQ(Count(Take(), "refresh"), 1u);
  Answer({{"bob", "Bob Sandbox"}});
  EXPECT_FALSE(manager.IsSearchPending());
  timers.Advance(10000);
  EXPECT_EQ(uacs.presenceLists.size(), 1u);

  // Only news, no answer: the manager restarts when the search's 10 s are up.
  manager.Search(L"carol");
  timers.Advance(5000);
  News("bob", "away");
  EXPECT_TRUE(manager.IsSearchPending());
  timers.Advance(5000);
  ASSERT_TRUE(Restarted(2));
}

TEST_F(ContactListTest, SearchTextsAndWhatTheyStart) {
  Run();
  contacttest::ScopedContactStore desktop;
  // The manager made its search before the store: a new manager sees it.
  mdl::ContactListManager withStore(account, timers);
  tree.AddService(withStore);
  withStore.Start();
  Notify(0, {});
  Take();

  std::vector<std::string> events;
  const auto started = withStore.ConnectOnSearchStarted([&events] { events.push_back("search"); });
  const auto local = withStore.ConnectOnLocalContactSearchStarted(
      [&events](const std::wstring& text) { events.push_back("local " + brisol::WideToUtf8(text)); });
  const auto entry = withStore.ConnectOnDirectEntryAdded(
      [&events](const boost::shared_ptr<mdl::DirectEntryListContact>& c) {
        events.push_back("entry " + brisol::WideToUtf8(c->GetPhoneNumber()));
      });
  struct Case {
    const wchar_t* query;
    std::vector<std::string> events;
    const char* filter;  // a part of the body sent, "" for none
  };
  const Case cases[] = {
      {L"   ", {}, "no filter"},
      {L"\"\"", {}, "no filter"},
      // Trimmed first: the blank between the quotes stays, but names no
      // address, so it clears the filter as nothing would.
      {L"\" \"", {}, "no filter"},
      {L"anna", {"local anna", "search"}, "query=\"anna\""},
      // A number is the direct entry: no local search.
      {L"+46 10 555", {"entry +4610555", "search"}, "query=\"+46 10 555\""},
      {L"+46 10 556", {"search"}, "query=\"+46 10 556\""},
  };
  for (const Case& c : cases) {
    events.clear();
    Answer();
    withStore.Search(c.query);
    EXPECT_EQ(events, c.events) << brisol::WideToUtf8(c.query);
    const auto sent = Take();
    if (*c.filter) {
      ASSERT_FALSE(sent.empty()) << brisol::WideToUtf8(c.query);
      EXPECT_NE(sent[0].find(c.filter), std::string::npos) << sent[0];
    }
  }
  EXPECT_EQ(withStore.GetDirectEntryContact()->GetPhoneNumber(), L"+4610556");
  EXPECT_EQ(withStore.GetLocalStoreName(), L"Test contacts");
  withStore.ForceStop();
}

// Return searches the text the pause before it searched already: the same
// text again, moments after its search was answered in full, starts
// nothing (once it made the window list the store's answer again before
// the call's answer was read). Later, after a failure, with an answer
// missing or another text waiting, after a restart or a new highlight, it
// is searched again.
TEST_F(ContactListTest, TheSameTextAgainStartsNothingOnlyOnceAnsweredAndMomentsAfter) {
  WithStore rig(*this);
  mdl::ContactListManager& withStore = rig.manager;
  contacttest::FakeContactStore& store = rig.desktop.store;
  Take();
  std::vector<std::string> events;
  const auto started = withStore.ConnectOnSearchStarted([&events] { events.push_back("search"); });
  const auto local = withStore.ConnectOnLocalContactSearchStarted(
      [&events](const std::wstring& text) { events.push_back("local " + brisol::WideToUtf8(text)); });
  const auto remote = withStore.ConnectOnRemoteContactSearchStarted(
      [&events](const std::wstring& text) { events.push_back("server " + brisol::WideToUtf8(text)); });
  const auto answerStore = [&store] {
    if (!store.lookups.empty()) store.Answer(store.lookups.size() - 1, {});
  };
  const auto answerBoth = [&] {
    Answer();
    answerStore();
  };
  const auto search = [&withStore](const wchar_t* text) { return [&withStore, text] { withStore.Search(text); }; };
  const std::vector<std::string> runs = {"local anna", "server anna", "search"};
  struct Step {
    const char* what;
    std::function<void()> before;  // what answered the search before
    std::function<void()> act;
    std::vector<std::string> events;
  };
  const Step steps[] = {
      {"the first text", [] {}, search(L"anna"), runs},
      {"the same, both parts answered", answerBoth, search(L"anna"), {}},
      {"the same a second later", [&] { timers.Advance(1000); }, search(L"anna"), runs},
      {"the same, the store not answered", [&] { Answer(); }, search(L"anna"), runs},
      {"the same, the store failed",
       [&] {
         Answer();
         store.Fail(store.lookups.size() - 1, L"the service went away");
       },
       search(L"anna"), runs},
      {"answered once more, just before the second", [&] {
         answerBoth();
         timers.Advance(999);
       },
       search(L"anna"), {}},
      {"another", [&] { timers.Advance(1); }, search(L"ann"), {"local ann", "server ann", "search"}},
      {"the first back", answerBoth, search(L"anna"), runs},
      // Waits for the server's answer, then runs.
      {"the same, the server not answered", answerStore,
       [&] {
         withStore.Search(L"anna");
         Answer();
         timers.Advance(200);
       },
       runs},
      // While the list refreshes, "bo" waits; the current text typed back
      // over it must win, not be dropped for being current.
      {"a text waiting, then the current one", answerBoth,
       [&] {
         List().played->pending = true;
         withStore.Search(L"bo");
         withStore.Search(L"anna");
         List().played->pending = false;
         timers.Advance(200);
       },
       runs},
      {"a new highlight", answerBoth, [&] { withStore.SetHighlight(true); }, runs},
      {"after a restart", answerBoth,
       [&] {
         withStore.ForceStop();
         withStore.Start();
         Notify(0, {});
         withStore.Search(L"anna");
       },
       runs},
  };
  for (const Step& step : steps) {
    step.before();
    events.clear();
    step.act();
    EXPECT_EQ(events, step.events) << step.what;
  }
  withStore.ForceStop();
}

TEST_F(ContactListTest, LocalResultsBecomeTheLocalContacts) {
  WithStore rig(*this);
  auto& desktop = rig.desktop;
  mdl::ContactListManager& withStore = rig.manager;
  std::vector<std::string> updates;
  const auto updated = withStore.ConnectOnLocalContactListUpdated(
      [&updates](const mdl::ListContacts& added, unsigned count, const mdl::ListContacts& removed) {
        std::string text = std::to_string(count) + ":";
        for (const auto& c : added) text += " +" + brisol::WideToUtf8(c->GetDisplayName());
        for (const auto& c : removed) text += " -" + brisol::WideToUtf8(c->GetDisplayName());
        updates.push_back(text);
      });
  using contacttest::FakeContactStore;
  withStore.Search(L"an");
  Answer();
  withStore.Search(L"ann");
  auto& store = desktop.store;
  ASSERT_EQ(store.lookups.size(), 2u);
  store.Answer(1, {FakeContactStore::Record(L"2", L"Anna Berg", L"+4611"),
                   FakeContactStore::Record(L"3", L"", L"+4612", L"Annex AB"),
                   FakeContactStore::Record(L"4", L"", L"+4613")});  // no name, no company: left out
  EXPECT_EQ(updates.back(), "3: +Anna Berg +Annex AB");
  EXPECT_EQ(withStore.GetLocalContacts().size(), 2u);
  EXPECT_EQ(withStore.GetLocalSearchText(), L"");

  updates.clear();
  Answer();
  withStore.Search(L"anni");
  store.Answer(2, {FakeContactStore::Record(L"3", L"", L"+4612", L"Annex AB"),
                   FakeContactStore::Record(L"5", L"Annika", L"+4614")});
  EXPECT_EQ(updates, std::vector<std::string>{"2: +Annika -Anna Berg"});

  // The store off: no local search, the local contacts stay.
  store.enabled = false;
  updates.clear();
  Answer();
  withStore.Search(L"bo");
  EXPECT_EQ(store.lookups.size(), 3u);
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(withStore.GetLocalContacts().size(), 2u);
  withStore.ForceStop();
}

// A store of 400 people, searched as a desktop store does (the name holds
// the text, in any case); every one has a number, so each match is listed.
std::vector<Contact> Directory() {
  const wchar_t* const first[] = {L"Lena", L"Bo", L"Olivia", L"per", L"Ulla"};
  const wchar_t* const last[] = {L"Lind", L"Berg", L"Holm", L"Ek"};
  std::vector<Contact> people;
  for (int i = 0; i < 400; ++i) {
    people.push_back(contacttest::FakeContactStore::Record(
        L"e" + std::to_wstring(1000 + i),
        std::wstring(first[i % 5]) + L" " + last[(i / 5) % 4] + L" " + std::to_wstring(i), L"+4610" + std::to_wstring(i)));
  }
  return people;
}

std::vector<Contact> Matching(const std::vector<Contact>& people, const std::wstring& text) {
  const auto lower = [](std::wstring t) {
    for (wchar_t& c : t) c = static_cast<wchar_t>(std::towlower(c));
    return t;
  };
  std::vector<Contact> found;
  for (const auto& person : people)
    if (lower(person.fullName).find(lower(text)) != std::wstring::npos) found.push_back(person);
  return found;
}

std::vector<std::wstring> Keys(const mdl::ListContacts& contacts) {
  std::vector<std::wstring> keys;
  for (const auto& c : contacts) keys.push_back(c->GetId());
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::wstring> Keys(const std::vector<Contact>& records) {
  std::vector<std::wstring> keys;
  for (const auto& r : records) keys.push_back(r.entryId);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Typed and deleted again over a store that answers hundreds: each answer,
// once its slices are made, is exactly the local contacts, the first report
// holds a screenful of the names first in the list, and what the reports
// added and removed adds up to what the manager holds.
TEST_F(ContactListTest, ManyLocalMatchesAreListedInSlicesFirstByName) {
  WithStore rig(*this);
  auto& desktop = rig.desktop;
  mdl::ContactListManager& withStore = rig.manager;
  const std::vector<Contact> people = Directory();
  std::set<std::wstring> held;
  std::vector<std::size_t> addedPerReport;
  std::vector<std::wstring> firstNames;
  unsigned lastCount = 0;
  const auto updated = withStore.ConnectOnLocalContactListUpdated(
      [&](const mdl::ListContacts& added, unsigned count, const mdl::ListContacts& removed) {
        for (const auto& c : removed) EXPECT_EQ(held.erase(c->GetId()), 1u) << "removed unheld";
        for (const auto& c : added) EXPECT_TRUE(held.insert(c->GetId()).second) << "added twice";
        if (addedPerReport.empty())
          for (const auto& c : added) firstNames.push_back(c->GetDisplayName());
        addedPerReport.push_back(added.size());
        lastCount = count;
      });
  struct Typed {
    const wchar_t* text;
    std::size_t hits;
    // The first report's first names.
    std::vector<std::wstring> top;
  };
  const Typed typed[] = {
      {L"l", 320, {L"Bo Holm 11", L"Bo Holm 111", L"Bo Holm 131"}},
      {L"li", 160, {}},  // narrowing: nothing new
      {L"lin", 100, {}},
      {L"lind", 100, {}},
      {L"LINDX", 0, {}},
      {L"lind", 100, {L"Bo Lind 1", L"Bo Lind 101", L"Bo Lind 121"}},
      {L"li", 160, {L"Olivia Berg 107", L"Olivia Berg 127", L"Olivia Berg 147"}},
      {L"l", 320, {L"Bo Holm 11", L"Bo Holm 111", L"Bo Holm 131"}},
  };
  auto& store = desktop.store;
  for (const Typed& t : typed) {
    SCOPED_TRACE(brisol::WideToUtf8(t.text));
    addedPerReport.clear();
    firstNames.clear();
    Answer();
    withStore.Search(t.text);
    const std::vector<Contact> answer = Matching(people, t.text);
    ASSERT_EQ(answer.size(), t.hits);
    store.Answer(store.lookups.size() - 1, answer);
    ASSERT_FALSE(addedPerReport.empty());
    EXPECT_LE(addedPerReport.front(), 100u) << "a screenful first, not every match";
    if (!t.top.empty()) {
      ASSERT_GE(firstNames.size(), t.top.size());
      EXPECT_EQ(std::vector<std::wstring>(firstNames.begin(), firstNames.begin() + t.top.size()), t.top);
    }
    for (int turn = 0; turn < 20 && timers.NextDueIn() && *timers.NextDueIn() <= 1; ++turn) timers.Advance(1);
    EXPECT_EQ(lastCount, t.hits);
    EXPECT_EQ(Keys(withStore.GetLocalContacts()), Keys(answer));
    EXPECT_EQ(std::vector<std::wstring>(held.begin(), held.end()), Keys(answer));
  }

  // An answer that comes while the last one's slices are still being made
  // replaces them: nothing of the earlier text is left or made later.
  Answer();
  withStore.Search(L"");
  Answer();
  withStore.Search(L"l");
  store.Answer(store.lookups.size() - 1, Matching(people, L"l"));
  timers.Advance(1);
  Answer();
  withStore.Search(L"olivia");
  store.Answer(store.lookups.size() - 1, Matching(people, L"olivia"));
  for (int turn = 0; turn < 20 && timers.NextDueIn() && *timers.NextDueIn() <= 1; ++turn) timers.Advance(1);
  EXPECT_EQ(Keys(withStore.GetLocalContacts()), Keys(Matching(people, L"olivia")));
  EXPECT_EQ(std::vector<std::wstring>(held.begin(), held.end()), Keys(Matching(people, L"olivia")));
  withStore.ForceStop();
}

TEST_F(ContactListTest, ASearchWithoutAnAnswerRestartsTheManagerWhichSearchesAgain) {
  Run();
  manager.Search(L"bob");
  EXPECT_EQ(Count(Take(), "refresh"), 1u);
  // The same text again sends nothing, and is not watched.
  List().Feed(subscriptiontest::ListNotify(subscriptiontest::Rlmi(1, true, {}), {}));
  manager.Search(L"bob");
  EXPECT_EQ(Count(Take(), "refresh"), 0u);
  timers.Advance(10000);
  EXPECT_EQ(uacs.presenceLists.size(), 1u);

  // A search the server never answers: restarted after 10 s.
  manager.Search(L"carol");
  timers.Advance(9999);
  EXPECT_EQ(uacs.presenceLists.size(), 1u);
  timers.Advance(1);
  ASSERT_TRUE(Restarted(2));
  EXPECT_EQ(manager.GetCurrentQuery(), L"");
  // The new list's first report runs the saved search at once (and is not applied).
  Take();
  Notify(0, {{"bob", "Bob"}});
  EXPECT_TRUE(manager.GetRemoteContacts().empty());
  EXPECT_NE(Take().at(0).find("query=\"carol\""), std::string::npos);
  EXPECT_EQ(manager.GetCurrentQuery(), L"carol");
}

// A server whose answers never arrive (a proxy drops them): one restart,
// then the search is told failed, and nothing restarts again for as long as
// the text stays; an answer later still shows.
TEST_F(ContactListTest, ASearchUnansweredAfterTheRestartFailsAndRestartsNoMore) {
  std::vector<std::wstring> failed;
  const auto failure = manager.ConnectOnRemoteContactSearchFailed([&](const std::wstring& q) { failed.push_back(q); });
  Run();
  manager.Search(L"berg");
  timers.Advance(10000);
  ASSERT_TRUE(Restarted(2));
  Take();
  Notify(0, {{"bob", "Bob"}});
  EXPECT_NE(Take().at(0).find("query=\"berg\""), std::string::npos);
  EXPECT_TRUE(failed.empty());

  timers.Advance(9999);
  EXPECT_TRUE(failed.empty());
  timers.Advance(1);
  EXPECT_EQ(failed, std::vector<std::wstring>{L"berg"});
  for (int quiet = 0; quiet < 6; ++quiet) timers.Advance(10000);
  EXPECT_EQ(uacs.presenceLists.size(), 2u);
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(manager.GetCurrentQuery(), L"berg");

  // A late answer is the list.
  Notify(1, {{"anna", "Anna Berg"}});
  EXPECT_EQ(UserIds(manager.GetRemoteContacts()), std::vector<std::string>{"anna@example.org"});

  // Another text that goes unanswered is again first restarted for.
  manager.Search(L"ik");
  timers.Advance(10000);
  ASSERT_TRUE(Restarted(3));
  EXPECT_EQ(failed.size(), 1u);
}

TEST_F(ContactListTest, ASearchAskedForBeforeTheListStartsRunsOnceItHas) {
  manager.Search(L"bob");
  tree.Start();
  // The list's first report runs the search at once (and is not applied).
  Notify(0, {{"bob", "Bob Sandbox"}, {"carol", "Carol"}});
  EXPECT_TRUE(manager.GetRemoteContacts().empty());
  const auto sent = Take();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& line) { return line.find("query=\"bob\"") != std::string::npos; }),
            1)
      << ::testing::PrintToString(sent);
  EXPECT_EQ(manager.GetCurrentQuery(), L"bob");
}

TEST_F(ContactListTest, AListThatKeepsRefreshingRestartsAfterFiftyPolls) {
  Run();
  List().played->pending = true;
  manager.Search(L"first");
  manager.Search(L"newest");
  timers.Advance(50 * 200);
  EXPECT_EQ(uacs.presenceLists.size(), 1u);
  timers.Advance(200);
  ASSERT_TRUE(Restarted(2));
  // One second after the new start the newest query is searched for.
  Take();
  timers.Advance(1000);
  EXPECT_EQ(manager.GetCurrentQuery(), L"newest");
}

TEST_F(ContactListTest, TheHighlightSearchesAgainOnlyWhenItChanges) {
  Run();
  std::vector<bool> told;
  const auto highlight = manager.ConnectOnHighlightSettingChanged(
      [&told](const mdl::RemoteListContacts& all, bool on) {
        EXPECT_EQ(all.size(), 2u);
        told.push_back(on);
      });
  manager.SetHighlight(false);
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(Take().empty());
  manager.SetHighlight(true);
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_EQ(Count(Take(), "refresh"), 1u);  // the current query, empty, searched again
  manager.Stop();
  EXPECT_TRUE(manager.GetHighlight());
}

}  // namespace
