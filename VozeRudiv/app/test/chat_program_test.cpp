// Chat in the program itself: a colleague (linphone, through kamailio)
// writes to the signed-in user; the program opens the conversation's
// window by itself, asks for attention with the message chime, and the
// answer typed there arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calls_fixture.h"
#include "linphone_peer.h"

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

}  // namespace
