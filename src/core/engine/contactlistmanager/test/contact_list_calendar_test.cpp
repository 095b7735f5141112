// The contact list's calendar states: the people whose presence names an
// Exchange mailbox are asked for in one free/busy request to the fake
// server's Exchange stand-in, after the list arrives and while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/contact/remote_list_contact.h"
#include "engine/exchange/contact_list_calendar_poller.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "list_rig.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

// bob meets in every even hour of the day: whatever the time, a busy period
// lies in a window of two hours, begun or to come.
constexpr char kCalendars[] = R"({"exchange": {"auth": {"scheme": "none"}, "mailboxes": {
  "bob@example.org": {"everyOtherHour": {"subject": "Meeting"}}, "carol@example.org": {"events": []}}}})";

// A member's presence that names `exchange` (nothing when empty).
std::string Pidf(const std::string& uri, const std::string& exchange) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
         "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" "
         "entity=\"" + uri + "\"><tuple id=\"t1\"><status><basic>open</basic></status></tuple><dm:person id=\"p\">" +
         (exchange.empty() ? "" : "<vx:exchange>" + exchange + "</vx:exchange>") + "</dm:person></presence>";
}

class ContactListCalendar : public ::testing::Test {
 protected:
  ContactListCalendar() {
    server_.SetState(kCalendars);
    rig_.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id><exchange-settings><url>" + server_.Url("") +
        "</url><busy-threshold>7200</busy-threshold></exchange-settings></user-settings><sip-server-settings><domain>example.org</domain>"
        "</sip-server-settings><configuration-settings><contact-list-uri>sip:alice-contacts@example.org"
        "</contact-list-uri></configuration-settings></user-info>");
    rig_.tree.Start();
    credentials_ = rig_.manager.ConnectOnExchangeCredentialsError([this](long status) { refusals_.push_back(status); });
  }

  // bob and carol name their mailboxes (carol's text past "{" is not part
  // of hers), dave names none.
  void NotifyList(int version) {
    const std::pair<const char*, const char*> members[] = {
        {"bob", "bob@example.org"}, {"carol", "carol@example.org{room 4}"}, {"dave", ""}};
    std::vector<subscriptiontest::Resource> resources;
    std::vector<subscriptiontest::Part> parts;
    for (const auto& [user, exchange] : members) {
      const std::string uri = std::string("sip:") + user + "@example.org";
      resources.push_back({uri, user, {{std::string("i-") + user, "active", std::string(user) + "@cid"}}});
      parts.push_back({"<" + std::string(user) + "@cid>", "application/pidf+xml", Pidf(uri, exchange)});
    }
    rig_.List().Feed(subscriptiontest::ListNotify(
        subscriptiontest::Rlmi(version, true, resources, "sip:alice-dialogs@example.org"), parts));
  }

  // Each member's calendar state, in URI order.
  std::vector<int> States() {
    std::vector<int> states;
    for (const auto& contact : rig_.manager.GetRemoteContacts()) states.push_back(contact->GetCalendarState());
    return states;
  }

  // Fires the query's timer and waits for its outcome, which arms the next.
  void Poll() {
    ASSERT_EQ(std::optional<std::uint64_t>(1500), rig_.timers.NextDueIn());
    rig_.timers.Advance(1500);
    ASSERT_TRUE(rig_.manager.GetCalendarPoller().HasRequest());
    ASSERT_TRUE(testsupport::RunLoopUntil([this] { return rig_.manager.GetCalendarPoller().IsArmed(); }));
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  listtest::ListRig rig_{boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")};
  std::vector<long> refusals_;
  mdl::IContactListManager::CodeSignal::Connection credentials_;
};

TEST_F(ContactListCalendar, ThePeopleWhoNameAMailboxGetTheirCalendarStates) {
  NotifyList(0);
  Poll();
  const auto sent = server_.RequestsTo("/EWS/Exchange.asmx");
  ASSERT_EQ(1u, sent.size());
  // One request for both mailboxes, in URI order; dave is not asked for.
  const std::string& body = sent.back().body;
  const std::size_t bob = body.find(">bob@example.org</Address>");
  const std::size_t carol = body.find(">carol@example.org</Address>");
  EXPECT_NE(std::string::npos, bob) << body;
  EXPECT_NE(std::string::npos, carol) << body;
  EXPECT_LT(bob, carol);
  EXPECT_EQ(std::string::npos, body.find("dave")) << body;
  const std::vector<int> states = States();
  ASSERT_EQ(3u, states.size());
  EXPECT_TRUE(states[0] == 1 || states[0] == 2) << states[0];
  EXPECT_EQ(0, states[1]);
  EXPECT_EQ(0, states[2]);
  // Asked again after the period while the list runs.
  rig_.timers.Advance(299999);
  EXPECT_FALSE(rig_.manager.GetCalendarPoller().HasRequest() && !rig_.manager.GetCalendarPoller().IsArmed());
  rig_.timers.Advance(1);
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return rig_.manager.GetCalendarPoller().IsArmed(); }));
  EXPECT_EQ(2u, server_.RequestsTo("/EWS/Exchange.asmx").size());
}

TEST_F(ContactListCalendar, RefusedCredentialsAreToldAndAnEndedListAsksNoMore) {
  server_.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(401));
  NotifyList(0);
  Poll();
  EXPECT_EQ(std::vector<long>{401}, refusals_);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), States());

  // The list ends: its calendars are polled no more until it is back.
  rig_.List().End(403);
  EXPECT_FALSE(rig_.manager.GetCalendarPoller().IsArmed());
  EXPECT_FALSE(rig_.manager.GetCalendarPoller().HasRequest());
}

}  // namespace
