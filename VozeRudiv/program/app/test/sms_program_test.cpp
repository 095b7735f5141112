// An SMS in the program itself, against the sandbox: opened from the "Send
// SMS" button of echo's contact row (echo's presence says its phone takes
// SMS, and the server sends them), the text typed into the window and sent
// with Return; the window shows echo as its recipient, and the sandbox's
// server received the text for echo's mobile number.
#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

// Echo's mobile number in the sandbox's directory, as the program sends it
// (its dial characters only).
constexpr const char* kEchosMobile = "+46702000003";

TEST(SmsThroughTheSandbox, ATextSentFromEchosRowReachesTheServerForEchosMobile) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  // The row offers an SMS once echo's presence has said its phone takes one.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Update Presence of Echo: Available"); }, 30s)) << session.Log();
  std::optional<std::pair<int, int>> row;
  ASSERT_TRUE(WaitFor([&] { return (row = NewestSpot(session.Log(), "Contact row \"Echo\"")).has_value(); }, 30s))
      << session.Log();
  // The pointer on the row shows its buttons, "Send SMS" among them.
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(row->first), std::to_string(row->second)}));
  std::optional<std::pair<int, int>> button;
  ASSERT_TRUE(WaitFor([&] { return (button = NewestSpot(session.Log(), "SMS button of \"Echo\"")).has_value(); }))
      << session.Log();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(button->first), std::to_string(button->second), "click", "1"}));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "5", "5"}));

  // The window for echo alone, named after its recipient; its text field
  // has the focus (no window manager here: the window is focused by hand).
  X11Window sms;
  ASSERT_TRUE(WaitFor([&] { return sms.FindOf(r.program->Pid(), window.Id(), "SMS Echo"); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Send SMS to Echo")) << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(sms.Id())}));
  const std::string text = "Back at three, call me then";
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", text}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));

  // On the wire: one SMS with that text for echo's mobile, taken by the
  // server, and the program read its answer.
  const auto serverLog = [&] { return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "configuration.log"); };
  const std::string received = std::string("sms: OK to ") + kEchosMobile + ": \"" + text + "\"";
  ASSERT_TRUE(WaitFor([&] { return serverLog().find(received) != std::string::npos; }, 30s))
      << serverLog() << session.Log();
  const std::regex answered("SmsManager: message [0-9]+ answered 200, outcome 0");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(answered, scanned); }, 30s)) << session.Log();
  const std::string server = serverLog();
  EXPECT_EQ(server.find("sms: ", server.find(received) + received.size()), std::string::npos)
      << "sent once: " << server;

  // The window is still there with its recipient; the picture shows the
  // row's mark and "SMS successfully sent".
  ASSERT_TRUE(sms.FindOf(r.program->Pid(), window.Id(), "SMS Echo")) << session.Log();
  ASSERT_TRUE(WaitForStillPicture(sms.Area()));
  SaveStillPicture(sms.Area(), "program-sms-to-echo");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
