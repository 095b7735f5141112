// The page queries over the local web server's query endpoint, with curl,
// and the call events as pages and WebSocket clients receive them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/test/log_capture.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/thread_wait.h"
#include "engine/rest/account_service_events.h"
#include "engine/webquery/call_handler.h"
#include "engine/webquery/call_list_snapshot.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/test/document_text.h"
#include "engine/webquery/call_service.h"
#include "engine/webquery/contact_handler.h"
#include "engine/webquery/log_handler.h"
#include "engine/webquery/page_event_relay.h"
#include "engine/webquery/query_request_handler.h"
#include "engine/webquery/query_router.h"
#include "engine/webquery/remote_call_handler.h"
#include "support/glib_loop.h"
#include "web_test_support.h"

namespace {

using namespace webtest;
using doubles::LocalCallChannelDouble;
using mdl::ILocalCallChannel;

// A start time the test sets by hand. Left alone, a ptime is not_a_date_time, so a call without a
// start prints "not-a-date-time" in the query reply.
struct Call : LocalCallChannelDouble {
  boost::posix_time::ptime GetStartTime() const override { return start; }
  boost::posix_time::ptime start;
};

// Builds a call whose party and state are in place before it is handed to a manager double or
// announced, so a listener sees it complete. The result is shared: tests keep their pointer and
// change the same object later.
boost::shared_ptr<Call> MakeCall(const std::wstring& id, const std::wstring& name, const std::wstring& number,
                                 ILocalCallChannel::State state, const std::wstring& text, bool incoming) {
  auto call = boost::make_shared<Call>();
  call->id = id;
  call->incoming = incoming;
  call->SetRemote(name, number);
  call->SetState(state, text);
  return call;
}

// An account that owns its local call manager double but only borrows the list of calls on all
// devices. That pointer is null until a test lends its own double, which must then stay alive
// while the account is asked for it.
struct Account : doubles::AccountDouble {
  explicit Account(mdl::ISettingsManager& settings) : doubles::AccountDouble(settings) {}
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  mdl::IMyCallsManager* GetMyCallsManager() override { return myCalls; }
  doubles::LocalCallManagerDouble calls;
  mdl::IMyCallsManager* myCalls = nullptr;
};

class WebQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start the server before the handler is registered. The port is asked of the running server,
    // and zero stops the test here, since the request helpers build their URLs from it.
    server = StartedServer(LoopbackSettings());
    ASSERT_NE(server->GetPort(), 0);
    // The name given here is the one a document picks with "eventType", compared by case. The
    // router gets addresses of fixture members, so handlers are not copied and tests can change
    // their doubles between queries.
    router.Add(L"callAPI", &calls);
    router.Add(L"logAPI", &logs);
    router.Add(L"remoteCallAPI", &remoteCalls);
    router.Add(L"contactAPI", &contacts);
    // Built without the second argument, a function that may answer before the router does. Two
    // tests further down replace this endpoint with one that has it.
    endpoint = std::make_unique<mdl::QueryRequestHandler>(router);
    server->AddHandler(L"/api/query", endpoint.get());
    account.signedIn = true;
  }

  // Sends the document through the whole path: HTTP server, endpoint, router, handler.
  // --data-binary keeps line breaks as they are, which the rows with "\r\n" need. curl would read
  // a document starting with "@" as a file name, so none may start that way.
  Reply Query(const std::string& document, const std::string& type = "application/json") {
    return Curl({"-H", "Content-Type: " + type, "--data-binary", document,
                 "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/api/query"});
  }
  // The event is spliced in as raw JSON, so it must be a complete value: "{}" for an empty one,
  // not an empty string.
  Reply Calls(const std::string& requestType, const std::string& event) {
    return Query("{\"eventType\": \"callAPI\", \"requestType\": \"" + requestType + "\", \"event\": " + event + "}");
  }
  // The rest goes directly behind the request type, inside the outer braces. It must be empty or
  // start with a comma, as in `, "event": {}`; leaving it empty is how a query without an event is
  // made.
  Reply RemoteCallQuery(const std::string& requestType, const std::string& rest) {
    return Query("{\"eventType\": \"remoteCallAPI\", \"requestType\": \"" + requestType + "\"" + rest + "}");
  }

  // Stands before the account, whose constructor takes a reference to it: members are initialised
  // in the order of their declaration.
  httptest::FakeSettings settings;
  Account account{settings};
  // This function returns the account whether or not it is signed in, so a signed-out user shows
  // in account.signedIn and not as a null pointer.
  mdl::CallHandler calls{[this]() -> mdl::IUserAccount* { return &account; }};
  mdl::LogHandler logs;
  // Stands in for the calls on all devices. It records pickups by their index in the list, which
  // lets a test tell apart two calls that share an id.
  struct RemoteCalls : sdk::rest::IRemoteCallSource {
    std::vector<sdk::rest::RemoteCallView> GetRemoteCalls() override {
      // Lets a test see what the handler makes of an exception: the reply says "Internal error"
      // and the text thrown here does not appear in it.
      if (failing) throw std::runtime_error("no list");
      return calls;
    }
    void Pickup(std::size_t index) override { pickedUp.push_back(index); }
    std::vector<sdk::rest::RemoteCallView> calls;
    std::vector<std::size_t> pickedUp;
    bool failing = false;
  } remoteSource;
  sdk::rest::RemoteCallHandler remoteCalls{remoteSource};
  // Three activities for the three cases of availability: 0, 1 and no attribute at all. "away" has
  // none and is reported as "-1" with an empty tooltip.
  mdl::RemoteSettings configuration{rstest::UserSettings(
      "<activities><activity id=\"dnd\" available=\"0\">Do not disturb</activity>"
      "<activity id=\"free\" available=\"1\">Free</activity><activity id=\"away\">Away</activity></activities>")};
  // The second function puts brackets around a text, so a reply with "[Available]" proves that the
  // tooltip went through it and was not written straight into the answer.
  mdl::ContactHandler contacts{{[this]() -> const mdl::IRemoteSettings* { return &configuration; },
                                [](const std::wstring& text) { return L"[" + text + L"]"; }}};
  // Declared after the handlers whose addresses it is given, and so destroyed before them.
  mdl::QueryRouter router;
  // The handler outlives the server, whose workers may still be in it.
  std::unique_ptr<mdl::QueryRequestHandler> endpoint;
  // As the last member it is destroyed first, before the endpoint, the router and the handlers
  // that its requests reach. A new member that requests use belongs above this line.
  boost::shared_ptr<mdl::webserver::HttpServer> server;
};

// The exact body of an error reply, with the code as a string and a line break at the end. The
// message is inserted unescaped, so the caller passes it as it looks inside JSON: a backslash in
// the reply has to be doubled already.
std::string Failure(int code, const std::string& message) {
  return "{\n    \"errorCode\": \"" + std::to_string(code) + "\",\n    \"message\": \"" + message + "\"\n}\n";
}

// Covers what is refused before a call handler does any work. Bodies are compared whole, so a
// second answer appended to the first would fail the row, as would a changed blank.
TEST_F(WebQueryTest, DispatchAnswersEveryQueryOnce) {
  struct Row {
    const char* name;
    std::string document;
    int status;
    std::string body;
  };
  // The excerpt is cut at 64 characters and gets three dots: 4000 times "x" comes back as 64. Line
  // breaks are first turned into a backslash and a letter, and the JSON writer then doubles that
  // backslash, hence four of them in the C++ literals. A document that cannot be understood gives
  // 400, an API name without a handler 404.
  const std::vector<Row> rows = {
      {"no JSON", "x{", 400, Failure(1, "Got json parse exception for doc: x{")},
      // What the caller sent is repeated as a short excerpt, never whole.
      {"a long document that is not JSON", std::string(4000, 'x') + "{", 400,
       Failure(1, "Got json parse exception for doc: " + std::string(64, 'x') + "...")},
      {"line breaks in what is not JSON", "x\n{\r\n", 400,
       Failure(1, "Got json parse exception for doc: x\\\\n{\\\\r\\\\n")},
      {"a long API name nobody serves", "{\"eventType\": \"" + std::string(300, 'a') + "\"}", 404,
       Failure(1, "Dont know how to handle: " + std::string(64, 'a') + "...")},
      {"no eventType", "{\"requestType\": \"Get\"}", 400, Failure(1, "Could not handle json document")},
      {"an API nobody serves", "{\"eventType\": \"dialPadAPI\"}", 404, Failure(1, "Dont know how to handle: dialPadAPI")},
      {"no requestType", "{\"eventType\": \"callAPI\", \"event\": {}}", 400, Failure(1, "Invalid Query")},
      {"no event", "{\"eventType\": \"callAPI\", \"requestType\": \"Get\"}", 400, Failure(1, "Invalid Query")},
      {"another request type", "{\"eventType\": \"callAPI\", \"requestType\": \"get\", \"event\": {}}", 400,
       Failure(1, "Invalid Query")},
  };
  for (const Row& row : rows) {
    const Reply reply = Query(row.document);
    EXPECT_EQ(reply.status, row.status) << row.name;
    EXPECT_EQ(reply.body, row.body) << row.name;
  }
  // The content type alone causes the 415: a log query without a request type is otherwise
  // accepted, as the log test shows.
  EXPECT_EQ(Query("{\"eventType\": \"logAPI\", \"event\": {}}", "text/plain").status, 415);
}

TEST_F(WebQueryTest, GetDescribesTheCalls) {
  // Without calls the reply is an empty object; there is no "calls" member with an empty list.
  EXPECT_EQ(Calls("Get", "{}").body, "{}\n");
  // The double quotes in the name must come back escaped, the apostrophe must not.
  auto first = MakeCall(L"3", L"Ann \"A\" O'Neil", L"sip:ann@example.org", ILocalCallChannel::StateConnected,
                        L"connected", true);
  // Printed by the reply as "2026-Dec-19 09:00:00", with the month as a name and no time zone. The
  // second call gets no start on purpose.
  first->start = boost::posix_time::ptime(boost::gregorian::date(2026, 12, 19), boost::posix_time::hours(9));
  auto second =
      MakeCall(L"5", L"B\u00e9a", L"sip:bea@example.org", ILocalCallChannel::StateRinging, L"ringing", false);
  account.calls.known = {first, second};
  // The literal is split after \xa9 because a hex escape takes in as many hex digits as follow:
  // the "a" of the name would otherwise become part of it. Booleans and numbers are strings in
  // this format, so "false" and "3" carry quotes.
  const std::string callFive =
      "{\n"
      "    \"callId\": \"5\",\n"
      "    \"remotePartyDisplayName\": \"B\xc3\xa9" "a\",\n"
      "    \"remotePartyId\": \"sip:bea@example.org\",\n"
      "    \"remoteCallId\": \"\",\n"
      "    \"incoming\": \"false\",\n"
      "    \"startTime\": \"not-a-date-time\",\n"
      "    \"statusEnum\": \"3\"\n"
      "}\n";
  // Asking for one id returns the bare call object, not a list with one entry.
  const Reply one = Calls("Get", "{\"callId\": \"5\"}");
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body, callFive);
  // Without an id the same objects come inside "calls", in the order in which the manager holds
  // them.
  const Reply all = Calls("Get", "{}");
  EXPECT_EQ(all.body,
            "{\n"
            "    \"calls\": [\n"
            "        {\n"
            "            \"callId\": \"3\",\n"
            "            \"remotePartyDisplayName\": \"Ann \\\"A\\\" O'Neil\",\n"
            "            \"remotePartyId\": \"sip:ann@example.org\",\n"
            "            \"remoteCallId\": \"\",\n"
            "            \"incoming\": \"true\",\n"
            "            \"startTime\": \"2026-Dec-19 09:00:00\",\n"
            "            \"statusEnum\": \"5\"\n"
            "        },\n"
            "        {\n"
            "            \"callId\": \"5\",\n"
            "            \"remotePartyDisplayName\": \"B\xc3\xa9" "a\",\n"
            "            \"remotePartyId\": \"sip:bea@example.org\",\n"
            "            \"remoteCallId\": \"\",\n"
            "            \"incoming\": \"false\",\n"
            "            \"startTime\": \"not-a-date-time\",\n"
            "            \"statusEnum\": \"3\"\n"
            "        }\n"
            "    ]\n"
            "}\n");
  // An unknown id is a 400 with error code 2, unlike the unknown API name above, which is a 404.
  const Reply missing = Calls("Get", "{\"callId\": \"7\"}");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body, Failure(2, "Not Found"));
}

// Two calls are present in every row, so an action that lands on the wrong one is noticed. Calls
// record what is done to them as text, and the rows compare that record.
TEST_F(WebQueryTest, PutAndDeleteActOnTheNamedCall) {
  struct Row {
    const char* name;
    std::string requestType;
    std::string event;
    std::string answer;  // empty: a success
    std::wstring callThree;
    std::wstring callFive;
  };
  // In the recorded "TransferTo:" text the "sip:" is gone and "%2B" has become "+", while a plain
  // "+" stays and is not read as a blank. Of the five digits, bypassDiversion sets the first
  // (10010) and transfertoVoicemail the second (01010). An empty id differs by request: Put finds
  // no such call, Delete rejects the parameter. Deleting an unknown id counts as a success, so
  // hanging up twice does no harm to a client.
  const std::vector<Row> rows = {
      {"hold", "Put", R"({"callId": "3", "action": "hold"})", "", L"HoldClick", L""},
      {"resume", "Put", R"({"callId": "3", "action": "resume"})", "", L"UnholdClick", L""},
      {"terminate", "Put", R"({"callId": "3", "action": "terminate"})", "", L"HangupClick", L""},
      {"answer", "Put", R"({"callId": "5", "action": "answer"})", "", L"", L"AnswerClickWithText:"},
      {"park", "Put", R"({"callId": "3", "action": "park"})", "", L"ParkClick", L""},
      {"transfer, a plus sign encoded", "Put",
       R"({"callId": "3", "action": "transfer", "remoteParty": "sip:%2B4930@example.org"})", "",
       L"TransferTo:+4930@example.org:00010", L""},
      {"transfer with bypass", "Put",
       R"({"callId": "3", "action": "transfer", "remoteParty": "sip:a+b@example.org", "bypassDiversion": "true"})",
       "", L"TransferTo:a+b@example.org:10010", L""},
      {"bypass only when it is \"true\"", "Put",
       R"({"callId": "3", "action": "transfer", "remoteParty": "sip:c@example.org", "bypassDiversion": "TRUE"})", "",
       L"TransferTo:c@example.org:00010", L""},
      {"to voicemail", "Put",
       R"({"callId": "3", "action": "transfertoVoicemail", "remoteParty": "sip:d@example.org"})", "",
       L"TransferTo:d@example.org:01010", L""},
      {"attended: the second call goes to the first one's party", "Put",
       R"({"callId": "3", "action": "attendedtransfer", "toCallId": "5"})", "", L"", L"TransferToCall"},
      {"transfer without a target", "Put", R"({"callId": "3", "action": "transfer"})",
       Failure(1, "remoteParty param is required when transferring"), L"", L""},
      {"attended without the second call", "Put", R"({"callId": "3", "action": "attendedtransfer"})",
       Failure(1, "toCallId param is required when transferring"), L"", L""},
      {"an unknown action", "Put", R"({"callId": "3", "action": "Hold"})", Failure(1, "Action not supported"), L"",
       L""},
      {"an unknown call", "Put", R"({"callId": "", "action": "hold"})",
       Failure(1, "Call with specified callid not found"), L"", L""},
      {"no action", "Put", R"({"callId": "3"})", Failure(1, "callID or action parameter not provided"), L"", L""},
      {"hang up", "Delete", R"({"callId": "5"})", "", L"", L"HangupClick"},
      {"hang up no call", "Delete", R"({"callId": "9"})", "", L"", L""},
      {"hang up without an id", "Delete", R"({})", Failure(1, "Missing Parameter 'callId'"), L"", L""},
      {"hang up an empty id", "Delete", R"({"callId": ""})", Failure(1, "Parameter 'callId' should not be empty."),
       L"", L""},
  };
  for (const Row& row : rows) {
    // New calls for each row, so that the recorded actions start empty and a row does not depend
    // on the ones before it.
    auto three = MakeCall(L"3", L"Ann", L"sip:ann@example.org", ILocalCallChannel::StateConnected, L"connected", true);
    auto five = MakeCall(L"5", L"Bea", L"sip:bea@example.org", ILocalCallChannel::StateRinging, L"ringing", true);
    account.calls.known = {three, five};
    const Reply reply = Calls(row.requestType, row.event);
    // Success is a 200 with an empty body, so the one field answer gives both the expected body
    // and the expected status.
    EXPECT_EQ(reply.status, row.answer.empty() ? 200 : 400) << row.name;
    EXPECT_EQ(reply.body, row.answer) << row.name;
    // Compares the complete list: an action carried out twice fails as well as a missing one, and
    // an empty expectation means the call was left alone.
    EXPECT_EQ(three->actions, row.callThree.empty() ? std::vector<std::wstring>{}
                                                    : std::vector<std::wstring>{row.callThree})
        << row.name;
    EXPECT_EQ(five->actions, row.callFive.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{row.callFive})
        << row.name;
  }
}

// Checks both what the client is told and which address reached the call manager. The two can
// differ: a refused query may or may not have got as far as dialling.
TEST_F(WebQueryTest, PostPlacesACall) {
  struct Row {
    const char* name;
    std::string event;
    bool signedIn;
    // Whether the call manager makes the call (it makes none without a sound device).
    bool makes;
    std::string answer;
    std::vector<std::string> dialled;
  };
  const std::string refused = Failure(1, "Internal error");
  // The dialled address is put in angle brackets, with the bypass as a URI parameter inside them.
  // Three rows share the refusal but not the way to it: where no call can be made, the manager was
  // asked and returned none; signed out, or with just "sip:", it was not asked at all.
  const std::vector<Row> rows = {
      {"a plus sign encoded", R"({"remoteParty": "sip:%2B4930@example.org"})", true, true, "",
       {"<sip:+4930@example.org>"}},
      {"with bypass", R"({"remoteParty": "sip:a@example.org", "bypassDiversion": "true"})", true, true, "",
       {"<sip:a@example.org;diversion-bypass=true>"}},
      {"bypass only when \"true\"", R"({"remoteParty": "sip:a@example.org", "bypassDiversion": "false"})", true, true,
       "", {"<sip:a@example.org>"}},
      {"no call can be made now", R"({"remoteParty": "sip:a@example.org"})", true, false, refused,
       {"<sip:a@example.org>"}},
      {"signed out", R"({"remoteParty": "sip:a@example.org"})", false, true, refused, {}},
      {"no address at all", R"({"remoteParty": "sip:"})", true, true, refused, {}},
      {"no party", R"({})", true, true, Failure(1, "Missing Parameter 'remoteParty'"), {}},
      {"an empty party", R"({"remoteParty": ""})", true, true,
       Failure(1, "Parameter 'remoteParty' should not be empty."), {}},
  };
  for (const Row& row : rows) {
    // The double collects addresses over the whole test, so it is emptied before each row.
    account.calls.outgoing.clear();
    // What the manager double hands back when asked to dial. Null plays the part of a manager that
    // could not make the call.
    account.calls.made =
        row.makes ? MakeCall(L"1", L"", L"sip:a@example.org", ILocalCallChannel::StateCalling, L"calling", false)
                  : nullptr;
    // Set in every row, so the signed-out row does not carry over to those after it.
    account.signedIn = row.signedIn;
    const Reply reply = Calls("Post", row.event);
    EXPECT_EQ(reply.status, row.answer.empty() ? 200 : 400) << row.name;
    EXPECT_EQ(reply.body, row.answer) << row.name;
    EXPECT_EQ(account.calls.outgoing, row.dialled) << row.name;
  }
}

// Sends lines as a page does and looks for them in the captured log, checking channel, severity
// and text, and that page text cannot break the log's format of one record per line.
TEST_F(WebQueryTest, PageLinesGoToTheProgramsLog) {
  struct Row {
    std::string event;
    std::string channel;
    // As the log files number it: 0 error, 1 warning, 2 info, 3 trace, 4 debug.
    std::string severity;
    // The text to look for in the log line, which is not always what the page sent: an unknown
    // module's name is put before it, and line breaks appear escaped.
    std::string message;
  };
  // A line without a module goes to the RazeverIdiravuri channel. Module names are compared by
  // case; one that is not known lands in "Unknown" with "ModuleName:" and the name in front, so
  // the sender is still visible. The level may be a number or a string, but "2x" and "-1" are not
  // accepted and fall back to 4, the level used when none is given. Expected texts with "|" pin a
  // whole field, not just a part of it.
  const std::vector<Row> rows = {
      {R"({"message": "x"})", "RazeverIdiravuri", "[4]", "x"},
      {R"({"module": "Rudove", "level": 0, "message": "m0"})", "Rudove", "[0]", "m0"},
      {R"({"module": "Other", "message": "hello"})", "Unknown", "[4]", "ModuleName:Other hello"},
      {R"({"module": "razeveridiravuri", "message": "case"})", "Unknown", "[4]", "ModuleName:razeveridiravuri case"},
      {R"({"level": "3", "message": "t"})", "RazeverIdiravuri", "[3]", "t"},
      {R"({"level": "2x", "message": "d"})", "RazeverIdiravuri", "[4]", "d"},
      {R"({"level": "-1", "message": "n"})", "RazeverIdiravuri", "[4]", "n"},
      {R"({"level": 1, "message": "w", "context": "page.js:init", "file": "page.js", "line": " 42 "})",
       "RazeverIdiravuri", "[1]", "w"},
      // A page's text cannot start a record of its own making.
      {R"({"level": 2, "message": "one\r\n12:00:00.000 {0001} [0] |log||LOGGING|forged||x.cpp|1"})",
       "RazeverIdiravuri", "[2]", "|one\\r\\n12:00:00.000 {0001} [0] |log||LOGGING|forged||x.cpp|1||"},
      // (The log keeps a file's last path component, which an escape's backslash starts.)
      {R"({"message": "m", "context": "a\nb", "file": "f\u2028g\r\n", "line": 7})", "RazeverIdiravuri", "[4]",
       "|a\\nb||m||"},
      {R"({"module": "x\ny", "message": "z\u0085"})", "Unknown", "[4]", "|ModuleName:x\\ny z\\u0085||"},
  };
  for (const Row& row : rows) {
    // Must exist before the query is sent, and is made anew for each row so that lines of an
    // earlier row are not searched.
    testsupport::LogCapture capture;
    const Reply reply = Query("{\"eventType\": \"logAPI\", \"event\": " + row.event + "}");
    EXPECT_EQ(reply.status, 200) << row.event;
    std::string found;
    // A line counts only if it has both the message and the channel, as messages like "x" or "m"
    // are too short to identify a record alone.
    for (const std::string& line : capture.Lines()) {
      if (line.find(row.message) != std::string::npos && line.find(row.channel) != std::string::npos) found = line;
    }
    EXPECT_NE(found, "") << row.event << " in " << ::testing::PrintToString(capture.Lines());
    EXPECT_NE(found.find(row.severity), std::string::npos) << found;
    // One record, one line: its only line break is the one that ends it.
    EXPECT_EQ(found.find_first_of("\r\n"), found.size() - 2) << found;
  }
  // The log API needs an event but no request type: the rows above send none and succeed.
  EXPECT_EQ(Query("{\"eventType\": \"logAPI\"}").body, Failure(1, "Invalid Query"));
}

// Contact queries choose by the "action" inside the event and carry no request type.
TEST_F(WebQueryTest, ContactQueriesDescribeActivities) {
  struct Row {
    std::string event;
    int status;
    std::string body;
  };
  // The availability decides the tooltip: 1 and 0 have a text, and an activity without the
  // attribute has none. An unknown id is error code 2, a missing parameter code 1, so a client can
  // tell them apart. The chat query that does name a contact ends with code 9 here.
  const std::vector<Row> rows = {
      {R"({"action": "activity", "id": "free"})", 200,
       "{\n    \"name\": \"Free\",\n    \"availability\": \"1\",\n    \"tooltip\": \"[Available]\"\n}\n"},
      {R"({"action": "activity", "id": "dnd"})", 200,
       "{\n    \"name\": \"Do not disturb\",\n    \"availability\": \"0\",\n"
       "    \"tooltip\": \"[Please don't disturb]\"\n}\n"},
      {R"({"action": "activity", "id": "away"})", 200,
       "{\n    \"name\": \"Away\",\n    \"availability\": \"-1\",\n    \"tooltip\": \"\"\n}\n"},
      {R"({"action": "activity", "id": "gone"})", 400, Failure(2, "Provided id doesn't exist")},
      {R"({"action": "activity"})", 400, Failure(1, "Parameter id is missing")},
      {R"({"action": "chat"})", 400, Failure(1, "Parameter contact is missing")},
      {R"({"action": "chat", "contact": "ann@example.org"})", 400, Failure(9, "Internal error")},
      {R"({"contact": "ann@example.org"})", 400, Failure(1, "Invalid Query")},
  };
  for (const Row& row : rows) {
    const Reply reply = Query("{\"eventType\": \"contactAPI\", \"event\": " + row.event + "}");
    EXPECT_EQ(reply.status, row.status) << row.event;
    EXPECT_EQ(reply.body, row.body) << row.event;
  }
}

// Tests the handler alone, with a source that just records. The next test puts the real source
// between the handler and the account's channels.
TEST_F(WebQueryTest, RemoteCallsAreListedAndPickedUp) {
  EXPECT_EQ(RemoteCallQuery("Get", "").body, "{}\n");
  sdk::rest::RemoteCallView desk;
  desk.callId = L"d1";
  desk.fromDisplayName = L"Ann";
  desk.fromNumber = L"100";
  desk.toDisplayName = L"Q/\u20ac";
  desk.toNumber = L"200";
  desk.isOwnDevice = true;
  desk.fromAnswerPlace = L"desktop";
  desk.canPickup = true;
  // Same id as the first, but not to be picked up. It shows that the list keeps both, and that a
  // pickup by id takes the first match.
  sdk::rest::RemoteCallView twin = desk;
  twin.canPickup = false;
  remoteSource.calls = {desk, twin};
  const Reply listed = RemoteCallQuery("Get", "");
  EXPECT_EQ(listed.status, 200);
  const std::string first =
      "        {\n"
      "            \"callId\": \"d1\",\n"
      "            \"fromDisplayName\": \"Ann\",\n"
      "            \"fromNumber\": \"100\",\n"
      "            \"fromInternal\": \"false\",\n"
      "            \"toDisplayName\": \"Q\\/\\u20AC\",\n"
      "            \"toNumber\": \"200\",\n"
      "            \"toInternal\": \"false\",\n"
      "            \"isLocalCall\": \"false\",\n"
      "            \"isOwnDevice\": \"true\",\n"
      "            \"fromAnswerPlace\": \"desktop\",\n"
      "            \"toAnswerPlace\": \"\",\n"
      "            \"pickupState\": \"true\",\n"
      "            \"info\": \"\"\n"
      "        }";
  // Ends with the comma after the first object, so a match proves both that this call comes first
  // and that another follows.
  const std::string head = "{\n    \"remoteCalls\": [\n" + first + ",\n";
  // Compares only the beginning. A body shorter than that makes substr return less, so the check
  // fails instead of throwing.
  EXPECT_EQ(listed.body.substr(0, head.size()), head) << listed.body;
  EXPECT_NE(listed.body.find("\"pickupState\": \"false\""), std::string::npos) << "the second call";
  struct Row {
    const char* name;
    std::string requestType;
    std::string rest;
    std::string answer;
    std::vector<std::size_t> pickedUp;
  };
  // The handler turns the id into an index: "d1" fits entries 0 and 1, and 0 is picked up. A
  // missing event and an event without an id get the same message. Request types are compared by
  // case here too.
  const std::vector<Row> rows = {
      {"the first of two with that id", "Put", R"(, "event": {"callId": "d1"})", "", {0}},
      {"an id nobody has", "Put", R"(, "event": {"callId": "x"})", Failure(3, "Didnt find call with specified call id"),
       {}},
      {"no id", "Put", R"(, "event": {})", Failure(2, "Invalid Query: callId param is required"), {}},
      {"no event", "Put", "", Failure(2, "Invalid Query: callId param is required"), {}},
      {"a request type in lower case", "get", "", Failure(1, "Invalid Query: unknown request type"), {}},
  };
  for (const Row& row : rows) {
    remoteSource.pickedUp.clear();
    EXPECT_EQ(RemoteCallQuery(row.requestType, row.rest).body, row.answer) << row.name;
    EXPECT_EQ(remoteSource.pickedUp, row.pickedUp) << row.name;
  }
  EXPECT_EQ(Query(R"({"eventType": "remoteCallAPI"})").body, Failure(1, "Invalid Query"));
  // Set last because from now on asking this source for its list throws.
  remoteSource.failing = true;
  EXPECT_EQ(RemoteCallQuery("Get", "").body, Failure(1, "Internal error"));
}

// The engine's source: a pickup reaches the account's remote call channel,
// and only a call that can come here is taken over.
TEST_F(WebQueryTest, TheAccountsRemoteCallsArePickedUpThroughTheirChannels) {
  // Lives in the test and is lent to the source below by a function, so it has to outlast the last
  // query.
  doubles::MyCallsManagerDouble myCalls;
  bool signedIn = true;
  // The function captures signedIn by reference, so changing the variable later signs the user out
  // for the same source. Null stands for no account.
  sdk::rest::MyCallsRemoteCallSource source([&]() -> mdl::IMyCallsManager* { return signedIn ? &myCalls : nullptr; });
  sdk::rest::RemoteCallHandler handler{source};
  // Adding under a name already taken replaces the fixture's handler: the queries below reach this
  // one and its source.
  router.Add(L"remoteCallAPI", &handler);
  // Puts a call into the list and also returns it, so that the test can change it and count its
  // pickups afterwards.
  const auto call = [&](const std::wstring& id, bool canPickUp, bool local) {
    auto made = boost::make_shared<doubles::RemoteCallDouble>(id);
    made->canPickUp = canPickUp;
    made->localCall = local;
    myCalls.calls.push_back(made);
    return made;
  };
  // One call for each outcome: one that can be taken over, one that cannot, and one that could but
  // is this client's own already.
  const auto ringing = call(L"ringing", true, false);
  const auto bare = call(L"bare", false, false);
  const auto own = call(L"own", true, true);
  // Changing the calls after they were added still counts, because the list holds pointers to
  // these same objects.
  ringing->fromInternal = true;
  ringing->info = L"Invoice 42";
  bare->toInternal = true;
  const std::string listed = RemoteCallQuery("Get", "").body;
  const auto flags = [&](const std::string& id) {
    // Values are searched from this call's id onwards, which works because "callId" is the first
    // member of each object: the first match after it belongs to the same call.
    const std::size_t at = listed.find("\"callId\": \"" + id + "\"");
    if (at == std::string::npos) return std::string("missing");
    const auto value = [&](const std::string& name) {
      // Skips the name and the five characters around it, a quote before and `": "` after. For
      // "info" that is 9 characters, the length of `"info": "`, and the value runs to the next
      // quote.
      const std::size_t from = listed.find("\"" + name + "\": \"", at) + name.size() + 5;
      return listed.substr(from, listed.find('"', from) - from);
    };
    return value("isLocalCall") + " " + value("pickupState") + " " + value("fromInternal") + " " +
           value("toInternal") + " [" + value("info") + "]";
  };
  // The own call is listed with pickupState "true", since that member only repeats what the
  // channel says. That it is local is checked when a pickup is asked for, as the rows below show.
  EXPECT_EQ(flags("ringing"), "false true true false [Invoice 42]") << listed;
  EXPECT_EQ(flags("bare"), "false false false true []") << listed;
  EXPECT_EQ(flags("own"), "true true false false []") << listed;

  struct Row {
    const char* name;
    std::string callId;
    std::string answer;
    std::vector<int> pickUps;  // ringing, bare, own
  };
  const std::vector<Row> rows = {
      {"a call that can be picked up", "ringing", "", {1, 0, 0}},
      {"a call without what a pickup needs", "bare", Failure(1, "Internal error"), {0, 0, 0}},
      {"this client's own call", "own", Failure(1, "Internal error"), {0, 0, 0}},
      {"an id nobody has", "gone", Failure(3, "Didnt find call with specified call id"), {0, 0, 0}},
  };
  for (const Row& row : rows) {
    // Copies of the pointers, not of the calls, so this resets the counters that are compared
    // below.
    for (const auto& made : {ringing, bare, own}) made->pickUps = 0;
    // The id sits between two raw strings; for "ringing" the result is `, "event": {"callId":
    // "ringing"}`.
    const Reply reply = RemoteCallQuery("Put", R"(, "event": {"callId": ")" + row.callId + R"("})");
    EXPECT_EQ(reply.status, row.answer.empty() ? 200 : 400) << row.name;
    EXPECT_EQ(reply.body, row.answer) << row.name;
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<int>{ringing->pickUps, bare->pickUps, own->pickUps}), row.pickUps) << row.name;
  }

  // Without an account the list is empty rather than an error, and so a pickup by an id that
  // worked before now finds no call.
  signedIn = false;
  EXPECT_EQ(RemoteCallQuery("Get", "").body, "{}\n");
  EXPECT_EQ(RemoteCallQuery("Put", R"(, "event": {"callId": "ringing"})").body,
            Failure(3, "Didnt find call with specified call id"));
  EXPECT_EQ(ringing->pickUps, 0);
}

// What the server and the user's calls on all devices add to a call: its
// counterpart there, and whether it can be parked now.
TEST_F(WebQueryTest, CallsCarryTheirCounterpartAndWhetherTheyPark) {
  doubles::MyCallsManagerDouble myCalls;
  account.myCalls = &myCalls;
  // The address of the park server comes from the remote settings; without it no call may be
  // parked, as the end of this test checks.
  account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      rstest::Configuration("<call-park-uri>sip:park@example.org</call-park-uri>"));
  // Two ways to find a counterpart: by its own id, or by the "initial-call-id" parameter when its
  // own id is a different one. In both cases remoteCallId names the counterpart's own id, so call
  // 5 gets "device-9" and not "sip-call-5@host".
  auto byCallId = boost::make_shared<doubles::RemoteCallDouble>(L"sip-call-3@host");
  auto byInitialId = boost::make_shared<doubles::RemoteCallDouble>(L"device-9");
  byInitialId->remoteParams[L"initial-call-id"] = L"sip-call-5@host";
  myCalls.calls = {byInitialId, byCallId};
  struct Row {
    const wchar_t* id;
    const wchar_t* sipCallId;
    const char* remoteParty;
    ILocalCallChannel::State state;
    const wchar_t* remoteCallId;
    const wchar_t* parkAllowed;
  };
  // Only the first may be parked. The second is still ringing, and the third is connected to the
  // park address itself. The third also has no counterpart, which is shown as an empty
  // remoteCallId and not by leaving the member out.
  const std::vector<Row> rows = {
      {L"3", L"sip-call-3@host", "<sip:ann@example.org>", ILocalCallChannel::StateConnected, L"sip-call-3@host",
       L"true"},
      {L"5", L"sip-call-5@host", "<sip:bea@example.org>", ILocalCallChannel::StateRinging, L"device-9", L"false"},
      {L"7", L"other@host", "<sip:park@example.org>", ILocalCallChannel::StateConnected, L"", L"false"},
  };
  for (const Row& row : rows) {
    auto call = MakeCall(row.id, L"Party", L"sip:party@example.org", row.state, L"state", false);
    call->sipCallId = row.sipCallId;
    call->remoteNameAddr = row.remoteParty;
    account.calls.known.push_back(call);
  }
  for (const Row& row : rows) {
    // The counterpart is checked twice, in the query's reply and in the event made from the same
    // call, so that pages see the same id both ways. parkAllowed is read from the event only.
    const Reply one = Calls("Get", "{\"callId\": \"" + brisol::WideToUtf8(row.id) + "\"}");
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_EQ(brisol::ReadJsonTree(brisol::Utf8ToWide(one.body)).get<std::wstring>(L"remoteCallId"),
              row.remoteCallId)
        << one.body;
    const auto event = sdk::CallToJson(account.calls.GetChannel(row.id), &account);
    EXPECT_EQ(event.get<std::wstring>(L"remoteCallId"), row.remoteCallId) << row.id;
    EXPECT_EQ(event.get<std::wstring>(L"parkAllowed"), row.parkAllowed) << row.id;
  }
  // Without a park server nothing parks.
  account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(rstest::Configuration(""));
  // Call 3 could be parked a moment ago; only the settings have changed, so the answer is worked
  // out anew from them.
  EXPECT_EQ(sdk::CallToJson(account.calls.GetChannel(L"3"), &account).get<std::wstring>(L"parkAllowed"), L"false");
}

// The server's last owner ends it on its own thread while a request runs:
// a worker that kept the server alive would destroy it itself, and could
// neither close the GUI thread's switcher nor join its own thread (the
// program's exit aborted whenever a query was on its way).
TEST_F(WebQueryTest, TheLastOwnerEndsTheServerWhileARequestRuns) {
  // Watches the server without owning it, so the test can tell when it is destroyed without
  // delaying that itself.
  const boost::weak_ptr<mdl::webserver::HttpServer> weak = server;
  std::promise<void> entered;
  // The new endpoint takes the place of the old one, which is destroyed here while the server is
  // still registered with it. No query may be sent until AddHandler below has passed on the new
  // address.
  endpoint = std::make_unique<mdl::QueryRequestHandler>(router, [&](const boost::property_tree::wptree&) {
    // A promise can be set only once, so this test may send a single query: a second one would
    // throw here.
    entered.set_value();
    // Holds the request in progress until the server is gone. The limit of five seconds lets the
    // test fail rather than hang if something else keeps the server alive.
    testsupport::Within(std::chrono::seconds(5), [&] { return weak.expired(); });
    // An empty result means the question was not answered here and has to go on to the router's
    // handlers.
    return std::optional<mdl::JavascriptQueryResult>();
  });
  server->AddHandler(L"/api/query", endpoint.get());
  // Made while the server still exists, since its port is asked for, and copied into the lambda
  // below because that runs on after the server has ended.
  const std::string url = "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/api/query";
  // curl has to run on another thread, as this one must end the server in the meantime. The launch
  // policy makes sure it starts now and not only when the result is asked for.
  auto reply = std::async(std::launch::async, [url] {
    return ParseReply(Shell("curl -s -i --max-time 20 -H 'Content-Type: application/json' --data-binary " +
                            Quote(R"({"eventType": "callAPI", "requestType": "Get", "event": {}})") + " " +
                            Quote(url)));
  });
  // Without this wait the server could end before the request has reached it, and the test would
  // pass without testing anything.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The fixture's pointer is meant to be the last owner, so the destructor runs here, on this
  // thread, with the worker still inside the function above.
  server.reset();
  EXPECT_TRUE(weak.expired()) << "a worker still owns the server";
  // Kept here otherwise, so that it goes on this thread even now.
  boost::shared_ptr<mdl::webserver::HttpServer> kept = weak.lock();
  // The loop keeps running while the client finishes. Thirty seconds is more than curl's own limit
  // of twenty, so curl gives up first.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::seconds(30)));
  // The query ends with the server: civetweb writes nothing once it stops,
  // so the client sees the connection closed (or the 503 of a stopping
  // program, had the reply gone out first), never an answer.
  const Reply answer = reply.get();
  // Status 0 is the connection closed without any reply. A 200 would mean that the query was
  // answered although its server had ended.
  EXPECT_TRUE(answer.status == 0 || answer.status == 503) << answer.status << " " << answer.body;
  kept.reset();
}

// A local program's call query is answered from the copy the GUI thread
// keeps, while the GUI thread is busy; the copy follows the calls.
TEST_F(WebQueryTest, CallQueriesAreAnsweredWhileTheGuiThreadIsBusy) {
  mdl::CallListSnapshot snapshot;
  // From here on the copy follows the manager's signals. The account is passed as well, as a
  // call's description can depend on it.
  snapshot.Follow(&account.calls, &account);
  // A query the copy can answer is finished inside this function; an empty result sends it on to
  // the router.
  endpoint = std::make_unique<mdl::QueryRequestHandler>(
      router, [&](const boost::property_tree::wptree& query) { return snapshot.TryAnswer(query); });
  server->AddHandler(L"/api/query", endpoint.get());
  const std::string url = "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/api/query";
  // Straight from this thread, which pumps no loop meanwhile: an answer
  // that needed the GUI thread would time out.
  const auto ask = [&](const std::string& document) {
    // Waiting with get() right after starting is deliberate: it blocks this thread until curl is
    // done, so nothing can run on the GUI thread. It also keeps the captured references valid for
    // as long as the lambda needs them.
    auto reply = std::async(std::launch::async, [&] {
      return ParseReply(Shell("curl -s -i --max-time 20 -H 'Content-Type: application/json' --data-binary " +
                              Quote(document) + " " + Quote(url)));
    });
    return reply.get();
  };
  const std::string all = R"({"eventType": "callAPI", "requestType": "Get", "event": {}})";
  EXPECT_EQ(ask(all).body, "{}\n");
  auto call = MakeCall(L"4", L"Ann", L"sip:ann@example.org", ILocalCallChannel::StateRinging, L"ringing", true);
  // The list is set before the signal is raised, so a listener that reads the list finds the new
  // call in it.
  account.calls.known = {call};
  account.calls.added(call);
  EXPECT_NE(ask(all).body.find("\"statusEnum\": \"3\""), std::string::npos);
  // Move changes the state and announces it, so the copy must go from 3 (ringing) to 5 (connected)
  // without the list being touched.
  call->Move(ILocalCallChannel::StateConnected, L"connected");
  const Reply one = ask(R"({"eventType": "callAPI", "requestType": "Get", "event": {"callId": "4"}})");
  EXPECT_EQ(one.status, 200);
  EXPECT_NE(one.body.find("\"statusEnum\": \"5\""), std::string::npos) << one.body;
  EXPECT_EQ(ask(R"({"eventType": "callAPI", "requestType": "Get", "event": {"callId": "9"}})").body,
            Failure(2, "Not Found"));
  // The copy answers as the handler on the GUI thread does.
  boost::property_tree::wptree query;
  // The same query as a tree, handed to both sides without HTTP. The empty event has to be there:
  // without one the copy declines to answer.
  query.put(L"eventType", L"callAPI");
  query.put(L"requestType", L"Get");
  query.put_child(L"event", boost::property_tree::wptree());
  // Dispatch runs directly on this thread, which is the one the handlers expect. Equal texts mean
  // a client cannot tell which side answered; a change to one format has to be made in the other.
  EXPECT_EQ(snapshot.TryAnswer(query)->text, router.Dispatch(query).text);
  // As with adding, the list changes first and the signal follows.
  account.calls.known.clear();
  account.calls.removed(call);
  EXPECT_EQ(ask(all).body, "{}\n");
  // What the copy does not hold goes to the GUI thread's handlers.
  for (const char* other : {R"({"eventType": "callAPI", "requestType": "Get"})",
                            R"({"eventType": "callAPI", "requestType": "Delete", "event": {"callId": "4"}})",
                            R"({"eventType": "logAPI", "requestType": "Get", "event": {}})"}) {
    // Only a complete Get to the callAPI is answered from the copy. The first document lacks the
    // event, so that its "Invalid Query" still comes from the handler; the others change a call or
    // belong to another API.
    EXPECT_FALSE(snapshot.TryAnswer(brisol::ReadJsonTree(brisol::Utf8ToWide(other)))) << other;
  }
}

// The events of the calls, as the notification centre carries them.
class CallEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection = centre->Connect([this](const boost::shared_ptr<mdl::NotificationBase>& notification) {
      // The centre is shared by the whole process and carries other notifications too, whose data
      // need not be text.
      if (notification->GetName() != sdk::rest::kJavascriptEvent) return;
      // Kept in a variable because the pointer form of any_cast needs an address. That form
      // returns null for any other type, so whoever posts this event has to pass a std::wstring,
      // not a bare literal.
      const boost::any data = notification->GetData();
      events.push_back(*boost::any_cast<std::wstring>(&data));
    });
  }

  // "eventType status statusEnum failReason" of each event, or the other
  // events' members in order.
  std::vector<std::wstring> Summary() const {
    std::vector<std::wstring> lines;
    for (const std::wstring& text : events) {
      const auto tree = brisol::ReadJsonTree(text);
      std::wstring line = tree.get<std::wstring>(L"eventType");
      // A member that is missing is skipped, but one that is present and empty still adds its
      // blank. That is why expected lines such as "callStatus created 7 " end in a space:
      // failReason is there, without a text.
      for (const wchar_t* key : {L"status", L"statusEnum", L"failReason", L"reason", L"message", L"failedResponseCode"}) {
        if (auto value = tree.get_optional<std::wstring>(key)) line += L" " + *value;
      }
      lines.push_back(line);
    }
    return lines;
  }

  // One centre for the whole process, so it outlives the fixture and is the same one in every
  // test.
  boost::shared_ptr<mdl::INotificationCentre> centre = mdl::NotificationCentre::Instance();
  // Disconnects by itself when the fixture is destroyed; the callback writes into the fixture, and
  // the centre goes on calling whoever is connected.
  boost::signals2::scoped_connection connection;
  std::vector<std::wstring> events;
  doubles::LocalCallManagerDouble calls;
  httptest::FakeSettings settings;
};

TEST_F(CallEventsTest, CallsAreFollowedFromCreationToEnd) {
  // The second argument finds the text for a failed call. Only status 486 has one here; for other
  // failures the default value is returned, and the events then say "Unknown".
  sdk::CallService service(calls, [](const ILocalCallChannel::Ptr& channel) {
    mdl::CallFailureInfo failure;
    sdk::FailureText text;
    // GetFailureInfo comes first because the status code means something only if it returned true.
    // The first text becomes the reason, the second the message of the callFailed event.
    if (channel->GetFailureInfo(failure) && failure.statusCode == 486) text = {true, L"Busy", L"The user is busy"};
    return text;
  }, centre);
  auto quiet = MakeCall(L"1", L"Ann", L"sip:ann@example.org", ILocalCallChannel::StateCalling, L"calling", false);
  calls.added(quiet);
  // The service already follows this call, but keeps quiet about it until sending is turned on.
  quiet->Move(ILocalCallChannel::StateConnected, L"connected");
  EXPECT_TRUE(events.empty()) << "nothing goes out while sending is off";
  service.EnableNotification(true);
  calls.known = {quiet};
  // Makes up for what was not sent: a running call is told as "created" and then with its present
  // status, both with the number 7. These are the first two lines expected below.
  service.SendOngoingCalls();
  auto busy = MakeCall(L"2", L"Bea", L"sip:bea@example.org", ILocalCallChannel::StateCalling, L"calling", false);
  calls.known = {quiet, busy};
  calls.added(busy);
  // The failure has to be in place before the state changes, since the events are made during
  // Move.
  busy->hasFailure = true;
  busy->failure.statusCode = 486;
  busy->Move(ILocalCallChannel::StateFailed, L"failed");
  busy->Move(ILocalCallChannel::StateFailed, L"failed");  // the same again: not repeated
  auto unknown = MakeCall(L"3", L"Cy", L"sip:cy@example.org", ILocalCallChannel::StateCalling, L"calling", false);
  calls.added(unknown);
  unknown->Move(ILocalCallChannel::StateFailed, L"failed");
  quiet->Move(ILocalCallChannel::StateTransferring, L"transferring");
  // 202 means the transfer was accepted and gives no event. Only the 486 after it shows up, as
  // transferFailed.
  quiet->transferCompleted(quiet, 202, L"sip:x@example.org");
  quiet->transferCompleted(quiet, 486, L"sip:x@example.org");
  calls.removed(busy);
  // Order matters as much as content: a failure sends the status first and the callFailed event
  // with the reason after it. The numbers are not those of the query replies, where connected is 5
  // and not 7.
  EXPECT_EQ(Summary(), (std::vector<std::wstring>{
                           L"callStatus created 7 ",
                           L"callStatus connected 7 ",
                           L"callStatus created 1 ",
                           L"callStatus failed 4 Busy",
                           L"callFailed Busy The user is busy",
                           L"callStatus created 1 ",
                           L"callStatus failed 6 Unknown",
                           L"callFailed Unknown ",
                           L"callStatus transferring 16 ",
                           L"transferFailed 486",
                           L"callStatus finalterminated 4 ",
                       }));
  // The first event is about the call that was running before sending was turned on.
  const auto first = brisol::ReadJsonTree(events.front());
  EXPECT_EQ(first.get<std::wstring>(L"remotePartyDisplayName"), L"Ann");
  EXPECT_EQ(first.get<std::wstring>(L"remotePartyId"), L"sip:ann@example.org");
  // A call without a start time is told as "0" in the events, while the query reply writes
  // "not-a-date-time".
  EXPECT_EQ(first.get<std::wstring>(L"startTime"), L"0");
  EXPECT_EQ(first.get<std::wstring>(L"incoming"), L"false");
}

// A call that has a counterpart on another device sends remoteCallTerminated when it ends.
// Disconnecting and being removed both count as the end, so the service must tell it at whichever
// comes first and only once.
TEST_F(CallEventsTest, ACallLinkedToAnotherDeviceTellsItsEndOnce) {
  Account account{settings};
  doubles::MyCallsManagerDouble myCalls;
  account.myCalls = &myCalls;
  auto remote = boost::make_shared<doubles::RemoteCallDouble>(L"linked@host");
  myCalls.calls = {remote};
  // The account is there for its list of calls on all devices; the calls followed are the
  // fixture's, not the account's own. Null is passed for the failure texts, as no call fails here.
  sdk::CallService service(calls, nullptr, centre, &account);
  service.EnableNotification(true);
  auto linked = MakeCall(L"1", L"Ann", L"sip:ann@example.org", ILocalCallChannel::StateConnected, L"connected", true);
  // Set before the call is announced, because the link is looked up when the call is added and is
  // already part of the "created" event.
  linked->sipCallId = L"linked@host";
  auto alone = MakeCall(L"2", L"Bea", L"sip:bea@example.org", ILocalCallChannel::StateConnected, L"connected", true);
  alone->sipCallId = L"alone@host";
  auto ending = MakeCall(L"3", L"Cy", L"sip:cy@example.org", ILocalCallChannel::StateConnected, L"connected", true);
  // Shares its counterpart with the first call, so the same id has to be told twice, once for each
  // call that ends.
  ending->sipCallId = L"linked@host";
  for (const auto& call : {linked, alone, ending}) calls.added(call);
  // The link is gone from the list by the time the call is disconnected:
  // the one the call came with is told.
  myCalls.calls.clear();
  // The event is due here. The removal right after it must not send it a second time.
  linked->Move(ILocalCallChannel::StateDisconnected, L"disconnected");
  calls.removed(linked);
  alone->Move(ILocalCallChannel::StateDisconnected, L"disconnected");
  calls.removed(alone);
  // Never disconnected: its end tells it.
  calls.removed(ending);
  std::vector<std::wstring> told;
  for (const std::wstring& text : events) {
    const auto tree = brisol::ReadJsonTree(text);
    // Two kinds of events are kept and written differently: the end as the id alone, the creation
    // as the call's id and its counterpart's. The default for "status" is needed because events
    // without that member would make get throw.
    if (tree.get<std::wstring>(L"eventType") == L"remoteCallTerminated") {
      told.push_back(tree.get<std::wstring>(L"callId"));
    } else if (tree.get<std::wstring>(L"status", L"") == L"created") {
      told.push_back(tree.get<std::wstring>(L"callId") + L" " + tree.get<std::wstring>(L"remoteCallId"));
    }
  }
  // Three creations, then two ends: one for the call that was disconnected and one for the call
  // that was only removed. The call without a counterpart has an empty id after its blank and
  // sends no end.
  EXPECT_EQ(told, (std::vector<std::wstring>{L"1 linked@host", L"2 ", L"3 linked@host", L"linked@host",
                                             L"linked@host"}));
}

TEST_F(CallEventsTest, WebSocketClientsGetThePagesEvents) {
  // Passes the centre's events on to the WebSocket clients; without it nothing posted here would
  // reach them.
  mdl::PageEventRelay relay(centre);
  mdl::webserver::HttpServerSettings settings = LoopbackSettings();
  // Has to be set before the server is started with these settings. It names the event types that
  // clients receive.
  settings.notificationFilter = {"callStatus"};
  const auto server = StartedServer(settings);
  // Three clients that each wait for twenty events. They run on another thread so that this one
  // can keep the loop going while they connect.
  auto listener = std::async(std::launch::async, [&] {
    return WsClient({"listen", std::to_string(server->GetPort()), "3", "20"});
  });
  // Events are not posted until all three are connected, as a client that joins late would miss
  // the first ones and never reach twenty.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server->GetWebSocketCount() == 3; }, std::chrono::seconds(30)));
  sdk::CallService service(calls, nullptr, centre);
  service.EnableNotification(true);
  // The count matches the twenty the clients wait for. An event of the other type goes before each
  // one, so a filter that let it through would disturb the numbering.
  for (int n = 0; n < 20; ++n) {
    // Events the filter leaves out go nowhere.
    centre->Post(boost::make_shared<mdl::NotificationBase>(sdk::rest::kJavascriptEvent,
                                                           std::wstring(L"{\"eventType\": \"queueEvent\"}")));
    // The number n, from 0 to 19, lets the clients check the order as well as the count.
    centre->Post(boost::make_shared<mdl::NotificationBase>(
        sdk::rest::kJavascriptEvent, L"{\"eventType\": \"callStatus\", \"n\": \"" + std::to_wstring(n) + L"\"}"));
  }
  // The loop has to run while the clients receive, so the result is polled with a wait of zero
  // instead of blocking in get().
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return listener.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      std::chrono::seconds(60)));
  // The client prints its verdict for all three connections at once, so one that lost or swapped
  // an event changes this text.
  EXPECT_EQ(listener.get(), "ready\nin order 3 of 3\n");
}

}  // namespace
