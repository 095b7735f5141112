// The incoming-call alert through the program, under a window manager: with
// the program's window behind another one a call is shown on the desktop
// and marks the window urgent; answering (from the notification or in the
// window) sends 200 and ends both.
#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "sipp_peer.h"

namespace {

using namespace callstest;

class IncomingCallAlert : public CallsEndToEnd {
 protected:
  // The user's choice that the window stays where it is when a call comes.
  IncomingCallAlert() { extraSettings = {{L"/general/popup-incoming-call", L"0"}}; }

  ~IncomingCallAlert() override {
    if (other_ != 0) XDestroyWindow(display_, other_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // Another program's window takes the activation.
  void LookElsewhere() {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    other_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 500, 400, 0, 0, 0xffffff);
    XStoreName(display_, other_, "Another program");
    XMapWindow(display_, other_);
    XFlush(display_);
    ASSERT_TRUE(Xdotool({"search", "--sync", "--name", "Another program"}));
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(other_)}));
  }

  std::size_t CloseRequestsFor(std::uint32_t id) const {
    std::size_t count = 0;
    for (const auto& call : notifications.Calls()) count += call.method == "CloseNotification" && call.id == id;
    return count;
  }

  Display* display_ = nullptr;
  Window other_ = 0;
};

TEST_F(IncomingCallAlert, AnsweredFromTheNotification) {
  LookElsewhere();
  sipfixture::SippPeer caller("uac_call_answered.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return NoticeOfTheCall().has_value(); })) << caller.Messages() << caller.Errors();
  const notifyfixture::Received notice = *NoticeOfTheCall();
  EXPECT_EQ(notice.summary, "Anna Berg is calling");
  EXPECT_EQ(notice.Hint("category"), "call.incoming");
  ASSERT_TRUE(WaitFor([&] { return window.Urgent(); })) << "the window asks for attention";

  notifications.Invoke(notice.id, "answer");
  ASSERT_TRUE(WaitFor([&] { return caller.Messages().find("SIP/2.0 200 OK") != std::string::npos; }))
      << caller.Messages();
  EXPECT_TRUE(WaitFor([&] { return !window.Urgent(); })) << "answered: the attention request ends";
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  // The server took it away with the action; one notification of the call
  // was all.
  std::size_t shown = 0;
  for (const auto& call : notifications.Calls()) {
    shown += call.method == "Notify" && call.summary.find("Anna Berg") != std::string::npos;
  }
  EXPECT_EQ(shown, 1u);
  // This desktop has no tray host: the user was told, once.
  std::size_t noTray = 0;
  for (const auto& call : notifications.Calls()) {
    noTray += call.method == "Notify" && call.body.find("no tray icons") != std::string::npos;
  }
  EXPECT_EQ(noTray, 1u);
}

TEST_F(IncomingCallAlert, AnsweredInTheWindowTheNotificationIsTakenAway) {
  LookElsewhere();
  sipfixture::SippPeer caller("uac_call_answered.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return NoticeOfTheCall().has_value(); })) << caller.Messages() << caller.Errors();
  const std::uint32_t id = NoticeOfTheCall()->id;
  ASSERT_TRUE(WaitFor([&] { return window.Urgent(); }));
  // The user comes back to the window and answers with Return.
  ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return caller.Messages().find("SIP/2.0 200 OK") != std::string::npos; }))
      << caller.Messages();
  EXPECT_TRUE(WaitFor([&] { return CloseRequestsFor(id) == 1; })) << "the notification goes with the ringing";
  EXPECT_TRUE(WaitFor([&] { return !window.Urgent(); }));
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

}  // namespace
