// What presence and dialog lists make of the notifications of a resource
// list server: the versions they take, the parts they find for each
// resource, and what they tell their owner. The notifications are fed to
// the lists as the SIP layer would hand them over; the wire is in the
// kamailio and sipp tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/list_uacs.h"
#include "engine/subscription/presence_list_subscription.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/subscription_uac.h"
#include "fake_subscription.h"
#include "list_notify.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/test/dum_rig.h"
#include "resip/stack/sip_stack.h"
#include "raw_sip_peer.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace subscriptiontest;


class FedPresenceList : public mdl::PresenceListSubscription {
 public:
  using PresenceListSubscription::PresenceListSubscription;
  void Feed(const resip::SipMessage& notify) { OnUpdated(notify.getContents()); }
  // A NOTIFY without a body.
  void FeedNothing() { OnUpdated(nullptr); }
  void FeedBody(const resip::Contents& body) { OnUpdated(&body); }
  void End(long code, const std::wstring& reason) { OnTerminated(code, reason); }
};

class FedDialogList : public mdl::DialogListSubscription {
 public:
  using DialogListSubscription::DialogListSubscription;
  void Feed(const resip::SipMessage& notify) { OnUpdated(notify.getContents()); }
};

Part PidfPart(const std::string& cid, const std::string& entity, const std::string& activity) {
  return {"<" + cid + ">", "application/pidf+xml", Pidf(entity, activity)};
}

Resource Active(const std::string& uri, const std::string& cid, const std::string& name = "") {
  return {uri, name, {{"i1", "active", cid}}};
}

std::vector<std::string> Uris(const mdl::PresentityMap& map) {
  std::vector<std::string> uris;
  for (const auto& [uri, presentity] : map) uris.push_back(resip::Data::from(uri).str());
  return uris;
}

class ListTest : public testing::Test {
 protected:
  ListTest() {
    changed_ = list.ConnectOnPresentitiesChanged([this](const mdl::PresentityMap& added, const mdl::PresentityMap& removed) {
      ++notices;
      lastAdded = Uris(added);
      lastRemoved = Uris(removed);
    });
  }

  std::string Activity(const char* uri) const {
    const auto all = list.GetPresentities();
    const auto found = all.find(resip::Uri(resip::Data(uri)));
    return found == all.end() ? "none" : brisol::WideToUtf8(found->second->GetActivity());
  }

  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"presence", dum, timers};
  std::vector<std::string> log;
  boost::shared_ptr<FakeSubscription> subscription = boost::make_shared<FakeSubscription>(uac, log);
  FedPresenceList list{subscription, mdl::NotificationCentre::Instance()};
  int notices = 0;
  std::vector<std::string> lastAdded;
  std::vector<std::string> lastRemoved;
  mdl::IPresenceListSubscription::PresentitiesChangedSignal::Connection changed_;
};

// After a first full document of version 5, which documents are taken.
struct VersionRow {
  const char* name;
  int version;
  bool full;
  bool taken;
  bool refreshed;
};

class ListVersionTest : public ListTest, public testing::WithParamInterface<VersionRow> {};

TEST_P(ListVersionTest, TakesTheNextVersionAndAFullDocumentAfterAGap) {
  list.Feed(ListNotify(Rlmi(5, true, {Active(kBob, "b1")}), {PidfPart("b1", kBob, "available")}));
  ASSERT_EQ(Activity(kBob), "available");
  const VersionRow& row = GetParam();
  list.Feed(ListNotify(Rlmi(row.version, row.full, {Active(kBob, "b2")}), {PidfPart("b2", kBob, "busy")}));
  EXPECT_EQ(Activity(kBob), row.taken ? "busy" : "available");
  EXPECT_EQ(notices, row.taken ? 2 : 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "refresh"), row.refreshed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, ListVersionTest,
                         testing::Values(VersionRow{"next partial", 6, false, true, false},
                                         VersionRow{"repeated", 5, true, false, false},
                                         VersionRow{"older", 4, true, false, false},
                                         VersionRow{"gap partial", 7, false, false, true},
                                         VersionRow{"gap full", 9, true, true, false}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Which part a resource's instance finds, by its Content-ID.
struct PartRow {
  const char* name;
  std::vector<Instance> instances;
  std::vector<Part> parts;
  const char* activity;  // "none": the resource got no presentity
};

class ListPartTest : public ListTest, public testing::WithParamInterface<PartRow> {};

TEST_P(ListPartTest, AnInstanceFindsThePartItsContentIdNames) {
  const PartRow& row = GetParam();
  list.Feed(ListNotify(Rlmi(1, true, {{kBob, "Bob", row.instances}}), row.parts));
  EXPECT_EQ(Activity(kBob), row.activity);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ListPartTest,
    testing::Values(
        PartRow{"bracketed", {{"i1", "active", "x@h"}}, {PidfPart("x@h", kBob, "available")}, "available"},
        PartRow{"bare", {{"i1", "active", "x@h"}}, {{"x@h", "application/pidf+xml", Pidf(kBob, "busy")}}, "none"},
        PartRow{"other case", {{"i1", "active", "x@h"}}, {PidfPart("X@h", kBob, "busy")}, "none"},
        PartRow{"no cid", {{"i1", "active", ""}}, {PidfPart("x@h", kBob, "busy")}, "none"},
        PartRow{"first instance by id",
                {{"i2", "active", "b@h"}, {"i1", "active", "a@h"}},
                {PidfPart("b@h", kBob, "busy"), PidfPart("a@h", kBob, "away")},
                "away"},
        PartRow{"first part of a content id",
                {{"i1", "active", "x@h"}},
                {PidfPart("x@h", kBob, "away"), PidfPart("x@h", kBob, "busy")},
                "away"},
        PartRow{"pending", {{"i1", "pending", "x@h"}}, {PidfPart("x@h", kBob, "lunch")}, "lunch"},
        PartRow{"not a presence document",
                {{"i1", "active", "x@h"}},
                {{"<x@h>", "text/plain", "hello"}},
                "none"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(ListTest, AFullDocumentDropsWhatItDoesNotListAndAPartialOneKeepsIt) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b"), Active(kCarol, "c")}),
                       {PidfPart("b", kBob, "available"), PidfPart("c", kCarol, "busy")}));
  EXPECT_EQ(lastAdded, (std::vector<std::string>{kBob, kCarol}));
  std::vector<std::pair<long, std::wstring>> bobEnds;
  auto bobEnded = list.GetPresentities().begin()->second->ConnectOnTerminated(
      [&](long code, const std::wstring& reason) { bobEnds.emplace_back(code, reason); });

  list.Feed(ListNotify(Rlmi(2, false, {Active(kCarol, "c2")}), {PidfPart("c2", kCarol, "away")}));
  EXPECT_EQ(Activity(kBob), "available");
  EXPECT_EQ(Activity(kCarol), "away");
  EXPECT_TRUE(lastAdded.empty());
  EXPECT_TRUE(lastRemoved.empty());

  // Listed without a part for it: the resource is gone as well.
  list.Feed(ListNotify(Rlmi(3, true, {{kBob, "", {{"i1", "active", ""}}}, Active(kCarol, "c3")}),
                       {PidfPart("c3", kCarol, "lunch")}));
  EXPECT_EQ(Activity(kBob), "none");
  EXPECT_EQ(lastRemoved, std::vector<std::string>{kBob});
  EXPECT_EQ(bobEnds, (std::vector<std::pair<long, std::wstring>>{{0, L""}}));
  EXPECT_EQ(notices, 3);
}

TEST_F(ListTest, ATerminatedInstanceRemovesItsResourceAndANewOneNeverAppears) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b")}), {PidfPart("b", kBob, "available")}));
  list.Feed(ListNotify(Rlmi(2, false, {{kBob, "", {{"i1", "terminated", "b2"}}}, {kCarol, "", {{"i1", "terminated", "c"}}}}),
                       {PidfPart("b2", kBob, "busy"), PidfPart("c", kCarol, "busy")}));
  EXPECT_EQ(lastRemoved, std::vector<std::string>{kBob});
  EXPECT_TRUE(lastAdded.empty());
  EXPECT_TRUE(list.GetPresentities().empty());
  // A notification that changes nothing is told as well.
  list.Feed(ListNotify(Rlmi(3, false, {}), {}));
  EXPECT_EQ(notices, 3);
}

// A resource that first came without a presence document (or with one that
// did not read) gets its presentity once one comes.
TEST_F(ListTest, AResourceWithoutADocumentIsAddedWhenItsFirstDocumentComes) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b")}), {{"<b>", "text/plain", "hello"}}));
  EXPECT_EQ(Activity(kBob), "none");
  list.Feed(ListNotify(Rlmi(2, false, {Active(kBob, "b2")}), {{"<b2>", "application/pidf+xml", "<presence"}}));
  EXPECT_EQ(Activity(kBob), "none");
  list.Feed(ListNotify(Rlmi(3, false, {Active(kBob, "b3")}), {PidfPart("b3", kBob, "available")}));
  EXPECT_EQ(Activity(kBob), "available");
  EXPECT_EQ(lastAdded, std::vector<std::string>{kBob});
}

// One resource's document that does not read costs it nothing but that
// document: it keeps its last one, and the others of the same notification
// are applied and told.
TEST_F(ListTest, ADocumentThatDoesNotReadKeepsItsResourcesLastAndSparesTheOthers) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b")}), {PidfPart("b", kBob, "available")}));
  list.Feed(ListNotify(Rlmi(2, false, {Active(kBob, "b2"), Active(kCarol, "c")}),
                       {{"<b2>", "application/pidf+xml", "<presence><tuple"}, PidfPart("c", kCarol, "busy")}));
  EXPECT_EQ(Activity(kBob), "available");
  EXPECT_EQ(Activity(kCarol), "busy");
  EXPECT_EQ(lastAdded, std::vector<std::string>{kCarol});
  EXPECT_EQ(notices, 2);
}

TEST_F(ListTest, AnEndTerminatesEveryPresentityAndTheNextDocumentIsTakenWhateverItsVersion) {
  list.Feed(ListNotify(Rlmi(8, true, {Active(kBob, "b"), Active(kCarol, "c")}),
                       {PidfPart("b", kBob, "available"), PidfPart("c", kCarol, "busy")}));
  std::vector<long> codes;
  std::vector<mdl::Presentity::TerminatedSignal::Connection> ends;
  for (const auto& [uri, presentity] : list.GetPresentities()) {
    ends.push_back(presentity->ConnectOnTerminated([&](long code, const std::wstring&) { codes.push_back(code); }));
  }
  list.End(403, L"rejected");
  EXPECT_EQ(codes, (std::vector<long>{403, 403}));
  EXPECT_TRUE(list.GetPresentities().empty());
  list.Feed(ListNotify(Rlmi(1, false, {Active(kBob, "b")}), {PidfPart("b", kBob, "away")}));
  EXPECT_EQ(Activity(kBob), "away");
}

TEST_F(ListTest, TheRelatedListFollowsEachNotification) {
  resip::Uri related;
  EXPECT_FALSE(list.GetRelatedUri(related));
  list.Feed(ListNotify(Rlmi(1, true, {}, "sip:alice-dialogs@example.com"), {}));
  ASSERT_TRUE(list.GetRelatedUri(related));
  EXPECT_EQ(resip::Data::from(related).str(), "sip:alice-dialogs@example.com");
  list.Feed(ListNotify(Rlmi(2, false, {}), {}));
  EXPECT_FALSE(list.GetRelatedUri(related));
}

// What a search asks of the dialog (once it has had its first
// notification): a body on its SUBSCRIBEs and a refresh.
TEST_F(ListTest, ASearchRidesOnTheSubscribesFromARefreshOnAndAnEmptyOneEndsIt) {
  list.FeedNothing();
  log.clear();
  list.SetSearchFilter(L"smi", false);
  list.SetSearchFilter(L"smi", false);
  list.SetSearchFilter(L"smi", true);
  list.SetSearchFilter(L"", true);
  list.SetSearchFilter(L"", true);
  ASSERT_EQ(log.size(), 8u);
  EXPECT_NE(log[0].find("query=\"smi\""), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("highlight=\"false\""), std::string::npos) << log[0];
  EXPECT_NE(log[2].find("highlight=\"true\""), std::string::npos) << log[2];
  EXPECT_EQ((std::vector<std::string>{log[1], log[3], log[4], log[5], log[6], log[7]}),
            (std::vector<std::string>{"refresh", "refresh", "no contents", "refresh", "no contents", "refresh"}));
  EXPECT_EQ(list.GetSearchFilter(), L"");
}

// The server answers a SUBSCRIBE with the list's full state; a partial
// document (an entry's news, maybe sent before the server read the
// SUBSCRIBE) answers nothing, and a dialog that ended answers nothing more.
TEST_F(ListTest, ARefreshIsAnsweredByTheFullStateNotByAnEntrysNews) {
  const auto bob = [](int version, bool full, const char* activity) {
    return ListNotify(Rlmi(version, full, {Active(kBob, "b")}), {PidfPart("b", kBob, activity)});
  };
  list.Feed(bob(1, true, "available"));
  EXPECT_FALSE(list.IsRefreshRequestPending());
  list.SetSearchFilter(L"smi", false);
  EXPECT_TRUE(list.IsRefreshRequestPending());
  list.Feed(bob(2, false, "busy"));
  EXPECT_EQ(Activity(kBob), "busy");
  EXPECT_TRUE(list.IsRefreshRequestPending());
  list.Feed(ListNotify(Rlmi(3, true, {Active(kCarol, "c")}), {PidfPart("c", kCarol, "available")}));
  EXPECT_FALSE(list.IsRefreshRequestPending());

  // Versions missed: the full state asked for is awaited in the same way.
  log.clear();
  list.Feed(bob(5, false, "away"));
  EXPECT_EQ(log, std::vector<std::string>{"refresh"});
  EXPECT_TRUE(list.IsRefreshRequestPending());
  list.Feed(bob(6, true, "away"));
  EXPECT_FALSE(list.IsRefreshRequestPending());

  list.SetSearchFilter(L"", false);
  ASSERT_TRUE(list.IsRefreshRequestPending());
  list.End(403, L"rejected");
  EXPECT_FALSE(list.IsRefreshRequestPending());
}

// The full state of a list of `uris`, each available.
resip::SipMessage FullState(int version, const std::vector<const char*>& uris) {
  std::vector<Resource> resources;
  std::vector<Part> parts;
  for (const char* uri : uris) {
    const std::string cid = std::string("c") + std::to_string(resources.size());
    resources.push_back(Active(uri, cid));
    parts.push_back(PidfPart(cid, uri, "available"));
  }
  return ListNotify(Rlmi(version, true, resources), parts);
}

// A search asked for while the dialog can take no refresh (typed just
// after sign-in, before the server answered the SUBSCRIBE; or while the
// refresh of the text before is on its way): the full state that comes
// next answers the SUBSCRIBE, not the search, which stays pending; its
// refresh goes out after that notification, and only its full state ends
// the wait. Before, the whole list was taken as the search's answer, and
// Return on a name the search had narrowed to one found "several".
TEST_F(ListTest, ASearchAskedForBeforeTheDialogTakesARefreshGoesOutAfterTheNextNotification) {
  // The empty filter a list starts with is the one its SUBSCRIBE carries:
  // nothing is owed.
  subscription->refreshes = false;
  list.SetSearchFilter(L"", false);
  EXPECT_FALSE(list.IsRefreshRequestPending());
  list.SetSearchFilter(L"bo", false);
  EXPECT_TRUE(list.IsRefreshRequestPending());
  // Cleared, and cleared again, meanwhile: a filter is owed still.
  list.SetSearchFilter(L"", false);
  list.SetSearchFilter(L"", false);
  EXPECT_TRUE(list.IsRefreshRequestPending());
  list.SetSearchFilter(L"bo", false);
  subscription->refreshes = true;
  log.clear();
  list.Feed(FullState(0, {kBob, kCarol}));
  EXPECT_EQ(log, std::vector<std::string>{"refresh"}) << "the search's refresh follows the first full state";
  EXPECT_TRUE(list.IsRefreshRequestPending()) << "the first full state answered the SUBSCRIBE, not the search";
  list.Feed(FullState(1, {kBob}));
  EXPECT_FALSE(list.IsRefreshRequestPending());
  EXPECT_EQ(Uris(list.GetPresentities()), std::vector<std::string>{kBob});

  // Owed, then the dialog ends: nothing is awaited of it any more.
  subscription->refreshes = false;
  list.SetSearchFilter(L"car", false);
  EXPECT_TRUE(list.IsRefreshRequestPending());
  list.End(503, L"gone");
  EXPECT_FALSE(list.IsRefreshRequestPending());
}

// The stack takes a refresh as soon as the dialog's SUBSCRIBE has gone,
// before the server's first notification; the full state on its way then
// answers that SUBSCRIBE (no filter), not the refresh. A search typed just
// after sign-in goes out once the first notification has come, and waits
// for its own full state: before, the first one ended the wait, and Return
// on "echo" found the whole list and said several contacts matched.
TEST_F(ListTest, ASearchTypedBeforeTheFirstNotificationWaitsForItsOwnFullState) {
  list.SetSearchFilter(L"bo", false);
  EXPECT_TRUE(list.IsRefreshRequestPending());
  EXPECT_EQ(std::count(log.begin(), log.end(), "refresh"), 0) << "no refresh before the first notification";
  list.Feed(FullState(0, {kBob, kCarol}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "refresh"), 1);
  EXPECT_TRUE(list.IsRefreshRequestPending()) << "the first full state answered the SUBSCRIBE";
  list.Feed(FullState(1, {kBob}));
  EXPECT_FALSE(list.IsRefreshRequestPending());
  EXPECT_EQ(Uris(list.GetPresentities()), std::vector<std::string>{kBob});

  // A dialog made again has its first notification to come too.
  list.End(503, L"gone");
  list.SetSearchFilter(L"car", false);
  EXPECT_EQ(std::count(log.begin(), log.end(), "refresh"), 1);
  EXPECT_TRUE(list.IsRefreshRequestPending());
}

// A NOTIFY without a body (the plain presence service's answer for a user
// whom the server keeps no list) is a list of no one: it answers the
// SUBSCRIBE and a refresh, takes away whom an earlier state listed, and the
// next document is taken whatever its version. Before, it was refused as of
// an unknown type, and the search it answered was never seen answered.
struct EmptyRow {
  const char* name;
  bool listedBefore;     // bob and carol, version 8, first
  bool searchingBefore;  // a search's refresh awaited
  std::vector<std::string> removed;
};

class EmptyListTest : public ListTest, public testing::WithParamInterface<EmptyRow> {};

TEST_P(EmptyListTest, ANotifyWithoutABodyIsTheFullStateOfAnEmptyList) {
  const EmptyRow& row = GetParam();
  if (row.listedBefore) {
    list.Feed(ListNotify(Rlmi(8, true, {Active(kBob, "b"), Active(kCarol, "c")}),
                         {PidfPart("b", kBob, "available"), PidfPart("c", kCarol, "busy")}));
  }
  // The dialog's first notification answers its SUBSCRIBE: a search waits
  // for the one after it.
  if (row.searchingBefore && !row.listedBefore) list.FeedNothing();
  if (row.searchingBefore) {
    list.SetSearchFilter(L"smi", false);
    ASSERT_TRUE(list.IsRefreshRequestPending());
  }
  const int before = notices;
  ASSERT_NO_THROW(list.FeedNothing());
  EXPECT_EQ(notices, before + 1);
  EXPECT_TRUE(lastAdded.empty());
  EXPECT_EQ(lastRemoved, row.removed);
  EXPECT_TRUE(list.GetPresentities().empty());
  EXPECT_FALSE(list.IsRefreshRequestPending());
  list.Feed(ListNotify(Rlmi(1, false, {Active(kBob, "b1")}), {PidfPart("b1", kBob, "away")}));
  EXPECT_EQ(Activity(kBob), "away");
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, EmptyListTest,
    testing::Values(EmptyRow{"first_answer", false, false, {}}, EmptyRow{"answer_to_a_search", false, true, {}},
                    EmptyRow{"after_a_list", true, false, {kBob, kCarol}},
                    EmptyRow{"a_search_after_a_list", true, true, {kBob, kCarol}}),
    [](const auto& info) { return std::string(info.param.name); });

// A body that is no resource list is still refused (415 on the wire).
TEST_F(ListTest, ABodyThatIsNoListIsOfAnUnknownType) {
  const std::unique_ptr<resip::Contents> pidf =
      resip::Contents::createContents(resip::Mime("application", "pidf+xml"), resip::Data(Pidf(kBob, "away")));
  ASSERT_TRUE(pidf);
  EXPECT_THROW(list.FeedBody(*pidf), mdl::ISubscription::UnknownMediaTypeException);
  EXPECT_EQ(notices, 0);
}

// The dialog states of a list.
class DialogListTest : public testing::Test {
 protected:
  DialogListTest() {
    added_ = list.ConnectOnDialogsAdded([this](const mdl::DialogsMap& map) { Note("added", map); });
    terminated_ = list.ConnectOnDialogsTerminated([this](const mdl::DialogsMap& map) { Note("terminated", map); });
  }

  void Note(const std::string& what, const mdl::DialogsMap& map) {
    std::string text = what;
    for (const auto& [uri, dialogs] : map) text += " " + resip::Data::from(uri).str() + (dialogs.lock() ? "" : "(gone)");
    notices.push_back(text);
  }

  static Part DialogPart(const std::string& cid, const std::string& entity, int version, bool full,
                         const std::vector<std::pair<std::string, std::string>>& dialogs) {
    return {"<" + cid + ">", "application/dialog-info+xml", DialogInfoDocument(entity, version, full, dialogs)};
  }

  std::size_t Dialogs(const char* uri) const {
    const auto all = list.GetDialogs();
    const auto found = all.find(resip::Uri(resip::Data(uri)));
    const auto dialogs = found == all.end() ? nullptr : found->second.lock();
    return dialogs ? dialogs->GetDialogs().size() : 0;
  }

  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"dialog", dum, timers};
  std::vector<std::string> log;
  boost::shared_ptr<FakeSubscription> subscription = boost::make_shared<FakeSubscription>(uac, log);
  FedDialogList list{subscription, mdl::NotificationCentre::Instance()};
  std::vector<std::string> notices;
  mdl::IDialogListSubscription::DialogsSignal::Connection added_;
  mdl::IDialogListSubscription::DialogsSignal::Connection terminated_;
};

TEST_F(DialogListTest, TellsAddedStatesBeforeEndedOnesAndNothingWhenNothingChanged) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b")}), {DialogPart("b", kBob, 1, true, {{"d1", "confirmed"}})}));
  list.Feed(ListNotify(Rlmi(2, false, {Active(kBob, "b2")}), {DialogPart("b2", kBob, 2, false, {{"d1", "confirmed"}})}));
  list.Feed(ListNotify(Rlmi(3, true, {Active(kCarol, "c")}), {DialogPart("c", kCarol, 1, true, {{"d2", "early"}})}));
  EXPECT_EQ(notices, (std::vector<std::string>{"added sip:bob@example.com", "added sip:carol@example.com",
                                               "terminated sip:bob@example.com"}));
  EXPECT_EQ(Dialogs(kCarol), 1u);
}

// One resource's documents were missed: the list asks for its full state,
// and what the same notification told of the others is applied and told.
TEST_F(DialogListTest, AGapInOneResourceAsksForTheFullStateAndSparesTheOthers) {
  list.Feed(ListNotify(Rlmi(1, true, {Active(kBob, "b")}), {DialogPart("b", kBob, 1, true, {{"d1", "confirmed"}})}));
  list.Feed(ListNotify(Rlmi(2, false, {Active(kBob, "b2"), Active(kCarol, "c")}),
                       {DialogPart("b2", kBob, 5, false, {{"d1", "terminated"}}),
                        DialogPart("c", kCarol, 1, true, {{"d2", "early"}})}));
  EXPECT_EQ(notices, (std::vector<std::string>{"added sip:bob@example.com", "added sip:carol@example.com"}));
  EXPECT_EQ(Dialogs(kBob), 1u);
  EXPECT_EQ(Dialogs(kCarol), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"refresh"});
  // The full state of the list brings bob up to date.
  list.Feed(ListNotify(Rlmi(3, true, {Active(kBob, "b3"), Active(kCarol, "c3")}),
                       {DialogPart("b3", kBob, 6, true, {}), DialogPart("c3", kCarol, 2, true, {{"d2", "early"}})}));
  EXPECT_EQ(Dialogs(kBob), 0u);
}

// A SIP stack that subscribes to presence lists and takes their
// notifications, as the user agent sets it up.
struct WireRig {
  WireRig() {
    rig.master->addSupportedMethod(resip::NOTIFY);
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("multipart", "related"));
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "rlmi+xml"));
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "pidf+xml"));
    rig.dum.addClientSubscriptionHandler("presence", &presence);
    rig.dum.process();
  }
  dumtest::DumRig rig;
  mdl::PresenceListUac lists{rig.dum};
  mdl::SubscriptionUac presence{L"presence", rig.dum};
};

// Over the wire: a notification after a gap brings a refresh of the list's
// subscription, whose full state the list then takes.
TEST(ListOnTheWire, AGapBringsARefreshWhoseFullStateTheListTakes) {
  using namespace std::chrono_literals;
  WireRig wire;
  dumtest::DumRig& rig = wire.rig;
  mdl::PresenceListUac& lists = wire.lists;
  sipfixture::SippPeer sipp("uas_presence_list.xml");
  const auto list = lists.CreatePresenceListSubscription(
      resip::Uri(resip::Data("sip:alice-list@" + sipp.Address() + ";transport=tcp")), rig.profile);
  std::vector<std::string> activities;
  std::optional<std::pair<long, std::wstring>> end;
  auto changed = list->ConnectOnPresentitiesChanged([&](const mdl::PresentityMap&, const mdl::PresentityMap&) {
    for (const auto& [uri, presentity] : list->GetPresentities()) {
      activities.push_back(brisol::WideToUtf8(presentity->GetName() + L" " + presentity->GetActivity()));
    }
  });
  auto ended = list->ConnectOnTerminated([&](long code, const std::wstring& reason) { end.emplace(code, reason); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return end.has_value(); }, 15s)) << sipp.Messages();
  EXPECT_EQ(activities, (std::vector<std::string>{"Bob available", "Bob busy"}));
  EXPECT_EQ(*end, std::make_pair(0L, std::wstring(L"noresource")));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// A list server that sends the full state of a list of 2000 in one NOTIFY
// of more than 2 MB: the program takes it whole, answers it and has every
// member.
TEST(ListOnTheWire, TheFullStateOfTwoThousandMembersIsTakenInOneNotify) {
  using namespace std::chrono_literals;
  WireRig wire;
  dumtest::DumRig& rig = wire.rig;
  mdl::PresenceListUac& lists = wire.lists;
  sipfixture::RawRegistrar server;
  const std::string list = "sip:alice-list@127.0.0.1:" + std::to_string(server.Port());
  const auto subscription = lists.CreatePresenceListSubscription(resip::Uri(resip::Data(list + ";transport=tcp")),
                                                                 rig.profile);
  const auto subscribe = [&]() -> std::string {
    server.Pump();
    if (server.Connections() == 0) return {};
    for (const std::string& m : server.Connection(0).Messages()) {
      if (m.rfind("SUBSCRIBE ", 0) == 0) return m;
    }
    return {};
  };
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !subscribe().empty(); }, 10s));
  const std::string request = subscribe();
  using sipfixture::RawClient;
  const std::string contact = RawClient::Header(request, "Contact");
  const std::string target = contact.substr(contact.find('<') + 1, contact.find('>') - contact.find('<') - 1);
  const std::string here = "127.0.0.1:" + std::to_string(server.Port());
  std::string ok = "SIP/2.0 200 OK\r\n";
  for (const std::string& via : RawClient::Headers(request, "Via")) ok += "Via: " + via + "\r\n";
  ok += "From: " + RawClient::Header(request, "From") + "\r\nTo: " + RawClient::Header(request, "To") +
        ";tag=list\r\nCall-ID: " + RawClient::Header(request, "Call-ID") + "\r\nCSeq: " +
        RawClient::Header(request, "CSeq") + "\r\nContact: <sip:rls@" + here +
        ";transport=tcp>\r\nExpires: 600\r\nRequire: eventlist\r\nContent-Length: 0\r\n\r\n";
  std::vector<std::string> members;
  for (int n = 1; n <= 2000; ++n) members.push_back("sip:u" + std::to_string(n) + "@127.0.0.1");
  const ListBody state = KamailioListBody(list, members, 1, true);
  ASSERT_GT(state.body.size(), 2u << 20);
  const std::string notify = "NOTIFY " + target + " SIP/2.0\r\nVia: SIP/2.0/TCP " + here +
                             ";branch=z9hG4bK-list-1\r\nMax-Forwards: 70\r\nFrom: " +
                             RawClient::Header(request, "To") + ";tag=list\r\nTo: " +
                             RawClient::Header(request, "From") + "\r\nCall-ID: " +
                             RawClient::Header(request, "Call-ID") + "\r\nCSeq: 1 NOTIFY\r\nContact: <sip:rls@" +
                             here + ";transport=tcp>\r\nEvent: presence\r\nSubscription-State: active;expires=600\r\n"
                             "Require: eventlist\r\nContent-Type: " + state.type + "\r\nContent-Length: " +
                             std::to_string(state.body.size()) + "\r\n\r\n" + state.body;
  RawClient& connection = server.Connection(0);
  connection.Send(ok + notify);
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        server.Pump();
        return subscription->GetPresentities().size() == members.size() || connection.Closed();
      },
      30s))
      << subscription->GetPresentities().size() << " members";
  EXPECT_EQ(subscription->GetPresentities().size(), members.size());
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        server.Pump();
        return !connection.FinalResponseTo("NOTIFY").empty();
      },
      10s));
  EXPECT_EQ(connection.FinalResponseTo("NOTIFY").rfind("SIP/2.0 200 ", 0), 0u) << connection.FinalResponseTo("NOTIFY");
}

}  // namespace
