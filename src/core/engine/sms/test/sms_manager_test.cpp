// SMS of a signed-in account through the fake telephony server's SMS
// address: the request it posts, and how each kind of answer reads.
#include "engine/sms/sms_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat_rig.h"
#include "kamailio_peer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeAnswer;

// Spelled out here rather than taken from kSmsNamespace, so a change of the header's constant
// shows as failing tests.
constexpr char kNs[] = "urn:brisol:params:xml:ns:sms";

// What the result slot was told. A code of -1 means no result has come yet, and a status of -1
// stays distinct from the 0 that a closed connection reports.
struct Outcome {
  int status = -1;
  int code = -1;
};

class SmsTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  // With withSmsUrl false the account's configuration simply lacks the address, which leaves the
  // SMS service stopped. The helper returns void because the ASSERT macros it uses need that.
  void SignIn(bool withSmsUrl = true) {
    ASSERT_TRUE(SignInAlice(withSmsUrl ? "<send-sms-url>" + server_.Url("/api/sms/send") + "</send-sms-url>" : ""))
        << kamailio_.Log();
    sms_ = alice_.account->GetSmsManager();
    ASSERT_NE(sms_, nullptr);
    // The account may start its services again once it is registered.
    if (withSmsUrl) {
      // Send throws while the manager is not running, so a test may post only after this wait.
      ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sms_->IsRunning(); }, 10s));
    }
  }

  // Runs the loop until the slot has stored a code, for at most ten seconds. On a timeout the
  // expectation fails and the outcome comes back with both fields still -1. The connection is
  // declared after the outcome its slot writes to by reference, so it is destroyed first.
  Outcome SendAndWait(const std::wstring& to, const std::wstring& text) {
    Outcome outcome;
    const auto connection = sms_->Send(to, text, [&](std::int32_t status, mdl::SmsResponseCode code) {
      outcome.status = status;
      outcome.code = code;
    });
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return outcome.code >= 0; }, 10s));
    return outcome;
  }

  mdl::ISmsManager* sms_ = nullptr;
};

TEST_F(SmsTest, TheRequestIsTheDocumentTheServerReads) {
  SignIn();
  server_.Script("POST", "/api/sms/send",
                 FakeAnswer(200, std::string("<sms-response xmlns=\"") + kNs + "\">OK</sms-response>"));
  EXPECT_EQ(SendAndWait(L"123", L"a<b & c \U0001F600").code, mdl::SMS_OK);
  bool done = false;
  // Only the request matters for this message, so the slot notes that an answer came and ignores
  // its code.
  const auto connection = sms_->Send(L"+4912345", L"hi", L"0815", [&](std::int32_t, mdl::SmsResponseCode) { done = true; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return done; }, 10s));

  const std::vector<testsupport::RecordedRequest> posted = server_.RequestsTo("/api/sms/send");
  // Fatal on a mismatch, since the checks below index both requests.
  ASSERT_EQ(posted.size(), 2u);
  // The overload without a sender writes no from attribute. In the text, < and & become entities,
  // and U+1F600 becomes its four UTF-8 bytes.
  EXPECT_EQ(posted[0].body, std::string("<?xml version=\"1.0\"?>\n<sms xmlns=\"") + kNs +
                                "\"><message to=\"123\">a&lt;b &amp; c \xF0\x9F\x98\x80</message></sms>");
  // The sender first, though the recipient is the first argument.
  EXPECT_EQ(posted[1].body, std::string("<?xml version=\"1.0\"?>\n<sms xmlns=\"") + kNs +
                                "\"><message from=\"0815\" to=\"+4912345\">hi</message></sms>");
  EXPECT_EQ(posted[0].Header("Content-Type"), "text/xml");
  // The address given in SignIn carries no such parameter; it is added when the message is posted.
  EXPECT_EQ(posted[0].QueryValue("t"), "T-alice");
}

// The HTTP status and the code are expected separately, because a 200 can still read as
// SMS_FAILED_TO_SEND.
struct AnswerCase {
  const char* name;
  FakeAnswer answer;
  int status;
  mdl::SmsResponseCode code;
};

// GoogleTest prints the parameter of a failing case through this, giving its name instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

// Inserts the status as it stands, so blanks and letter case reach the reader unchanged.
std::string Response(const std::string& status) {
  return std::string("<sms-response xmlns=\"") + kNs + "\">" + status + "</sms-response>";
}

class SmsAnswerTest : public SmsTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each case runs in a fixture of its own, so the answer scripted for one does not carry over to
// the next.
TEST_P(SmsAnswerTest, EachAnswerReadsAsItsOutcome) {
  SignIn();
  server_.Script("POST", "/api/sms/send", GetParam().answer);
  const Outcome outcome = SendAndWait(L"123", L"text");
  EXPECT_EQ(outcome.status, GetParam().status);
  EXPECT_EQ(outcome.code, GetParam().code);
}

// The status is matched exactly: "ok" and " OK" both fail. An HTTP 500 fails even with a body that
// says OK, and a connection closed without an answer reports status 0. The names become part of
// the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, SmsAnswerTest,
    ::testing::Values(
        AnswerCase{"Ok", FakeAnswer(200, Response("OK")), 200, mdl::SMS_OK},
        AnswerCase{"InvalidNumber", FakeAnswer(200, Response("INVALID_NUMBER")), 200, mdl::SMS_INVALID_NUMBER},
        AnswerCase{"NoSmsProvider", FakeAnswer(200, Response("NO_SMS_PROVIDER")), 200, mdl::SMS_NO_SMS_PROVIDER},
        AnswerCase{"NoMobilePhone", FakeAnswer(200, Response("NO_MOBILE_PHONE")), 200, mdl::SMS_NO_MOBILE_PHONE},
        AnswerCase{"TooLong", FakeAnswer(200, Response("MAX_LENGTH_EXCEEDED")), 200, mdl::SMS_MAX_LENGTH_EXCEEDED},
        AnswerCase{"FailedToSend", FakeAnswer(200, Response("FAILED_TO_SEND")), 200, mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"LowerCaseOk", FakeAnswer(200, Response("ok")), 200, mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"OkWithALeadingBlank", FakeAnswer(200, Response(" OK")), 200, mdl::SMS_FAILED_TO_SEND},
        // Indentation around the status element is no part of the status.
        AnswerCase{"IndentedDocument",
                   FakeAnswer(200, std::string("<?xml version=\"1.0\"?>\n<result xmlns=\"") + kNs +
                                       "\">\n  <sms-response>OK</sms-response>\n</result>\n"),
                   200, mdl::SMS_OK},
        AnswerCase{"ServerErrorWithAnOkBody", FakeAnswer(500, Response("OK")), 500, mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"EmptyOk", FakeAnswer(200, ""), 200, mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"Malformed", FakeAnswer(200, "<sms-response>OK"), 200, mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"OtherNamespace", FakeAnswer(200, "<sms-response xmlns=\"urn:other\">OK</sms-response>"), 200,
                   mdl::SMS_FAILED_TO_SEND},
        AnswerCase{"ConnectionClosed", FakeAnswer::Close(), 0, mdl::SMS_FAILED_TO_SEND}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(SmsTest, WithoutAnSmsAddressNothingIsSent) {
  SignIn(false);
  EXPECT_FALSE(sms_->IsRunning());
  // Caught by hand rather than with EXPECT_THROW, because the message is compared as well as the
  // type.
  try {
    sms_->Send(L"123", L"text", [](std::int32_t, mdl::SmsResponseCode) {});
    FAIL() << "sent without an address";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The SMS Manager is not running");
  }
  EXPECT_TRUE(server_.RequestsTo("/api/sms/send").empty());
}

// Messages in flight when the account's services stop are abandoned: their
// requests go, their results never come, and the manager says once that it
// no longer runs.
TEST_F(SmsTest, StoppingAbandonsTheMessagesInFlight) {
  SignIn();
  ASSERT_TRUE(sms_->IsRunning());
  // The delay holds the answers back long enough for the stop to come while both messages are in
  // flight.
  server_.Script("POST", "/api/sms/send", FakeAnswer(200, Response("OK")).Delay(300));
  std::vector<bool> changes;
  // Connected once the manager already runs, so the list starts empty and the stop's single false
  // is all it may hold.
  const auto running = sms_->ConnectOnRunningChanged([&](bool now) { changes.push_back(now); });
  int results = 0;
  // Both connections stay alive to the end of the test, so a missing result is due to the stop and
  // not to a slot that was disconnected.
  const auto first = sms_->Send(L"1", L"a", [&](std::int32_t, mdl::SmsResponseCode) { ++results; });
  const auto second = sms_->Send(L"2", L"b", [&](std::int32_t, mdl::SmsResponseCode) { ++results; });
  // Without this wait the stop could come before the requests had left, and the test would not
  // cover messages in flight.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.RequestsTo("/api/sms/send").size() == 2; }, 10s));
  dynamic_cast<mdl::IService&>(*sms_).Stop();
  // Long enough for both answers to have come, had anyone still listened.
  testsupport::RunLoopFor(1500ms);
  EXPECT_EQ(results, 0);
  EXPECT_EQ(changes, std::vector<bool>{false});
  EXPECT_FALSE(sms_->IsRunning());
}

}  // namespace
