// The contact service against the fake server's contact endpoints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/contact/list_contact.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/data.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using mdl::contact::ContactDocument;
using testsupport::FakeAnswer;

// What one call reported.
struct ContactReport {
  // Counted rather than flagged, so that a second report for the same call would show.
  int count = 0;
  // No report yet: the codes that the tests expect are all positive.
  long status = -1;
  boost::shared_ptr<ContactDocument> document;
  boost::shared_ptr<mdl::contact::ServerContactDocument> server;
};

// Members are built in the order declared, so the server finds its directory and the manager its
// account. The manager therefore exists before the constructor body fills in the account, which
// has to be done before Start. Destruction runs the other way, with the manager going before what
// it uses.
class ContactManagerTest : public ::testing::Test {
 protected:
  ContactManagerTest() {
    access_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    access_->domain = L"example.org";
    access_->userId = L"alice";
    // The plus sign makes the ticket show whether it is escaped in the query; it must match the
    // ticket given to the server below.
    access_->ticket = L"T+1";
    server_.SetState(R"({"contacts": {"tickets": ["T+1"], "directory": {"size": 20, "domain": "example.org",
        "named": [["bob", "Bob Sandbox"]]}, "personal": {"example.org/alice": {"c1": {"firstname": "Carol",
        "lastname": "Lund", "showInDefaultContactList": "true"}}}}})");
    manager_->Start();
  }
  ~ContactManagerTest() override { manager_->Stop(); }

  // The slot holds a reference, so the report has to outlive the connection. The tests declare the
  // report first, which makes the connection go first.
  mdl::contact::IContactManager::ContactSignal::Slot Into(ContactReport& report) {
    return [&report](long status, boost::shared_ptr<ContactDocument> document) {
      ++report.count;
      report.status = status;
      report.document = document;
    };
  }
  // The count is a lower bound: the loop stops once it is reached, and a test that cares about
  // extra reports must check the count itself.
  static bool Wait(const ContactReport& report, int count = 1) {
    return testsupport::RunLoopUntil([&report, count] { return report.count >= count; });
  }
  std::vector<testsupport::RecordedRequest> Sent(const std::string& path) const { return server_.RequestsTo(path); }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "tests");
  boost::shared_ptr<httptest::FakeApiAccess> access_ = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::contact::ContactManager> manager_ = mdl::contact::ContactManager::Create(http_, access_);
};

TEST_F(ContactManagerTest, ReadsOfOnePendingContactShareOneExchange) {
  ContactReport first, second, server;
  const auto a = manager_->GetPersonalContact(L"c1", Into(first));
  const auto b = manager_->GetPersonalContact(L"c1", Into(second));
  // The server's information under the same text is another kind: its own
  // exchange, and both kinds are answered.
  const auto c = manager_->GetServerContact(L"c1", [&server](long status, auto) {
    ++server.count;
    server.status = status;
  });
  // The waits run one after another, and one whose report came during an earlier wait is satisfied
  // by the count it already has.
  ASSERT_TRUE(Wait(first) && Wait(second) && Wait(server));
  EXPECT_EQ(Sent("/api/personal_contacts/user/example.org/alice/c1").size(), 1u);
  EXPECT_EQ(first.status, 200);
  // Both listeners get the same object, not equal copies, so a change made by one is seen by the
  // other.
  EXPECT_EQ(second.document, first.document);
  EXPECT_EQ(first.document->firstName, L"Carol");
  EXPECT_TRUE(first.document->showInDefaultContactList);
  EXPECT_EQ(server.status, 404);  // no such person in the directory
  const auto sent = Sent("/api/personal_contacts/user/example.org/alice/c1").at(0);
  // The value is compared as sent. A bare plus in a query is commonly read as a space, so T+1 has
  // to travel as T%2B1.
  EXPECT_EQ(sent.QueryValue("t"), "T%2B1");
  EXPECT_EQ(sent.Header("Accept"), "application/xml; charset=utf-8");
  EXPECT_EQ(manager_->PendingCount(), 0u);
}

TEST_F(ContactManagerTest, WritesTellTheServicesListenersOnEverySuccess) {
  // One list for the three signals, so that their order is checked along with their content.
  std::vector<std::wstring> events;
  const auto created = manager_->ConnectContactCreated(
      [&events](boost::shared_ptr<ContactDocument> d) { events.push_back(L"created " + d->contactId); });
  const auto updated = manager_->ConnectContactUpdated(
      [&events](boost::shared_ptr<ContactDocument> d) { events.push_back(L"updated " + d->lastName); });
  const auto deleted = manager_->ConnectContactDeleted([&events](std::wstring id) { events.push_back(L"deleted " + id); });

  auto document = boost::make_shared<ContactDocument>();
  document->firstName = L"Dagny";
  document->lastName = L"Ek";
  ContactReport create;
  const auto c = manager_->CreatePersonalContact(document, Into(create));
  ASSERT_TRUE(Wait(create));
  EXPECT_EQ(create.status, 201);  // a success like any 2xx
  ASSERT_NE(create.document, nullptr);
  // The document sent had no id; this one comes from the answer and is what the later calls need.
  const std::wstring cid = create.document->contactId;
  EXPECT_EQ(cid, L"c1");
  const auto posted = Sent("/api/personal_contacts/user/example.org/alice").at(0);
  EXPECT_EQ(posted.Header("Content-Type"), "application/xml; charset=utf-8");
  EXPECT_NE(posted.body.find("<firstname>Dagny</firstname>"), std::string::npos);

  // The received document is edited and sent back, so the update carries the id it was given.
  create.document->lastName = L"Engdahl";
  ContactReport update, firstDelete, secondDelete;
  const auto u = manager_->UpdatePersonalContact(create.document, Into(update));
  // Writes never join: each sends its own.
  const auto d1 = manager_->DeletePersonalContact(cid, Into(firstDelete));
  const auto d2 = manager_->DeletePersonalContact(cid, Into(secondDelete));
  ASSERT_TRUE(Wait(update) && Wait(firstDelete) && Wait(secondDelete));
  EXPECT_EQ(update.status, 200);
  EXPECT_EQ(update.document->lastName, L"Engdahl");
  EXPECT_EQ(firstDelete.status, 204);
  EXPECT_EQ(firstDelete.document, nullptr);
  EXPECT_EQ(secondDelete.status, 404);
  // Four writes but three events: the second delete met a 404, and a failed write tells the
  // service's listeners nothing.
  EXPECT_EQ(events, (std::vector<std::wstring>{L"created c1", L"updated Engdahl", L"deleted c1"}));
}

TEST_F(ContactManagerTest, AnswersThatDoNotReadAreFailuresAndEmptyOnesNothing) {
  struct Case {
    const char* variant;
    long status;
    bool document;
  };
  // An unreadable answer is reported as 500 with a partial document, an empty one keeps its 200
  // without a document, and a refusal passes its own status on.
  const Case cases[] = {
      {R"({"malformed": ["personal"]})", 500, true},  // with what was read
      {R"({"empty": ["personal"]})", 200, false},
      {R"({"refuse": [503]})", 503, false},
  };
  for (const Case& c : cases) {
    // Adding 1 skips the variant's opening brace, so its key lands inside "contacts": the text
    // goes on with "malformed": ["personal"], the variant's own closing brace ends "contacts", and
    // the last brace ends the whole object.
    server_.SetState(R"({"contacts": {"tickets": ["T+1"], "personal": {"example.org/alice": {"c1": {"firstname":
        "Carol"}}}, )" + std::string(c.variant + 1) + "}");
    // A fresh report for each pass, so a status left by the previous case cannot satisfy the wait.
    ContactReport report;
    const auto connection = manager_->GetPersonalContact(L"c1", Into(report));
    ASSERT_TRUE(Wait(report)) << c.variant;
    EXPECT_EQ(report.status, c.status) << c.variant;
    EXPECT_EQ(report.document != nullptr, c.document) << c.variant;
  }
  // Without an answer at all: the transfer's code.
  server_.Script("GET", "/api/personal_contacts/user/example.org/alice/c1", FakeAnswer::Close());
  ContactReport unreachable;
  const auto connection = manager_->GetPersonalContact(L"c1", Into(unreachable));
  ASSERT_TRUE(Wait(unreachable));
  // HTTP statuses start at 100, so a value from 1 to 99 can only be a transfer code.
  EXPECT_GT(unreachable.status, 0);
  EXPECT_LT(unreachable.status, 100);
}

TEST_F(ContactManagerTest, ACallerThatLeavesHearsNothingTheServiceStillDoes) {
  int deletes = 0;
  // This connection is kept, unlike the caller's below, and so is the one way to learn that the
  // delete was carried out.
  const auto deleted = manager_->ConnectContactDeleted([&deletes](std::wstring) { ++deletes; });
  ContactReport dropped;
  manager_->DeletePersonalContact(L"c1", Into(dropped));  // the connection is dropped at once
  // Waiting on the dropped report would never end well; the service's own event marks the moment
  // when it would have been called.
  ASSERT_TRUE(testsupport::RunLoopUntil([&deletes] { return deletes == 1; }));
  EXPECT_EQ(dropped.count, 0);
}

TEST_F(ContactManagerTest, AStoppedServiceDropsWhatIsPending) {
  // The delay keeps the answer outstanding while the service is stopped.
  server_.Script("GET", "/api/personal_contacts/user/example.org/alice/c1", FakeAnswer(200).Delay(300));
  ContactReport report;
  const auto connection = manager_->GetPersonalContact(L"c1", Into(report));
  // The exchange is in the table as soon as the call returns, before the loop has run.
  EXPECT_EQ(manager_->PendingCount(), 1u);
  manager_->Stop();
  EXPECT_EQ(manager_->PendingCount(), 0u);
  // The late answer reaches nobody: the queue's next exchange comes and goes.
  manager_->Start();
  // A stopped service can be started again, and the new exchange has to succeed for the silence of
  // the old one to mean anything.
  ContactReport next;
  const auto again = manager_->GetServerContact(L"bob", [&next](long status, auto) {
    ++next.count;
    next.status = status;
  });
  ASSERT_TRUE(Wait(next));
  EXPECT_EQ(next.status, 200);
  EXPECT_EQ(report.count, 0);

  // Stopped before it ever started, a service keeps its table.
  auto idle = mdl::contact::ContactManager::Create(http_, access_);
  const auto pending = idle->GetPersonalContact(L"c1", Into(report));
  idle->Stop();
  EXPECT_EQ(idle->PendingCount(), 1u);
}

TEST_F(ContactManagerTest, TheBuddyListAnswersWithItsStatusAlone) {
  std::vector<long> statuses;
  const auto into = [&statuses](long status, boost::shared_ptr<mdl::contact::DocumentObject> document) {
    EXPECT_EQ(document, nullptr);
    statuses.push_back(status);
  };
  const auto wait = [&statuses](std::size_t n) { return testsupport::RunLoopUntil([&] { return statuses.size() >= n; }); };
  // A null connection and no report: the counts awaited below do not include this call.
  EXPECT_EQ(manager_->AddToBuddylist(L"", into), nullptr);
  // Keeps the connections alive; a discarded one would disconnect its slot and the waits would not
  // be met.
  std::vector<mdl::contact::IContactManager::BuddySignal::Connection> held;
  held.push_back(manager_->IsInBuddylist(L"bob", into));
  ASSERT_TRUE(wait(1));
  // Unlike the writes of personal contacts, a second add for the same id joins the pending one:
  // one exchange, two reports, so the count goes from 1 to 3.
  held.push_back(manager_->AddToBuddylist(L"bob", into));
  held.push_back(manager_->AddToBuddylist(L"bob", into));  // joined
  ASSERT_TRUE(wait(3));
  held.push_back(manager_->IsInBuddylist(L"bob", into));
  ASSERT_TRUE(wait(4));
  held.push_back(manager_->RemoveFromBuddylist(L"bob", into));
  ASSERT_TRUE(wait(5));
  held.push_back(manager_->RemoveFromBuddylist(L"bob", into));
  ASSERT_TRUE(wait(6));
  // In order: not listed yet, the two joined adds, listed, removed, and a second removal that
  // finds nothing.
  EXPECT_EQ(statuses, (std::vector<long>{404, 200, 200, 200, 200, 404}));
  const auto added = Sent("/api/buddy_list/example.org/alice/bob");
  // Six reports from five requests, since the joined add sent none. The first is the lookup, which
  // puts the POST at index 1.
  EXPECT_EQ(added.size(), 5u);
  EXPECT_EQ(added.at(1).method, "POST");
  EXPECT_EQ(added.at(1).Header("Content-Type"), "application/xml");
  EXPECT_EQ(added.at(1).Header("Accept"), "application/xml; charset=utf-8");
}

TEST_F(ContactManagerTest, AContactsStatusIsReadAndSet) {
  const auto status = manager_->CreateContactStatusRequest(L"bob@example.org");
  std::vector<std::pair<long, std::wstring>> gets, sets;
  const auto g = status->ConnectGetDone(
      [&gets](auto, long code, long, const mdl::contact::ContactStatus& s) { gets.emplace_back(code, s.contactStatus); });
  const auto s = status->ConnectSetDone(
      [&sets](auto, long code, long, const mdl::contact::ContactStatus& s) { sets.emplace_back(code, s.contactStatus); });
  // The second call sends nothing, so the pair yields one report; the exact sizes awaited later
  // rely on that.
  status->Get();
  status->Get();  // one pending already
  ASSERT_TRUE(testsupport::RunLoopUntil([&gets] { return !gets.empty(); }));
  status->Set({true, mdl::contact::kStatusFavorite});
  ASSERT_TRUE(testsupport::RunLoopUntil([&sets] { return !sets.empty(); }));
  status->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&gets] { return gets.size() == 2; }));
  EXPECT_EQ(gets, (std::vector<std::pair<long, std::wstring>>{{200, L""}, {200, L"FAVORITE"}}));
  // An answer without a body reports what was set; one that does not read, 500.
  server_.SetState(R"({"contacts": {"empty": ["status"], "statuses": {"example.org/alice": {}}}})");
  // The server no longer holds a status for bob, so the FAVORITE expected from this read can only
  // come from what the request remembers.
  status->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&gets] { return gets.size() == 3; }));
  server_.SetState(R"({"contacts": {"malformed": ["status"], "statuses": {"example.org/alice": {"bob@example.org": "VIP"}}}})");
  status->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&gets] { return gets.size() == 4; }));
  EXPECT_EQ(gets[2], (std::pair<long, std::wstring>{200, L"FAVORITE"}));
  // An unreadable answer does not fall back on the remembered status: the text is empty beside the
  // 500.
  EXPECT_EQ(gets[3], (std::pair<long, std::wstring>{500, L""}));
  // Four reads that were sent and one write, all on the same path, with the @ of the id escaped.
  EXPECT_EQ(Sent("/api/contacts/update/example.org/alice/bob%40example.org").size(), 5u);
}

TEST_F(ContactManagerTest, PathSegmentsAreEscapedAndAListEntryIsDeletedByItsUri) {
  // Changed after the manager was started, so the path shows that the account is read again for
  // the request.
  access_->userId = L"a/b c";
  ContactReport report;
  // A slash, question mark or space in an id must not alter the path's structure: "a/b c" becomes
  // a%2Fb%20c and "../x?y" becomes ..%2Fx%3Fy, each still one segment.
  const auto connection = manager_->GetPersonalContact(L"../x?y", Into(report));
  ASSERT_TRUE(Wait(report));
  const auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/api/personal_contacts/user/example.org/a%2Fb%20c/..%2Fx%3Fy");

  access_->userId = L"alice";
  auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:c1@example.org;transport=tcp")));
  const auto entry = boost::make_shared<mdl::ListContact>(nullptr, mdl::RemoteId(L"", L"c1@example.org", L"", L"", false),
                                                          presentity, L"sip:c1@example.org");
  ContactReport deleted;
  const auto d = manager_->DeletePersonalContact(entry, Into(deleted));
  ASSERT_TRUE(Wait(deleted));
  EXPECT_EQ(Sent("/api/personal_contacts/user/example.org/alice/c1%40example.org").size(), 1u);
}

}  // namespace
