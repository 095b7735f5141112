// What a screen reader is told of the program's windows, read over the
// accessibility bus as a screen reader reads it: the main window with its
// contact rows, a call's row, the chat window and the sign-in dialog. Every
// control the user acts on has a role and a name; the key ones have the
// role and name the user sees on them, and follow their changes.
#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "sandbox_program.h"
#include "screen_reader_checks.h"

namespace {

using namespace callstest;
using namespace screenreadertest;

// The first action of the node by that role and name, its names joined.
std::string ActionsOf(const std::vector<AccessibleNode>& tree, const std::string& role, const std::string& name) {
  for (const AccessibleNode& node : tree) {
    if (node.role == role && node.name == name) {
      std::string names;
      for (const std::string& action : node.actions) names += (names.empty() ? "" : ",") + action;
      return names;
    }
  }
  return "(none such)";
}

// The program started on the session's accessibility bus, as on a desktop
// with a screen reader.
struct ReadableProgram {
  explicit ReadableProgram(SandboxProgram& r) : bus((r.session.Scratch() / "at-spi.log").string()) {
    r.session.extraEnvironment.push_back(AccessibilityBus::ProgramEnvironment());
    r.program.emplace(r.session, std::vector<std::string>{});
  }
  AccessibilityBus bus;
};

TEST(ScreenReaderThroughTheSandbox, TheMainWindowItsRowsAndTheChatNameEveryControlTheUserActsOn) {
  SandboxProgram r(true, std::string(), nullptr, false);
  ReadableProgram readable(r);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  Session& session = r.session;
  const pid_t pid = r.program->Pid();

  // The main window on its Contacts tab: the tab strip, the dial field, the
  // user's own notice and picture, and the contact rows as who and how.
  const auto main = ReadWhenThere(pid, "VozeRudiv",
                                  {{"page tab", "Contacts", "selected"},
                                   {"page tab", "Calls"},
                                   {"page tab", "Log"},
                                   {"page tab", "Voicemail"},
                                   {"text", "Search contact or type number"},
                                   {"push button", "Call"},
                                   {"push button", "Alice Sandbox"},
                                   {"notification", "Alice Sandbox Available"},
                                   {"link", "Available"},
                                   {"list", ""},
                                   {"list item", "Echo, Available"},
                                   {"list item", "Carol, Offline"},
                                   {"list item", "Bob Sandbox, *"},
                                   {"push button", "Mute Microphone"},
                                   {"slider", "Speaker Volume"}});
  ExpectEveryActionableNamed(main);
  r.Screenshot("screen-reader-main-window");

  // A call to echo: its row as who and the call's state, its buttons by
  // their tips, and both following a hold.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  const auto call = ReadWhenThere(pid, "VozeRudiv",
                                  {{"page tab", "Calls", "selected"},
                                   {"list item", "Local calls"},
                                   {"list item", "echo@127.0.0.1, Ongoing|Echo, Ongoing", "selected"},
                                   {"push button", "Hang up Call", "sensitive"},
                                   {"push button", "Hold Call", "sensitive"},
                                   {"push button", "Keypad"}});
  ExpectEveryActionableNamed(call);
  r.Screenshot("screen-reader-call-row");
  ASSERT_TRUE(Xdotool({"key", "ctrl+p"}));
  const auto held = ReadWhenThere(pid, "VozeRudiv", {{"push button", "Resume Call", "sensitive"}});
  EXPECT_TRUE(std::none_of(held.begin(), held.end(), [](const AccessibleNode& n) {
    return n.role == "list item" && (n.name == "echo@127.0.0.1, Ongoing" || n.name == "Echo, Ongoing");
  })) << Listing(held);
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();

  // The chat with echo, from its row's chat button.
  ASSERT_TRUE(r.ClickTab(1));
  std::optional<std::pair<int, int>> row;
  ASSERT_TRUE(WaitFor([&] { return (row = NewestSpot(session.Log(), "Contact row \"Echo\"")).has_value(); }, 30s));
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(row->first), std::to_string(row->second)}));
  ASSERT_TRUE(ClickNewestSpot(session, r.window, "Chat button of \"Echo\"")) << session.Log();
  X11Window chat;
  ASSERT_TRUE(WaitFor([&] { return chat.FindOf(pid, r.window.Id(), "Echo"); }, 30s)) << session.Log();
  const auto chatTree = ReadWhenThere(pid, "Echo",
                                      {{"push button", "Show contact details", "expandable"},
                                       {"push button", "Call echo@127.0.0.1"},
                                       {"text", "Message"},
                                       {"push button", "Send"}});
  ExpectEveryActionableNamed(chatTree);
  SaveStillPicture(chat.Area(), "screen-reader-chat-window");

  kill(pid, SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// A screen reader user does what a click does by the controls' actions,
// each kind once: a tab (a drawn picture) clicked, a contact's row
// activated (its call button: echo is called), the call's hang-up clicked
// (the call ends at the sandbox), the presence link clicked (its menu) and
// "Out for lunch" chosen in it (the server tells the change back). (A
// suite of its own: its own process, as the accessibility client stays on
// the bus it first found.)
TEST(ScreenReaderActionsThroughTheSandbox, DoWhatAClickDoes) {
  SandboxProgram r(true, std::string(), nullptr, false);
  ReadableProgram readable(r);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  Session& session = r.session;
  const pid_t pid = r.program->Pid();
  const auto main = ReadWhenThere(pid, "VozeRudiv", {{"page tab", "Log"}, {"list item", "Echo, Available"}});
  const std::string echoLog = (r.sandbox.Root() / "logs" / "echo.log").string();
  const auto echoSaid = [&](const std::string& what) { return sandboxtest::ReadFile(echoLog).find(what) != std::string::npos; };
  const auto shows = [&](const Expected& wanted) {
    return WaitFor([&] { return HasNode(ShownTreeOf(pid, "VozeRudiv").value_or(std::vector<AccessibleNode>()), wanted); },
                   30s);
  };

  struct Step {
    const char* what;
    std::string role, name, action;
    Expected after;  // on screen once done
  };
  const Step tabs[] = {
      {"the Log tab", "page tab", "Log", "click", {"page tab", "Log", "selected"}},
      {"the Contacts tab", "page tab", "Contacts", "click", {"list item", "Echo, Available"}},
  };
  for (const Step& step : tabs) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(ActionsOf(main, step.role, step.name), step.action);
    ASSERT_TRUE(DoAccessibleAction(pid, "VozeRudiv", step.role, step.name, step.action)) << Listing(main);
    EXPECT_TRUE(shows(step.after)) << Listing(ShownTreeOf(pid, "VozeRudiv").value_or(std::vector<AccessibleNode>()));
  }
  r.Screenshot("screen-reader-action-contacts-tab");

  // The row's default action: echo called, and its call's row shown.
  EXPECT_EQ(ActionsOf(main, "list item", "Echo, Available"), "activate");
  ASSERT_TRUE(DoAccessibleAction(pid, "VozeRudiv", "list item", "Echo, Available", "activate"));
  ASSERT_TRUE(WaitFor([&] { return echoSaid("Call established: sip:alice@"); }, 30s)) << r.sandbox.Logs() << session.Log();
  ASSERT_TRUE(shows({"push button", "Hang up Call", "sensitive"})) << session.Log();
  r.Screenshot("screen-reader-action-called-echo");

  // Hung up by the row's button: echo's end of the call closes.
  ASSERT_TRUE(DoAccessibleAction(pid, "VozeRudiv", "push button", "Hang up Call", "click"));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); }, 30s)) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return echoSaid("session closed"); }, 30s)) << sandboxtest::ReadFile(echoLog);

  // The presence link: its menu opens over AT-SPI, and "Out for lunch"
  // taken there comes back from the server as the link's text (and the
  // away badge on alice's picture: she is not there).
  ASSERT_TRUE(DoAccessibleAction(pid, "VozeRudiv", "page tab", "Contacts", "click"));
  ASSERT_TRUE(shows({"link", "Available"}));
  ASSERT_TRUE(DoAccessibleAction(pid, "VozeRudiv", "link", "Available", "click"));
  ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", "Out for lunch", "click"); }, 30s))
      << [&] {
           std::string all;
           for (const std::string& top : TopLevelsOf(pid)) all += top + "\n";
           return all;
         }();
  EXPECT_TRUE(shows({"link", "Out for lunch"})) << session.Log();
  r.Screenshot("screen-reader-action-out-for-lunch");

  kill(pid, SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

TEST(ScreenReader, TheSignInDialogNamesItsFieldsByTheirHintsAndItsLinks) {
  Session session(TheTestsBus(), false);
  AccessibilityBus bus((session.Scratch() / "at-spi.log").string());
  session.extraEnvironment.push_back(AccessibilityBus::ProgramEnvironment());
  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog"); })) << session.Log();
  // Login is off until there is a password.
  const auto dialog = ReadWhenThere(program.Pid(), "Activation",
                                    {{"text", "Server address"},
                                     {"text", "Username"},
                                     {"password text", "Password"},
                                     {"push button", "Login"},
                                     {"link", "Help"}});
  ExpectEveryActionableNamed(dialog);
  for (const AccessibleNode& node : dialog) {
    if (node.role == "push button" && node.name == "Login") {
      EXPECT_FALSE(node.Has("sensitive")) << node.Describe();
    }
  }
  // It opens with the keyboard in its first field to fill (nothing filled:
  // the server's address), so that the user can type at once.
  std::vector<AccessibleNode> now;
  EXPECT_TRUE(WaitFor([&] {
    now = ShownTreeOf(program.Pid(), "Activation").value_or(std::vector<AccessibleNode>());
    return FocusedIn(now).name == "Server address";
  })) << "focused: " << FocusedIn(now).Describe() << "\n" << Listing(now);
  SaveStillPicture(window.Area(), "screen-reader-sign-in-dialog");
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

}  // namespace
