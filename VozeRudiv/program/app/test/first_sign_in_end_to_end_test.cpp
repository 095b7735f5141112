// A new user's first sign-in at the sandbox: the profile holds only the
// device's activation, nothing of what the server's documents leave in it;
// or nothing at all, and the user signs in through the dialog. The program
// is another process: it is watched through its log, read over the
// accessibility bus as a screen reader reads it, and looked at in
// screenshots.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;

TEST(FirstSignInThroughTheSandbox, TheWindowFollowsTheFirstDocumentAndAsksForNoRestart) {
  SandboxProgram r(SandboxProgram::Settings{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  // The document's mirrors are handled in one go, the notice with them;
  // the window follows.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Check if we need to restart the view"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Main window shown"); })) << session.Log();
  EXPECT_FALSE(session.Logged("must be restarted for changes to take effect")) << session.Log();
  // alice's server keeps her history: the one window is built with it.
  EXPECT_TRUE(session.Logged("Log tab: communication history")) << session.Log();
  EXPECT_FALSE(session.Logged("Log tab: call log")) << session.Log();
  EXPECT_EQ(Count(session.Log(), "Main window shown"), 1u) << session.Log();
  EXPECT_EQ(session.Stored(L"/configuration/logapi2"), L"1");
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()); }));
  r.Screenshot("first-sign-in-e2e-no-restart-notice");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// What the user sees: a node of that role and name, of a size, inside its
// window (the tree's first node) as the toolkit places both.
struct Wanted {
  const char* role;
  std::string name;
};

bool OnScreen(const AccessibleNode& node, const AccessibleNode& window) {
  return node.width > 1 && node.height > 1 && node.x >= window.x && node.y >= window.y &&
         node.x + node.width <= window.x + window.width && node.y + node.height <= window.y + window.height;
}

std::string ScreenListing(const std::vector<AccessibleNode>& tree) {
  std::string text;
  for (const AccessibleNode& node : tree) {
    text += node.Describe() + " at " + std::to_string(node.x) + "," + std::to_string(node.y) + " " +
            std::to_string(node.width) + "x" + std::to_string(node.height) + "\n";
  }
  return text;
}

// The wanted ones of the window (by the start of its title) that are not on
// the screen yet, read afresh.
std::vector<std::string> NotOnScreen(pid_t pid, const std::string& title,
                                     const std::vector<Wanted>& wanted, std::vector<AccessibleNode>& tree) {
  tree = ShownTreeOf(pid, title).value_or(std::vector<AccessibleNode>());
  std::vector<std::string> missing;
  for (const Wanted& one : wanted) {
    if (std::none_of(tree.begin(), tree.end(), [&](const AccessibleNode& node) {
          return node.role == one.role && node.name == one.name && OnScreen(node, tree.front());
        }))
      missing.push_back(std::string(one.role) + " \"" + one.name + "\"");
  }
  return missing;
}

// A newcomer signing in through the first start's dialog.
class SignInThroughTheDialog : public testing::Test {
 protected:
  SignInThroughTheDialog() : bus_((r_.session.Scratch() / "at-spi.log").string()) {
    // A newcomer's profile: the dialog filled in as scripts/run.sh fills it.
    r_.session.Store({{L"/general/first-time", L"1"},
                      {L"/server/device-activation-info", L""},
                      {L"/activationdlg/server/address", brisol::Utf8ToWide(r_.env["VOZERUDIV_SANDBOX_SERVER"])},
                      {L"/activationdlg/server/user-name", brisol::Utf8ToWide(r_.env["VOZERUDIV_SANDBOX_USER"])}});
    r_.session.extraEnvironment.push_back(AccessibilityBus::ProgramEnvironment());
  }

  // The dialog on the screen with its Help link; the password typed and
  // Return pressed; the window that follows, read and looked at.
  void SignInThroughIt(const std::string& picture) {
    const pid_t pid = r_.program->Pid();
    X11Window& window = r_.window;
    std::vector<AccessibleNode> tree;
    std::vector<std::string> missing;
    const std::vector<Wanted> dialog = {{"password text", "Password"}, {"link", "Help"}};
    EXPECT_TRUE(
        WaitFor([&] { return (missing = NotOnScreen(pid, "Activation", dialog, tree)).empty(); }))
        << testing::PrintToString(missing) << " not on the dialog:\n"
        << ScreenListing(tree);
    SaveStillPicture(window.Area(), "sign-in-dialog-" + picture);

    // Into the password field, as a user does (see the program test).
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "555", "258", "click", "1"}));
    // "--": a password may begin with "-".
    ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", r_.env["VOZERUDIV_SANDBOX_PASSWORD"]}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const Window dialogWindow = window.Id();
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(pid) && window.Id() != dialogWindow; }, 30s))
        << r_.sandbox.Logs() << r_.session.Log();

    // The engine's news reach the window at once; the deadline is far
    // below the minutes the window once took to show them.
    const std::vector<Wanted> main = {{"label", "Alice Sandbox"},
                                      {"label", "Signed in"},
                                      {"notification", "Alice Sandbox Available"},
                                      {"link", "Available"},
                                      {"list item", "Echo, Available"},
                                      {"list item", "Carol, Offline"}};
    EXPECT_TRUE(
        WaitFor([&] { return (missing = NotOnScreen(pid, "VozeRudiv", main, tree)).empty(); }, 15s))
        << testing::PrintToString(missing) << " not in the window:\n"
        << ScreenListing(tree) << r_.session.Log();
    r_.Screenshot("first-sign-in-e2e-window-" + picture);
  }

  // The sandbox as scripts/run.sh starts it: a widget page for every user.
  SandboxProgram r_{SandboxProgram::Settings{}, "VOZERUDIV_SANDBOX_WIDGETS=1", nullptr, false};
  AccessibilityBus bus_;
};

// The dialog shows its Help link; once the password is typed and Return
// pressed, the window that follows shows the user's name, presence and
// contacts within seconds, without a resize or a later notice to bring
// them out.
TEST_F(SignInThroughTheDialog, TheWindowThatFollowsShowsTheUserAndTheContactsAtOnce) {
  Session& session = r_.session;
  r_.program.emplace(session, std::vector<std::string>{});
  const pid_t pid = r_.program->Pid();
  ASSERT_TRUE(WaitFor([&] { return r_.window.FindOf(pid) || r_.program->ExitCode(); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (first start)"); })) << session.Log();
  ASSERT_NO_FATAL_FAILURE(SignInThroughIt("first-start"));
  kill(pid, SIGTERM);
  EXPECT_EQ(r_.program->WaitForExit(), 0) << session.Log();
}

}  // namespace

namespace {

using namespace callstest;

// Under openbox, which shows no tray icons: the close box minimises the
// window (it once left the program running with nothing on the screen to
// say where it went), the desktop's notice says once how it comes back,
// and a second start brings it back.
TEST(WindowCloseThroughTheSandbox, WithoutATrayTheClosedWindowIsMinimisedAndTheUserIsToldOnceHowToBringItBack) {
  SandboxProgram r(true, std::string(), nullptr, false);
  notifyfixture::NotificationServer notifications{r.session.Scratch()};
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  const auto told = [&] {
    std::size_t count = 0;
    for (const auto& call : notifications.Calls()) {
      if (call.method == "Notify" && call.body.find("To bring the window back") != std::string::npos) ++count;
    }
    return count;
  };
  const auto shown = [&] { return r.window.FindOf(r.program->Pid()); };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(WaitFor(shown)) << session.Log();
    const std::size_t putAway = Count(session.Log(), "Main window put away");
    r.window.Close();
    ASSERT_TRUE(WaitFor([&] { return Count(session.Log(), "Main window put away") > putAway; })) << session.Log();
    EXPECT_TRUE(WaitFor([&] { return !shown(); })) << "minimised: the window manager no longer shows it";
    EXPECT_TRUE(WaitFor([&] { return told() == 1; })) << session.Log();
    EXPECT_FALSE(r.program->ExitCode()) << "the program goes on";
    // A second start hands its (empty) command line over: the window comes back.
    Program second(session, {});
    EXPECT_EQ(second.WaitForExit(), 0);
    ASSERT_TRUE(WaitFor(shown)) << session.Log();
  }
  EXPECT_EQ(told(), 1u) << "told once";
  r.Screenshot("window-close-e2e-back-after-second-start");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace

namespace {

using namespace callstest;

// `scripts/run.sh --server URL` for a program signed in at the sandbox
// before: run.sh's step (vozerudiv-demo --prefill-sign-in URL --instead)
// has the program ask for a sign-in at URL instead of signing in at the
// sandbox again (where, without the sandbox's trust, it showed a
// certificate error and left no way out). The same server again changes
// nothing.
TEST(ServerOnTheCommandLineThroughTheSandbox, IsTheOneTheProgramAsksForInsteadOfTheSandboxItSignedInAtBefore) {
  SandboxProgram r(true, std::string(), nullptr, false);
  auto& session = r.session;
  const fs::path root = session.Scratch();
  const auto prefill = [&](const std::string& server) {
    return sandboxtest::Shell("XDG_CONFIG_HOME=" + sandboxtest::Quoted((root / "config").string()) +
                              " XDG_DATA_HOME=" + sandboxtest::Quoted((root / "data").string()) + " " +
                              sandboxtest::Quoted(VOZERUDIV_DEMO) + " --prefill-sign-in " +
                              sandboxtest::Quoted(server) + " --instead");
  };
  const std::string sandbox = r.env["VOZERUDIV_SANDBOX_SERVER"];
  const sandboxtest::Outcome same = prefill(sandbox + "/");
  ASSERT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.output.find("as before"), std::string::npos) << same.output;
  EXPECT_NE(session.Stored(L"/server/device-activation-info"), L"");

  const std::string other = "https://127.0.0.1:9";
  const sandboxtest::Outcome switched = prefill(other);
  ASSERT_EQ(switched.status, 0) << switched.output;
  EXPECT_NE(switched.output.find("the program signed in at " + sandbox + "; its sign-in dialog now asks for " + other),
            std::string::npos)
      << switched.output;
  r.program.emplace(session, std::vector<std::string>{});
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (no stored credentials)"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()); }));
  r.Screenshot("server-on-the-command-line-e2e-sign-in-dialog");
  EXPECT_EQ(session.Stored(L"/activationdlg/server/address"), brisol::Utf8ToWide(other));
  EXPECT_FALSE(session.Logged("User shown: ")) << "not signed in at the sandbox";
  r.program->Signal(SIGTERM);
  r.program->WaitForExit();
}

}  // namespace

namespace {

using namespace callstest;

// How many pixels of the area have the presence mark's green (the
// "available" mark on the avatar's corner).
int MarkGreenIn(int x, int y, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  int count = 0;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap)) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        if (std::abs(r - 60) < 10 && std::abs(g - 170) < 10 && std::abs(b - 70) < 10) ++count;
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return count;
}

// Signed out (the registrar closes every connection for a while), the
// window says so until the account is back: the avatar loses its presence
// mark (it stood "available" over a user the server no longer had) and the
// empty contact list says "Not signed in" under its heading, where it was
// blank; signed in again, the mark comes back. Screenshot
// "sign-out-e2e-main-window-signed-out".
TEST(SignOutThroughTheSandbox, TheWindowShowsNoPresenceAndSaysTheUserIsNotSignedIn) {
  SandboxProgram r(true, std::string(), nullptr, false);
  AccessibilityBus bus((r.session.Scratch() / "at-spi.log").string());
  r.session.extraEnvironment.push_back(AccessibilityBus::ProgramEnvironment());
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  const pid_t pid = r.program->Pid();
  std::vector<AccessibleNode> tree;
  std::vector<std::string> missing;
  ASSERT_TRUE(WaitFor([&] {
    return (missing = NotOnScreen(pid, "VozeRudiv", {{"push button", "Alice Sandbox"}, {"list item", "Echo, Available"}},
                                  tree))
        .empty();
  }, 30s)) << testing::PrintToString(missing) << "\n" << ScreenListing(tree);
  const auto avatar = [&] {
    for (const AccessibleNode& node : ShownTreeOf(pid, "VozeRudiv").value_or(std::vector<AccessibleNode>()))
      if (node.role == "push button" && node.name == "Alice Sandbox") return node;
    return AccessibleNode();
  };
  // The mark's green where the avatar is now.
  const auto markGreen = [&] {
    const AccessibleNode picture = avatar();
    return picture.width > 0 ? MarkGreenIn(picture.x, picture.y, picture.width, picture.height) : -1;
  };
  ASSERT_TRUE(WaitFor([&] { return markGreen() > 20; })) << "signed in, the avatar shows no available mark";
  const std::size_t shown = Count(r.session.Log(), "User shown: ");
  // Meanwhile the window is looked at.
  sandboxtest::Outcome closed;
  std::thread closing([&] { closed = r.sandbox.Script("registrar-closes 25"); });
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{closing};
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("No user shown"); }, 20s)) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return markGreen() == 0; }))
      << "signed out, the avatar still shows the available mark";
  // The contact list's heading and, below it, why it is empty.
  const auto saysSignedOut = [&] {
    tree = ShownTreeOf(pid, "VozeRudiv").value_or(std::vector<AccessibleNode>());
    if (tree.empty()) return false;
    const auto heading = std::find_if(tree.begin(), tree.end(), [&](const AccessibleNode& node) {
      return node.role == "label" && node.name == "Favourites" && OnScreen(node, tree.front());
    });
    if (heading == tree.end()) return false;
    return std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& node) {
      return node.role == "label" && node.name == "Not signed in" && node.y > heading->y &&
             OnScreen(node, tree.front());
    });
  };
  EXPECT_TRUE(WaitFor(saysSignedOut, 10s)) << "the contacts say nothing of the sign-out:\n" << ScreenListing(tree);
  EXPECT_TRUE(r.session.Logged("Heading Favourites: Not signed in")) << r.session.Log();
  r.Screenshot("sign-out-e2e-main-window-signed-out");
  // Back once the registrar takes connections again.
  closing.join();
  EXPECT_EQ(closed.status, 0) << closed.output;
  ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), "User shown: ") > shown; }, 90s)) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return markGreen() > 20; }, 30s)) << "signed in again, the mark stays away";
  kill(pid, SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

// A sign-in that keeps failing (here: the sandbox's certificate, which a
// program that trusts only the desktop's authorities refuses, as after
// `scripts/run.sh --server` without the sandbox's trust) leaves File >
// Sign out on: it is the way back to the sign-in dialog, where another
// server can be given. It was off until a sign-in succeeded.
TEST(SignOutThroughTheSandbox, FileSignOutLeavesASignInThatKeepsFailing) {
  SandboxProgram r(true, std::string(), nullptr, false);
  auto& session = r.session;
  auto& environment = session.extraEnvironment;
  environment.erase(std::remove_if(environment.begin(), environment.end(),
                                   [](const std::string& v) { return v.rfind("SSL_CERT_FILE=", 0) == 0; }),
                    environment.end());
  r.program.emplace(session, std::vector<std::string>{});
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()) || r.program->ExitCode(); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("is not trusted"); }, 30s)) << session.Log();
  EXPECT_FALSE(session.Logged("User shown: ")) << "never signed in";
  const Window frame = r.window.Id();
  r.Screenshot("sign-out-e2e-sign-in-failing");

  // File > Sign out, by the menu's mnemonics.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(frame)}));
  ASSERT_TRUE(Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(Xdotool({"key", "o"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Activation dialog on Logout"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()) && r.window.Id() != frame; })) << session.Log();
  EXPECT_EQ(session.Stored(L"/server/device-activation-info"), L"");
  r.Screenshot("sign-out-e2e-sign-in-dialog");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
