// A local script's contact queries open the program's own windows: "chat"
// the conversation with the contact (the chat window, as the program has
// no collaboration tab here), "sms" its SMS window, as the contact list's
// buttons do, and an SMS about a call the message from the user's
// template; what the program cannot do is refused, not faked.
#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "sipp_peer.h"
#include "support/free_port.h"

namespace {

using namespace callstest;

struct Answer {
  std::string status;
  std::string body;
};

class WebContactActionsProgramTest : public CallsEndToEnd {
 protected:
  WebContactActionsProgramTest() {
    extraSettings = {{L"/webserver/port", std::to_wstring(testsupport::FreeTcpPort())}};
    configurationSettings = "<send-sms-url>" + server.Url("/api/sms/send") + "</send-sms-url>";
    // The directory knows bob, whom a message about a call goes to.
    extraState = R"(, "contacts": {"directory": {"size": 5, "domain": "127.0.0.1", "named": [["bob", "Bob Builder"]]}})";
  }

  // The port the program's web server took, from its log.
  int Port() {
    static const std::regex kListening("Web server listening on 127\\.0\\.0\\.1:([0-9]+)");
    std::smatch found;
    const std::string log = session.Log();
    return std::regex_search(log, found, kListening) ? std::stoi(found[1]) : 0;
  }

  // The window's top left corner (beside the main window, which starts
  // further in) shows more than the black of a window not yet drawn.
  static bool Painted(const X11Window& shown) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const XWindowAttributes area = shown.Area();
    bool painted = false;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x + 8, area.y + 8, 1, 1, AllPlanes,
                                  ZPixmap)) {
      painted = XGetPixel(image, 0, 0) != 0;
      XDestroyImage(image);
    }
    XCloseDisplay(display);
    return painted;
  }

  // The SMS window the program opened, shown and painted, saved as `name`.
  ::testing::AssertionResult SmsWindowShown(const std::string& name) {
    X11Window smsWindow;
    const bool found = WaitFor(
        [&] {
          return smsWindow.FindOf(program->Pid(), window.Id()) &&
                 smsWindow.TitleOf(smsWindow.Id()).rfind("SMS", 0) == 0;
        },
        30s);
    if (!found) return ::testing::AssertionFailure() << "no SMS window\n" << session.Log();
    if (!WaitFor([&] { return Painted(smsWindow); }, 30s)) return ::testing::AssertionFailure() << "not painted";
    const XWindowAttributes area = smsWindow.Area();
    SaveStillPicture(area, name);
    return ::testing::AssertionSuccess();
  }

  Answer Contact(const std::string& event) {
    return Query("{\"eventType\": \"contactAPI\", \"event\": " + event + "}");
  }
  Answer Query(const std::string& document) {
    const std::string command = "curl -s --max-time 20 -o - -w '\\n%{http_code}' -H 'Content-Type: application/json' "
                                "--data-binary '" +
                                document + "' http://127.0.0.1:" + std::to_string(Port()) + "/api/query";
    const std::string output = OutputOf(command);
    const std::size_t cut = output.rfind('\n');
    if (cut == std::string::npos) return {output, ""};
    return {output.substr(cut + 1), output.substr(0, cut)};
  }
};

TEST_F(WebContactActionsProgramTest, AScriptOpensTheChatAndTheSmsWindowOfAContact) {
  ASSERT_TRUE(WaitFor([&] { return Port() != 0; }, 30s)) << session.Log();

  const Answer chat = Contact(R"({"action": "chat", "contact": "carol@127.0.0.1"})");
  EXPECT_EQ(chat.status, "200") << chat.body;
  X11Window conversation;
  ASSERT_TRUE(WaitFor([&] { return conversation.FindOf(program->Pid(), window.Id(), "carol@127.0.0.1"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return Painted(conversation); }, 30s));
  const XWindowAttributes chatArea = conversation.Area();
  SaveStillPicture(chatArea, "web-api-chat-window");
  // Put away, so that the next window looked for is the SMS window.
  ASSERT_TRUE(Xdotool({"windowunmap", "--sync", std::to_string(conversation.Id())}));

  const Answer sms = Contact(R"({"action": "sms", "contact": "sip:dave@127.0.0.1"})");
  EXPECT_EQ(sms.status, "200") << sms.body;
  ASSERT_TRUE(SmsWindowShown("web-api-sms-window"));

  // Refused with the reason, nothing opened.
  struct Row {
    const char* event;
    const char* body;
  };
  const Row rows[] = {
      {R"({"action": "setPresence", "contact": "carol@127.0.0.1", "presenceType": "later"})",
       "Failed to set presence, Invalid presenceType parameter value for action presence"},
      {R"({"action": "setPresence", "contact": "carol@127.0.0.1"})",
       "Parameter presenceType is missing for action presence"},
      // alice may not change carol's presence.
      {R"({"action": "setPresence", "contact": "carol@127.0.0.1", "presenceType": "noEndTime"})",
       "Failed to set presence, User doesnt have proper access right"},
      {R"({"action": "setPresence", "contact": "carol@127.0.0.1", "presenceType": "futurePresence"})",
       "Failed to set presence, User doesnt have proper access right"},
  };
  for (const Row& row : rows) {
    const Answer answer = Contact(row.event);
    EXPECT_EQ(answer.status, "400") << row.event;
    EXPECT_NE(answer.body.find(row.body), std::string::npos) << row.event << ": " << answer.body;
  }
}

// An SMS about a ringing call, asked for by a script: the window of the
// colleague the message goes to, with the user's template filled in from
// the call (the screenshot shows it); the script learns nothing more.
TEST_F(WebContactActionsProgramTest, AScriptSendsAnSmsAboutARingingCall) {
  ASSERT_TRUE(WaitFor([&] { return Port() != 0; }, 30s)) << session.Log();
  sipfixture::SippPeer caller("uac_call_declined.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  static const std::regex kCallId("\"callId\": \"([^\"]+)\"");
  std::smatch found;
  std::string calls;
  ASSERT_TRUE(WaitFor([&] {
    calls = Query(R"({"eventType": "callAPI", "requestType": "Get", "event": {}})").body;
    return std::regex_search(calls, found, kCallId);
  })) << calls;
  const std::string callId = found[1];

  const Answer unknownCall = Contact(R"({"action": "sms", "contact": "bob@127.0.0.1", "callId": "no-such-call"})");
  EXPECT_EQ(unknownCall.status, "400");
  EXPECT_NE(unknownCall.body.find("Parameter call id is invalid"), std::string::npos) << unknownCall.body;

  const Answer sms = Contact(R"({"action": "sms", "contact": "bob@127.0.0.1", "callId": ")" + callId + R"("})");
  EXPECT_EQ(sms.status, "200") << sms.body;
  ASSERT_TRUE(SmsWindowShown("web-api-sms-about-call"));
  EXPECT_TRUE(session.Logged("Send SMS about call to bob@127.0.0.1 for call id: " + callId)) << session.Log();

  // The call is declined from the script as well.
  EXPECT_EQ(Query(R"({"eventType": "callAPI", "requestType": "Delete", "event": {"callId": ")" + callId + R"("}})")
                .status,
            "200");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

}  // namespace
