// Chat in the program itself: a colleague (linphone, through kamailio)
// writes to the signed-in user; the program opens the conversation's
// window by itself, asks for attention with the message chime, and the
// answer typed there arrives. And in the sandbox: a chat with echo started
// from the chat button of echo's contact row, its answer in the window and
// echo's presence in the window's head.
#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "linphone_peer.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;

TEST_F(CallsEndToEnd, AColleaguesChatOpensItsWindowAndTheAnswerTypedThereArrives) {
  sipfixture::LinphonePeer carol("carol", kamailio.TcpPort(), "secret");
  ASSERT_TRUE(WaitFor([&] { return !kamailio.Bindings("carol@127.0.0.1").empty(); }, 30s)) << carol.Log();
  carol.Send("sip:alice@127.0.0.1", "hej alice \xF0\x9F\x98\x80");

  // A conversation the colleague starts opens in the task bar, asking for
  // the user's attention.
  X11Window chat;
  ASSERT_TRUE(WaitFor([&] { return chat.FindOf(program->Pid(), window.Id(), "carol@127.0.0.1"); }, 30s))
      << session.Log() << carol.Log();
  EXPECT_TRUE(WaitFor([&] { return chat.Urgent(); }));
  // With the message chime, which the program has (no call is on).
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Play sound message.wav"); })) << session.Log();
  EXPECT_FALSE(session.Logged("AlertHandler::PlaySound, ")) << session.Log();

  // The user opens it from the task bar (no window manager here: mapped and
  // focused by hand).
  ASSERT_TRUE(Xdotool({"windowmap", "--sync", std::to_string(chat.Id())}));
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(chat.Id())}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "hi carol"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  std::vector<sipfixture::LinphonePeer::Message> got;
  ASSERT_TRUE(WaitFor([&] {
    for (auto& message : carol.TakeReceived()) got.push_back(message);
    return !got.empty();
  }, 30s)) << carol.Log() << session.Log();
  EXPECT_EQ(got.at(0).text, "hi carol");
  EXPECT_FALSE(chat.Urgent());
  ASSERT_TRUE(chat.FindOf(program->Pid(), window.Id(), "carol@127.0.0.1"));
  const XWindowAttributes area = chat.Area();
  SaveStillPicture(area, "program-chat-window");
}

// The row's chat button shows only for a contact whose presence says it
// takes MESSAGE; the sandbox's echo says so, and its chat party answers.
TEST(ChatThroughTheSandbox, AChatStartedFromEchosRowGetsItsAnswerAndShowsItsPresence) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  // The pointer on the row shows its buttons; the chat button is one of them.
  std::optional<std::pair<int, int>> row;
  ASSERT_TRUE(WaitFor([&] { return (row = NewestSpot(session.Log(), "Contact row \"Echo\"")).has_value(); }, 30s))
      << session.Log();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(row->first), std::to_string(row->second)}));
  ASSERT_TRUE(ClickNewestSpot(session, window, "Chat button of \"Echo\"")) << session.Log();

  // The user's own chat opens in front, its head showing echo as the list does.
  X11Window chat;
  ASSERT_TRUE(WaitFor([&] { return chat.FindOf(r.program->Pid(), window.Id(), "Echo"); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Chat card of Echo: Available - says back what you write"); }))
      << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(chat.Id())}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "hi echo"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  // The chat party writes the text back (typing first).
  ASSERT_TRUE(WaitFor([&] { return session.Logged("ImFrame: message received"); }, 30s))
      << session.Log() << r.sandbox.Logs();
  EXPECT_NE(sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "chat.log").find("hi echo"), std::string::npos)
      << r.sandbox.Logs();
  ASSERT_TRUE(chat.FindOf(r.program->Pid(), window.Id(), "Echo"));
  SaveStillPicture(chat.Area(), "program-chat-with-echo");

  // "Show contact details" shows echo's card as the contact list has it
  // (the chat once opened with a contact made of the address alone, whose
  // record never came).
  ASSERT_TRUE(ClickNewestSpot(session, chat, "Chat card details button")) << session.Log();
  const std::regex details(R"(Chat card details of Echo: 7 lines \[[^\n]*\])");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(details, scanned); }, 30s)) << session.Log();
  ASSERT_TRUE(chat.FindOf(r.program->Pid(), window.Id(), "Echo"));
  SaveStillPicture(chat.Area(), "program-chat-with-echo-details");

  // While alice calls echo, the head says what echo's row says.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  ASSERT_TRUE(r.ClickTab(1));
  const std::regex listed("Update Presence of [Ee]cho[^:]*: In a call");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(listed, scanned); }, 30s)) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Chat card of Echo: In a call"); })) << session.Log();
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
