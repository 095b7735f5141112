// Setting a person's presence on the server (the fake server's presence
// resource): the document by the presentity's rights, one outcome per
// request, the notices for refusals, and the diversion that follows.
#include "presence/presence_setter/presence_setter.h"

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/http/http_manager.h"
#include "engine/presence/ipresentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "presence_account.h"
#include "support/doubles/server_service_doubles.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_item_member.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeAnswer;

// The resource the setter PUTs to, built from the domain and the full address. Scripts and
// recorded requests are looked up by this path alone; the query string is checked apart.
const char kBob[] = "/api/contacts/info/example.org/bob@example.org/presence";

// A contact with three rights as its variable part. The other getters answer constants, so the ids
// and notes expected in a sent document come from the request and not from here.
struct Presentity : mdl::IPresentity {
  bool IsActivityUpdateAllowed() const override { return activity; }
  bool IsRoleUpdateAllowed() const override { return role; }
  bool IsNoteUpdateAllowed() const override { return note; }
  std::wstring GetActivity() const override { return L"available"; }
  std::wstring GetActivityExpiration() const override { return L""; }
  std::wstring GetFuturePresenceAvailable() const override { return L""; }
  std::wstring GetFuturePresencePermission() const override { return L""; }
  std::wstring GetDiversionAccess() const override { return L""; }
  std::wstring GetNote() const override { return L""; }
  std::wstring GetRole() const override { return L""; }
  Basic GetBasicStatus() const override { return Basic::Unknown; }
  // Open to the tests, which flip them between requests; a test that leaves them alone sends with
  // full rights.
  bool activity = true, role = true, note = true;
};

// A real setter, HTTP manager and notice manager against a fake server. The tests drive the GLib
// loop by hand, so an answer arrives while WaitDone or RunLoopUntil runs.
class PresenceSetterTest : public testing::Test {
 protected:
  // Runs after the members exist, so the server can be asked for its address. Both features are on
  // by default; a test that needs the older way calls Configure again.
  PresenceSetterTest() {
    appSettings.values[L"/server/address"] = brisol::Utf8ToWide(server.Url(""));
    Configure("<feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature>"
              "<feature><name>diversion</name><enabled>true</enabled></feature>");
    // Counts ended operations, whatever their outcome. The connection is scoped and declared after
    // the setter, so the slot is gone before the setter is.
    connection = setter.ConnectOnDone([this] { ++done; });
  }

  // Replaces the account's configuration. An empty string still gives a features element, with
  // nothing in it, and the set-presence address is present in both cases.
  void Configure(const std::string& features) {
    account.Configure(presencetest::UserInfo("<features>" + features + "</features>",
                                             "<set-presence-url>" + server.Url("/setpresence") + "</set-presence-url>",
                                             "example.org"));
  }

  gui::ActivityContact Bob() { return {presentity, L"bob@example.org"}; }

  // The count is the total since the fixture was made, not per request, so callers pass a running
  // number. A surplus signal passes here; tests that care compare done exactly afterwards.
  bool WaitDone(int count) { return testsupport::RunLoopUntil([&] { return done >= count; }, 10s); }

  // Each notice's text, with the detail its "more..." link shows.
  std::vector<std::wstring> Notices() {
    std::vector<std::wstring> texts;
    for (auto* item : notices->GetItems()) {
      std::wstring text;
      for (const auto& member : item->GetMembers()) {
        // The link's own words are left out and its detail is put in parentheses instead, which
        // gives texts such as "An error occurred when setting presence (Received an http error
        // message: 404)".
        if (member->GetText() != L"more...") {
          text += member->GetText();
          continue;
        }
        std::wstring detail;
        // Writes into this round's detail, so it is installed anew before each click. The text is
        // read right after, which counts on Click calling the presenter before it returns.
        notices->SetMoreInfoPresenter([&detail](const std::wstring& shown) {
          detail = shown;
          return mdl::LiveAidDetailCloser();
        });
        if (auto* link = dynamic_cast<mdl::LiveAidItemMember*>(member.get())) link->Click();
        text += L" (" + detail + L")";
      }
      texts.push_back(text);
    }
    return texts;
  }

  // The order of these members matters: the server needs the directory, the engine the HTTP
  // manager, the account the engine and settings, and the setter the account and notices. They are
  // destroyed in reverse.
  testsupport::TempDir dir;
  testsupport::FakeServer server{dir.Path()};
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine{http};
  httptest::FakeSettings appSettings;
  presencetest::PresenceAccount account{engine, appSettings};
  std::shared_ptr<mdl::LiveAidManager> notices = std::make_shared<mdl::LiveAidManager>();
  boost::shared_ptr<Presentity> presentity = boost::make_shared<Presentity>();
  gui::PresenceSetter setter{account, notices};
  boost::signals2::scoped_connection connection;
  int done = 0;
};

TEST_F(PresenceSetterTest, TheDocumentCarriesWhatThePresentityLetsTheUserChange) {
  // One request under one set of rights, with the exact body expected, so element order and
  // escaping are checked too. Availability 1 is sent as true and 2 as false; an empty expiration
  // becomes "never". In the last case the activity and its end date are given but left out for
  // want of the right, while the empty note is still sent.
  struct Case {
    const char* what;
    bool activity, role, note;
    gui::PresenceRequest request;
    std::string document;
  } cases[] = {
      {"everything, until the next working day", true, true, true,
       {L"away", 1, L"untilnextworkingday", L"sales", L"a < b & c"},
       "<presence xmlns=\"urn:brisol:params:xml:ns:contact-3.4\"><activity><id>away</id>"
       "<expiration>nextworkingday</expiration><available>true</available></activity>"
       "<note>a &lt; b &amp; c</note><role>sales</role></presence>"},
      {"no note right, no end", true, true, false, {L"busy", 2, L"", L"", L""},
       "<presence xmlns=\"urn:brisol:params:xml:ns:contact-3.4\"><activity><id>busy</id>"
       "<expiration>never</expiration><available>false</available></activity><role></role></presence>"},
      {"only the note, availability not given", false, false, true, {L"busy", 0, L"2030-01-01T00:00:00Z", L"", L""},
       "<presence xmlns=\"urn:brisol:params:xml:ns:contact-3.4\"><note></note></presence>"},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presentity->activity = c.activity;
    presentity->role = c.role;
    presentity->note = c.note;
    // Forgets the previous case's request, so that exactly one is found below. It comes before
    // Script, which sets this case's answer.
    server.Reset();
    server.Script("PUT", kBob, FakeAnswer(200));
    setter.SetPresence(Bob(), c.request);
    // Asserted, not expected: without an ended operation there may be no request to look at.
    ASSERT_TRUE(WaitDone(++expected));
    const auto sent = server.RequestsTo(kBob);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, c.document);
    EXPECT_NE(sent[0].query.find("forcePremappedDiversion=false"), std::string::npos) << sent[0].query;
  }
  EXPECT_TRUE(Notices().empty());
}

TEST_F(PresenceSetterTest, ARefusalIsANoticeAndEachOperationEndsOnce) {
  // The 404 is the case whose notice has a "more..." link; the parenthesis is its detail as
  // Notices() joins it.
  struct Case {
    int status;
    const wchar_t* notice;
  } cases[] = {
      {401, L"You are not allowed to set presence"},
      {500, L"An error occurred when setting presence"},
      {404, L"An error occurred when setting presence (Received an http error message: 404)"},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Drops the previous round's notice, so the comparison with a single text holds.
    notices->DropAdopted();
    server.Script("PUT", kBob, FakeAnswer(c.status));
    setter.SetPresence(Bob(), {L"away"});
    ASSERT_TRUE(WaitDone(++expected));
    EXPECT_EQ(Notices(), std::vector<std::wstring>{c.notice});
  }
  // Requests made before the one in flight is answered: only the newest
  // goes, once that one has ended (sent at once, it raced the older one to
  // the server, which then kept whichever came last), and only its outcome
  // counts. The older one's refusal is no notice.
  notices->DropAdopted();
  // The loop's three requests went to the same path and would be counted with the two below.
  server.Reset();
  // The delay keeps the first request unanswered while the next two are made.
  server.Script("PUT", kBob, {FakeAnswer(500).Delay(300), FakeAnswer(200)});
  setter.SetPresence(Bob(), {L"away"});
  setter.SetPresence(Bob(), {L"meeting"});
  setter.SetPresence(Bob(), {L"busy"});
  // Three requests end as one operation: the count stood at 3 and goes to 4, not 6.
  ASSERT_TRUE(WaitDone(expected + 1));
  EXPECT_EQ(done, expected + 1);
  EXPECT_TRUE(Notices().empty());
  const auto sent = server.RequestsTo(kBob);
  // "meeting" was replaced by "busy" while it waited and does not reach the server.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].body.find("<id>away</id>"), std::string::npos) << sent[0].body;
  EXPECT_NE(sent[1].body.find("<id>busy</id>"), std::string::npos) << sent[1].body;
}

TEST_F(PresenceSetterTest, TheDiversionFollowsASuccessAndWaitsThroughAFailure) {
  auto diversions = boost::make_shared<doubles::DiversionDouble>();
  setter.SetDiversion(diversions, L"alice", L"example.org");
  gui::PresenceRequest request{L"away"};
  request.setDiversion = true;
  request.diversionNumber = L"+4620123";
  // The first answer fails the presence, so the diversion has to outlive its own request.
  server.Script("PUT", kBob, {FakeAnswer(503), FakeAnswer(200)});
  setter.SetPresence(Bob(), request);
  ASSERT_TRUE(WaitDone(1));
  EXPECT_TRUE(diversions->log.empty()) << "kept for the next success";
  // This request asks for no diversion itself; the one set afterwards is carried over from the
  // failed request.
  setter.SetPresence(Bob(), {L"away"});
  // Waits for the double's log and not for done, which stays at 1 until the diversion reports.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !diversions->log.empty(); }, 10s));
  EXPECT_EQ(diversions->log.back(), L"set diversion +4620123 scoped " + brisol::Utf8ToWide(server.Url("")) +
                                        L" example.org alice TICKET1");
  EXPECT_EQ(done, 1) << "the diversion's outcome ends the operation";
  // The double reports by hand: the request completed, but with code 400, which the notice
  // repeats. The count moves within this call, without the loop running.
  diversions->setStatus(mdl::diversion::RequestStatus::Completed, {1, 400});
  EXPECT_EQ(done, 2);
  // Just the last notice is compared, as the 503 before it may have left one of its own.
  EXPECT_EQ(Notices().back(), L"Failed to update activity diversion number... (Updating activity diversion failed: 400)");
}

// With no features configured the same call becomes a POST to the configured address, and the
// person is named by a sip: entity in the body instead of by the path.
TEST_F(PresenceSetterTest, WithoutTheRestFeatureAPersonDocumentGoesToTheSetPresenceAddress) {
  Configure("");
  server.Script("POST", "/setpresence", FakeAnswer(200));
  setter.SetPresence(Bob(), {L"away", 2, L"", L"", L"out"});
  ASSERT_TRUE(WaitDone(1));
  const auto sent = server.RequestsTo("/setpresence");
  ASSERT_EQ(sent.size(), 1u);
  // Looks for parts and not the whole document, so its layout may change without breaking the
  // test.
  for (const char* part : {"entity=\"sip:bob@example.org\"", "away", "out"}) {
    EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << "\n" << sent[0].body;
  }
}

}  // namespace
