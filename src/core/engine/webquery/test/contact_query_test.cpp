// The contact queries of the pages: the search ("contactSearchAPI"), its
// result and update events, and the actions on one contact ("contactAPI"),
// over a contact list whose results the test sets, with real contacts and
// presence documents.
#include <gtest/gtest.h>

#include <json/json.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/test/document_text.h"
#include "engine/rest/account_service_events.h"
#include "engine/subscription/presentity.h"
#include "engine/webquery/contact_handler.h"
#include "engine/webquery/contact_search_handler.h"
#include "engine/webserver/notification_channel.h"
#include "resip/contents.h"
#include "resip/mime.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "engine/webquery/call_handler.h"
#include "engine/webquery/call_service.h"
#include "engine/webquery/query_request_handler.h"
#include "engine/webquery/query_router.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/contact_list_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "web_test_support.h"

namespace contactquerytest {

using Tree = boost::property_tree::wptree;

using ContactList = doubles::ContactListDouble;

// An account whose managers are its own public members, so that a test sets what the lists hold
// and reads what was asked of them. The getters hand out pointers into this object, which must
// therefore outlive the handlers that use it.
struct Account : doubles::AccountDouble {
  explicit Account(mdl::ISettingsManager& settings) : doubles::AccountDouble(settings) {}
  mdl::IContactListManager* GetContactListManager() override { return &list; }
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  mdl::IMyCallsManager* GetMyCallsManager() override { return &myCalls; }
  ContactList list;
  doubles::LocalCallManagerDouble calls;
  doubles::MyCallsManagerDouble myCalls;
};

// A presence document of the server for `uri`: the person's elements as given.
void Feed(mdl::Presentity& presentity, const std::string& person, const std::string& tuple = "") {
  // The entity is taken from the presentity's own URI, so the document always fits the object it
  // is fed to. `person` and `tuple` are pasted in as raw XML and must be well formed.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
      "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:r=\"urn:ietf:params:xml:ns:pidf:rpid\" "
      "xmlns:c=\"urn:ietf:params:xml:ns:pidf:cipid\" xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" entity=\"" +
      resip::Data::from(presentity.GetUri()).str() + "\"><tuple id=\"t1\"><status><basic>open</basic></status>" + tuple +
      "</tuple><dm:person id=\"p\">" + person + "</dm:person></presence>";
  // release() gives up the ownership of the parsed contents, and the shared_ptr takes it over.
  presentity.Update(boost::shared_ptr<const mdl::PidfContents>(dynamic_cast<mdl::PidfContents*>(
      resip::Contents::createContents(resip::Mime("application", "pidf+xml"), resip::Data(text)).release())));
}

// The JAVASCRIPT_EVENT texts posted while it lives, and the "contactUpdate"
// broadcasts.
class Heard : public mdl::notifchannel::INotificationChannel {
 public:
  // Connected to the program-wide notification centre for as long as this object lives.
  // Notifications of other names and payloads that are not wide strings are passed over, so
  // `pageEvents` holds page events only, in the order they were posted.
  Heard() {
    connection_ = mdl::NotificationCentre::Instance()->Connect([this](const auto& notification) {
      if (notification->GetName() != sdk::rest::kJavascriptEvent) return;
      const boost::any payload = notification->GetData();
      if (const auto* text = boost::any_cast<std::wstring>(&payload)) pageEvents.push_back(brisol::WideToUtf8(*text));
    });
  }
  // Lets only "contactUpdate" through, so that search results broadcast by type would not mix with
  // the updates the tests count.
  bool Accepts(const std::string& eventType) override { return eventType == "contactUpdate"; }
  void Notify(const std::string& message) override { broadcasts.push_back(message); }

  std::vector<std::string> pageEvents;
  std::vector<std::string> broadcasts;

 private:
  boost::signals2::scoped_connection connection_;
};

// A text that does not parse fails the test with the parser's errors and the text itself, but the
// test runs on with whatever was read.
Json::Value Read(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors << text;
  return root;
}

// Builds the tree a handler would get. The property tree keeps each value as text, so a number in
// the JSON arrives as a string. Malformed JSON throws and so ends the test.
Tree Query(const std::string& json) {
  Tree tree;
  std::wistringstream in(brisol::Utf8ToWide(json));
  boost::property_tree::read_json(in, tree);
  return tree;
}

class ContactQueryTest : public ::testing::Test {
 protected:
  // Starts each test signed in, with two configured activities: "dnd" is unavailable with 0, and
  // "lunch" names no availability. The channel is added so that broadcasts made during the test
  // reach `heard`.
  ContactQueryTest() {
    account.signedIn = true;
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(rstest::UserSettings(
        "<activities><activity id=\"dnd\" available=\"0\">Do not disturb</activity>"
        "<activity id=\"lunch\">Lunch</activity></activities>"));
    mdl::notifchannel::NotificationChannelManager::Instance()->AddChannel(heardChannel);
  }

  // An entry of the server's list with a presence document.
  boost::shared_ptr<mdl::RemoteListContact> Entry(const std::string& uri, const std::wstring& name,
                                                  const std::string& person, const std::string& tuple = "") {
    // The presence document is fed before the contact is made, so the entry starts out with its
    // presence and the feeding is no change of the contact. The contact shares the presentity and
    // takes its address from it.
    auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data(uri)));
    presentity->SetName(name);
    Feed(*presentity, person, tuple);
    return boost::make_shared<mdl::RemoteListContact>(&account, presentity->GetUri(), presentity);
  }

  // `event` is a JSON object as text and becomes the query's "event" as it stands.
  mdl::JavascriptQueryResult Search(const std::string& event) {
    return search.handleRequest(Query("{\"eventType\": \"contactSearchAPI\", \"event\": " + event + "}"));
  }

  // The order of these members matters: the account is built from the settings, and `search`
  // refers to the account. Declared last, `search` is destroyed first, while the account and its
  // list still exist.
  httptest::FakeSettings settings;
  Account account{settings};
  boost::shared_ptr<Heard> heardChannel = boost::make_shared<Heard>();
  Heard& heard = *heardChannel;
  sdk::rest::ContactSearchHandler search{[this]() -> mdl::IUserAccount* { return &account; },
                                         mdl::NotificationCentre::Instance()};
};

// Checks the direct answer of a search query and the text passed to the contact list. A success
// carries an empty text, since the contacts come later as an event.
TEST_F(ContactQueryTest, SearchQueriesAreAnsweredAndStartTheSearch) {
  struct Row {
    const char* name;
    std::string event;
    bool signedIn;
    int code;
    std::wstring text;
    std::vector<std::wstring> searches;
  };
  const std::vector<Row> rows = {
      {"a text", R"({"query": "ann"})", true, 0, L"", {L"ann"}},
      {"the empty text still searches", R"({"query": ""})", true, 0, L"", {L""}},
      {"no query", R"({"text": "ann"})", true, 1, L"Invalid Query", {}},
      {"not signed in: answered, nothing searched", R"({"query": "ann"})", false, 0, L"", {}},
  };
  for (const Row& row : rows) {
    // The rows share one fixture, so the sign-in state and the recorded searches are set anew for
    // each of them.
    account.signedIn = row.signedIn;
    account.list.searches.clear();
    const mdl::JavascriptQueryResult result = Search(row.event);
    EXPECT_EQ(result.errorCode, row.code) << row.name;
    EXPECT_EQ(result.text, row.text) << row.name;
    // Comparing the whole vector keeps two cases apart: one search for the empty text, {L""}, and
    // no search at all, {}.
    EXPECT_EQ(account.list.searches, row.searches) << row.name;
  }
  // Here the whole "event" part is missing, not just its "query".
  EXPECT_EQ(search.handleRequest(Query(R"({"eventType": "contactSearchAPI"})")).text, L"Invalid Query");
  // None of these had results to give at once.
  EXPECT_TRUE(heard.pageEvents.empty());
}

// Follows two contacts from the list's answer to the JSON a page receives. The first has nearly
// all presence fields set, the second lacks them or has values the configuration does not know, so
// each default shows up in the second.
TEST_F(ContactQueryTest, ResultsReachThePagesWithTheirPresence) {
  ASSERT_EQ(Search(R"({"query": "ann"})").errorCode, 0);
  // The name holds an apostrophe and a backslash to test the escaping. Only the note is marked as
  // updatable, so the role flag has to come out as "false".
  const auto ann = Entry("sip:ann@example.org", L"Ann O'Neil \\ Sales",
                         "<r:activities available=\"false\"><vx:activity>dnd</vx:activity></r:activities>"
                         "<vx:role>Sales</vx:role><vx:futurePresenceAccess>WRITE</vx:futurePresenceAccess>"
                         "<vx:update type=\"note\"/><vx:collaboration capability=\"FULL_COLLABORATION\">true"
                         "</vx:collaboration>");
  // An activity the configuration does not know, no future-presence right.
  const auto bea = Entry("sip:bea@example.org", L"Bea", "<r:activities><vx:activity>gone</vx:activity></r:activities>"
                                                        "<vx:futurePresenceAccess>NONE</vx:futurePresenceAccess>"
                                                        "<vx:preferred-uri>tel:+4930123</vx:preferred-uri>");
  // Set by hand, because the result event takes part of its content from the list's state and the
  // double's answers are given by the test.
  account.list.currentQuery = L"ann";
  account.list.Answer({ann, bea}, {ann, bea});

  ASSERT_EQ(heard.pageEvents.size(), 1u);
  const Json::Value event = Read(heard.pageEvents[0]);
  EXPECT_EQ(event["eventType"].asString(), "searchResult");
  EXPECT_EQ(event["contacts"]["query"].asString(), "ann");
  ASSERT_EQ(event["contacts"]["contact"].size(), 2u);
  const Json::Value& first = event["contacts"]["contact"][0];
  // The backslash and the apostrophe come through as the name holds them.
  EXPECT_EQ(first["displayName"].asString(), "Ann O'Neil \\ Sales");
  EXPECT_EQ(first["@id"].asString(), "ann@example.org");
  EXPECT_FALSE(first["incall"].asBool());
  const Json::Value& presence = first["presence"];
  EXPECT_EQ(presence["activity"]["id"].asString(), "dnd");
  // The document carries only the id "dnd"; the name is looked up in the configuration set up by
  // the fixture.
  EXPECT_EQ(presence["activity"]["name"].asString(), "Do not disturb");
  // The document gives no end time, which is written as "never" and not left out.
  EXPECT_EQ(presence["activity"]["expiration"].asString(), "never");
  EXPECT_EQ(presence["role"].asString(), "Sales");
  // The flags pages read as texts, the availability as a number.
  EXPECT_EQ(presence["isNoteUpdateAllowed"], Json::Value("true"));
  EXPECT_EQ(presence["isRoleUpdateAllowed"], Json::Value("false"));
  EXPECT_EQ(presence["futurePresence"], Json::Value("true"));
  EXPECT_EQ(presence["futurePresencePermission"], Json::Value("write"));
  // Both sources agree here: the document says available="false", and "dnd" is configured with 0.
  EXPECT_EQ(presence["available"], Json::Value(0));
  EXPECT_EQ(presence["collaboration"]["enabled"], Json::Value("true"));
  EXPECT_EQ(presence["collaboration"]["capability"], Json::Value("FULL_COLLABORATION"));
  // The tuple names no capability, so the member is absent and not an empty list.
  EXPECT_FALSE(presence.isMember("capabilities"));

  // The entry stays the list's; the number to call is the presence's.
  EXPECT_EQ(event["contacts"]["contact"][1]["@id"].asString(), "bea@example.org");
  // The preferred URI supplies the number, without its "tel:", while "@id" above stays the address
  // of the entry.
  EXPECT_EQ(event["contacts"]["contact"][1]["preferredNumber"].asString(), "+4930123");
  EXPECT_EQ(first["preferredNumber"].asString(), "ann@example.org");
  const Json::Value& second = event["contacts"]["contact"][1]["presence"];
  // The id "gone" is not configured, so there is no name to show.
  EXPECT_FALSE(second["activity"].isMember("name"));
  // Neither the document nor the configuration says anything about availability, so the default of
  // 1 is written.
  EXPECT_EQ(second["available"], Json::Value(1));
  // The right is "NONE", which is neither "READ" nor "WRITE": the flag is "false" and the
  // permission is left out.
  EXPECT_EQ(second["futurePresence"], Json::Value("false"));
  EXPECT_FALSE(second.isMember("futurePresencePermission"));
  EXPECT_EQ(search.Followed(), 2u);

  // An empty result: "contact" is null and nobody is followed any more.
  account.list.Answer({}, {});
  // An empty result is an event of its own, which lets a page clear what it shows.
  ASSERT_EQ(heard.pageEvents.size(), 2u);
  EXPECT_TRUE(Read(heard.pageEvents[1])["contacts"]["contact"].isNull());
  EXPECT_EQ(search.Followed(), 0u);
}

// Covers a search for the text the list already holds: an event goes out during the query itself,
// without waiting for a new answer from the list.
TEST_F(ContactQueryTest, TheCurrentTextIsAnsweredAtOnceFromWhatTheListHolds) {
  ASSERT_EQ(Search(R"({"query": "x"})").errorCode, 0);
  const auto ann = Entry("sip:ann@example.org", L"Ann", "");
  // Put into the list directly and not through Answer, so no result event is posted by this step.
  account.list.results = {ann};
  account.list.currentQuery = L"ann";
  struct Row {
    const char* name;
    std::wstring filter;
    bool contacts;
  };
  // The rows differ in the filter alone. With the filter equal to the text the held contacts are
  // sent; with an empty filter the event still comes, but its "contact" is null.
  for (const Row& row : {Row{"the server filters by it", L"ann", true}, Row{"no filter in force", L"", false}}) {
    // Cleared for each row, so that the size of 1 below counts this row's event only.
    heard.pageEvents.clear();
    account.list.filter = row.filter;
    ASSERT_EQ(Search(R"({"query": "ann"})").errorCode, 0) << row.name;
    ASSERT_EQ(heard.pageEvents.size(), 1u) << row.name;
    const Json::Value event = Read(heard.pageEvents[0]);
    EXPECT_EQ(event["contacts"]["query"].asString(), "ann") << row.name;
    EXPECT_EQ(event["contacts"]["contact"].isNull(), !row.contacts) << row.name;
    // Answered at once, and searched again; the followers come with the
    // next change.
    EXPECT_EQ(account.list.searches.back(), L"ann") << row.name;
    EXPECT_EQ(search.Followed(), 0u) << row.name;
  }
}

// Checks both ends of following a contact: a change is broadcast while the contact belongs to the
// current result, and no longer once another search has begun.
TEST_F(ContactQueryTest, FollowedContactsReportTheirChanges) {
  ASSERT_EQ(Search(R"({"query": "ann"})").errorCode, 0);
  // Made here and not through Entry, because the test needs the presentity itself to feed it new
  // documents later.
  auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:ann@example.org")));
  Feed(*presentity, "<vx:role>Sales</vx:role>");
  const auto ann = boost::make_shared<mdl::RemoteListContact>(&account, presentity->GetUri(), presentity);
  account.list.currentQuery = L"ann";
  account.list.Answer({ann}, {ann});
  // Drops the search result, which is not part of what is checked from here on.
  heard.pageEvents.clear();

  // A new presence document: the web server's clients hear the contact.
  Feed(*presentity, "<vx:role>Support</vx:role>");
  // How many broadcasts one document causes is left open; there has to be at least one, and the
  // last must show the new state.
  ASSERT_FALSE(heard.broadcasts.empty());
  const Json::Value update = Read(heard.broadcasts.back());
  EXPECT_EQ(update["eventType"].asString(), "contactUpdate");
  // An update answers no search, so its query is empty.
  EXPECT_EQ(update["contacts"]["query"].asString(), "");
  EXPECT_EQ(update["contacts"]["contact"][0]["presence"]["role"].asString(), "Support");

  // A new search drops the followers: nothing more is heard of her.
  const std::size_t before = heard.broadcasts.size();
  // The new search needs no result to end the following: the count must hold although Answer is
  // not called again.
  ASSERT_EQ(Search(R"({"query": "bea"})").errorCode, 0);
  Feed(*presentity, "<vx:role>Sales</vx:role>");
  EXPECT_EQ(heard.broadcasts.size(), before);
}

// Checks which contact and which call an action is given, and which requests are refused before
// the action is performed.
TEST_F(ContactQueryTest, ContactActionsFindMakeOrRefuseTheContact) {
  // Records each action as one text: action, display name, call id and presence type, with "-" for
  // no call. An action without a presence type therefore ends in a blank, as the expected texts
  // below do.
  struct Actions : mdl::IContactActions {
    mdl::JavascriptQueryResult Perform(const std::wstring& action, const boost::shared_ptr<mdl::ListContact>& contact,
                                       const boost::shared_ptr<mdl::ILocalCallChannel>& call,
                                       const std::wstring& presenceType) override {
      done.push_back(action + L" " + contact->GetDisplayName() + L" " + (call ? call->GetId() : L"-") + L" " +
                     presenceType);
      return mdl::JavascriptQueryResult(std::wstring());
    }
    std::vector<std::wstring> done;
  } actions;
  std::vector<std::wstring> mails;
  mdl::ContactHandler::Parts parts;
  parts.account = [this] { return &account; };
  // Stands in for the mail program: it notes the link and reports success, so nothing is opened.
  parts.openMail = [&mails](const std::wstring& link) {
    mails.push_back(link);
    return true;
  };
  parts.actions = &actions;
  // Takes the parts over, so they must be complete by now. They refer to `actions`, `mails` and
  // the account, all of which outlive the handler.
  mdl::ContactHandler contacts(std::move(parts));

  // The same address stands in the results and among the local contacts under two names, so the
  // recorded name shows which one was taken.
  account.list.results = {Entry("sip:ann@example.org", L"Ann (list)", "")};
  auto local = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:ann@example.org")));
  local->SetName(L"Ann (local)");
  const auto localAnn =
      boost::make_shared<mdl::ListContact>(&account, mdl::RemoteId(resip::NameAddr(local->GetUri()), false), local,
                                           L"sip:ann@example.org");
  auto carl = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:carl@example.org")));
  resip::NameAddr carlAddress(carl->GetUri());
  // The display name is part of the address the contact is made from, and it is this name the
  // recorded actions show.
  carlAddress.displayName() = "Carl";
  account.list.locals = {
      localAnn, boost::make_shared<mdl::ListContact>(&account, mdl::RemoteId(carlAddress, false), carl,
                                                     L"sip:carl@example.org")};
  auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  // The only call the account knows; the row that asks for "8" must fail for that reason.
  call->id = L"7";
  account.calls.known = {call};

  // An empty `done` means that no action may be performed; each refused request has one.
  struct Row {
    std::string event;
    int code;
    std::wstring text;
    std::wstring done;
  };
  // The address is found with and without "sip:". An address nobody has is no error, since a
  // contact is made for it, while one that is only a scheme and an empty one fail with different
  // codes.
  const std::vector<Row> rows = {
      // The list's result is taken before the local contact of the same address.
      {R"({"action": "chat", "contact": "ann@example.org"})", 0, L"", L"chat Ann (list) - "},
      {R"({"action": "sms", "contact": "sip:carl@example.org", "callId": "7"})", 0, L"", L"sms Carl 7 "},
      {R"({"action": "setPresence", "contact": "carl@example.org", "presenceType": "noEndTime"})", 0, L"",
       L"setPresence Carl - noEndTime"},
      // The comparison is exact: another letter case makes a contact for the query.
      {R"({"action": "chat", "contact": "Ann@example.org"})", 0, L"", L"chat Ann@example.org - "},
      {R"({"action": "mail", "contact": "dan@example.org", "callId": "7"})", 0, L"", L"mail dan@example.org 7 "},
      {R"({"action": "chat", "contact": "ann@example.org", "callId": "8"})", 1,
       L"Parameter call id is invalid, hence failed to find the call information", L""},
      {R"({"action": "Chat", "contact": "ann@example.org"})", 1, L"Action not supported: Chat", L""},
      {R"({"action": "chat", "contact": "sip:"})", 9, L"Internal error", L""},
      {R"({"action": "chat", "contact": ""})", 1, L"Parameter contact is missing", L""},
  };
  for (const Row& row : rows) {
    actions.done.clear();
    const mdl::JavascriptQueryResult result =
        contacts.handleRequest(Query("{\"eventType\": \"contactAPI\", \"event\": " + row.event + "}"));
    EXPECT_EQ(result.errorCode, row.code) << row.event;
    EXPECT_EQ(result.text, row.text) << row.event;
    // An empty `done` becomes an empty vector and not a vector with one empty text, which would
    // ask for an action that recorded nothing.
    EXPECT_EQ(actions.done, row.done.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{row.done})
        << row.event;
  }

  // A mail about the contact alone opens the mail program on the address as
  // the page sent it; one that would add headers is refused.
  EXPECT_EQ(contacts.handleRequest(Query(R"({"event": {"action": "mail", "contact": "ann@example.org"}})")).errorCode,
            0);
  EXPECT_EQ(contacts
                .handleRequest(Query(
                    R"({"event": {"action": "mail", "contact": "ann@example.org?attach=/etc/passwd"}})"))
                .text,
            L"Parameter contact is not a mail address");
  // One link in all: the refused address opened nothing, and neither did the table's mail row,
  // whose call id sent it to the actions.
  EXPECT_EQ(mails, std::vector<std::wstring>{L"mailto:ann@example.org"});
  // The table's last row cleared the record and was refused, so an entry here could only come from
  // the two mail requests; a mail without a call must bypass the actions.
  EXPECT_TRUE(actions.done.empty());
}

// A local program's calls and transfers, over the web server: a party the
// contact list knows is called as the list names them (Dora's presence is
// her address, her line another number), and a call that came through an
// attendant group goes back through the server.
TEST_F(ContactQueryTest, CallsAndTransfersGoToTheContactsTheListKnows) {
  // A real server on the loopback interface, so these requests pass through HTTP, the request
  // handler and the router before they reach the call handler.
  const auto server = webtest::StartedServer(webtest::LoopbackSettings());
  mdl::CallHandler calls{[this]() -> mdl::IUserAccount* { return &account; }};
  mdl::QueryRouter router;
  router.Add(L"callAPI", &calls);
  // Made without an `answerHere`, so each query takes the way through the thread switch and the
  // router.
  mdl::QueryRequestHandler endpoint(router);
  server->AddHandler(L"/api/query", &endpoint);
  // Posts one call query with curl and returns status and body. The content type is required, as
  // the endpoint answers anything but JSON with 415. `event` is pasted in as raw JSON.
  const auto ask = [&](const std::string& requestType, const std::string& event) {
    return webtest::Curl({"-H", "Content-Type: application/json", "--data-binary",
                          R"({"eventType": "callAPI", "requestType": ")" + requestType + R"(", "event": )" + event + "}",
                          "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/api/query"});
  };

  // The presentity's address and the contact's own line differ on purpose: the dialled address
  // shows that the match is made by the first and the call goes to the second.
  auto dora = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:dora@example.org")));
  resip::NameAddr line(resip::Uri(resip::Data("sip:4711@example.org")));
  line.displayName() = "Dora";
  account.list.locals = {
      boost::make_shared<mdl::ListContact>(&account, mdl::RemoteId(line, false), dora, L"sip:dora@example.org")};
  // Eve is in the list without presence: never matched.
  auto eve = Entry("sip:eve@example.org", L"Eve", "");
  account.list.results = {eve};

  struct PostRow {
    const char* name;
    std::string party;
    std::string dialled;
  };
  // A match puts the contact's name and line into the dialled address. Without one, the typed text
  // is dialled with "sip:" in front and no name, also when only the letter case differs.
  const PostRow posts[] = {
      {"a contact of the list", "dora@example.org", "\"Dora\" <sip:4711@example.org>"},
      {"the same with its scheme", "sip:dora@example.org", "\"Dora\" <sip:4711@example.org>"},
      {"letter case differs: dialled as typed", "Dora@example.org", "<sip:Dora@example.org>"},
      {"nobody the list knows", "frank@example.org", "<sip:frank@example.org>"},
  };
  // The manager makes each call it is asked for.
  account.calls.made = boost::make_shared<doubles::LocalCallChannelDouble>();
  for (const PostRow& row : posts) {
    // Emptied for each row, so that the comparison below also proves that exactly one call was
    // made.
    account.calls.outgoing.clear();
    const webtest::Reply reply = ask("Post", R"({"remoteParty": ")" + row.party + R"("})");
    EXPECT_EQ(reply.status, 200) << row.name << reply.body;
    EXPECT_EQ(account.calls.outgoing, std::vector<std::string>{row.dialled}) << row.name;
  }

  // The user's calls on all devices: the one the attendant group put through.
  auto grouped = boost::make_shared<doubles::RemoteCallDouble>(L"grouped@host");
  // The group is a parameter of the call in the user's list of all calls, not of the local call
  // that gets transferred. The two are linked by the SIP call id, which the rows below repeat.
  grouped->remoteParams[L"x-attendant-group"] = L"sales";
  auto ungrouped = boost::make_shared<doubles::RemoteCallDouble>(L"plain@host");
  // The parameter is present but empty, which has to count as no group.
  ungrouped->remoteParams[L"x-attendant-group"] = L"";
  account.myCalls.calls = {grouped, ungrouped};
  struct TransferRow {
    const char* name;
    const wchar_t* sipCallId;
    bool campedOn;
    std::string action;
    std::string target;
    std::wstring done;
  };
  // The expected texts are what the call double records. "CampOnTo" appears for a plain transfer
  // of a call that is camped on or came through a group; the voicemail transfer stays a
  // "TransferTo" even when camped on. In all rows the known contact is replaced by its line.
  const TransferRow transfers[] = {
      {"a plain call", L"alone@host", false, "transfer", "dora@example.org", L"TransferTo:4711@example.org:00010"},
      {"a plain call to nobody known", L"alone@host", false, "transfer", "frank@example.org",
       L"TransferTo:frank@example.org:00010"},
      {"a camped-on call: by the server", L"alone@host", true, "transfer", "dora@example.org", L"CampOnTo:4711@example.org:0"},
      {"a camped-on call to voicemail: as ever", L"alone@host", true, "transfertoVoicemail", "frank@example.org",
       L"TransferTo:frank@example.org:01010"},
      {"through an attendant group: by the server", L"grouped@host", false, "transfer", "frank@example.org",
       L"CampOnTo:frank@example.org:0"},
      {"an empty group: as ever", L"plain@host", false, "transfer", "frank@example.org",
       L"TransferTo:frank@example.org:00010"},
  };
  for (const TransferRow& row : transfers) {
    // A new call for each row, so that neither its recorded actions nor its camp-on party reach
    // the next one.
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->id = L"3";
    // "alone@host" matches no call in the user's list, so those rows have no group to find.
    call->sipCallId = row.sipCallId;
    call->SetState(mdl::ILocalCallChannel::StateConnected, L"connected");
    // Set only for the camped-on rows; the others keep the double's default.
    if (row.campedOn) call->campOnParty = mdl::RemoteId(L"", L"queue@example.org", L"Queue", L"", false);
    account.calls.known = {call};
    const webtest::Reply reply =
        ask("Put", R"({"callId": "3", "action": ")" + row.action + R"(", "remoteParty": ")" + row.target + R"("})");
    EXPECT_EQ(reply.status, 200) << row.name << reply.body;
    // The whole vector is compared: a transfer that took both ways would leave two entries and
    // fail.
    EXPECT_EQ(call->actions, std::vector<std::wstring>{row.done}) << row.name;
  }
}

// The call events name a caller the search has found as the directory
// names them; the withheld caller and a caller nobody found keep their own.
TEST_F(ContactQueryTest, CallEventsNameTheCallerAsTheSearchFoundThem) {
  auto ann = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:ann@example.org")));
  ann->SetName(L"Ann O'Neil (Sales)");
  // The results are simply placed in the list without a search, as the naming needs only what the
  // list holds at that moment.
  account.list.results = {boost::make_shared<mdl::RemoteListContact>(&account, ann->GetUri(), ann)};
  struct Row {
    const char* name;
    std::wstring callerName;
    std::wstring callerAddress;
    bool anonymous;
    std::wstring shownName;
    std::wstring shownId;
  };
  // The found caller announces another name than the directory's, so the replacement can be seen.
  // The withheld caller has an address the directory knows, and still neither name nor address may
  // appear.
  const Row rows[] = {
      {"found", L"ann", L"ann@example.org", false, L"Ann O'Neil (Sales)", L"ann@example.org"},
      {"nobody found", L"Bea", L"bea@example.org", false, L"Bea", L"bea@example.org"},
      {"withheld", L"Ann", L"ann@example.org", true, L"Anonymous", L"anonymous@anonymous.invalid"},
  };
  for (const Row& row : rows) {
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->id = L"4";
    mdl::RemoteId caller(L"", row.callerAddress, row.callerName, L"", row.anonymous);
    call->contact = boost::make_shared<mdl::IContact>(boost::make_shared<mdl::Contact>(caller));
    // Called directly, without handler or router; the account is passed so that the caller can be
    // looked up in its contact list.
    const Tree event = sdk::CallToJson(call, &account);
    EXPECT_EQ(event.get<std::wstring>(L"remotePartyDisplayName"), row.shownName) << row.name;
    EXPECT_EQ(event.get<std::wstring>(L"remotePartyId"), row.shownId) << row.name;
  }
}

// An empty link means that the address was refused.
TEST(MailLink, OnlyABareAddressBecomesALink) {
  // Apostrophe and plus pass unchanged, and a letter outside ASCII is percent-encoded from its
  // UTF-8 bytes: U+00F6 is C3 B6 and becomes %C3%B6. Characters that would add header fields, a
  // second recipient or a line of their own are refused, and so is a percent sign, which could
  // bring them in encoded.
  const std::vector<std::pair<std::wstring, std::wstring>> rows = {
      {L"ann@example.org", L"mailto:ann@example.org"},
      {L"ann.o'neil+sales@example.org", L"mailto:ann.o'neil+sales@example.org"},
      {L"j\u00f6rg@example.org", L"mailto:j%C3%B6rg@example.org"},
      {L"ann@example.org?cc=eve@example.org", L""},
      {L"ann@example.org&body=x", L""},
      {L"ann@example.org, eve@example.org", L""},
      {L"ann@example.org\r\nBcc: eve", L""},
      {L"ann%40example.org", L""},
      {L"", L""},
  };
  for (const auto& [address, link] : rows) EXPECT_EQ(mdl::ContactHandler::MailLink(address), link) << address;
}

}  // namespace contactquerytest
