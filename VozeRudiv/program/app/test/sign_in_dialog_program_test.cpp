// The sign-in dialog of a first start on a desktop with a window manager,
// read over the accessibility bus as a screen reader reads it: the window
// manager's own frame is known only once the dialog is up, and the dialog
// must still hold everything it shows.
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "program_harness.h"

namespace {

using namespace programtest;

// Of a size and inside its window (the tree's first node), as the toolkit
// places both.
bool Inside(const AccessibleNode& node, const AccessibleNode& window) {
  return node.width > 1 && node.height > 1 && node.x >= window.x && node.y >= window.y &&
         node.x + node.width <= window.x + window.width && node.y + node.height <= window.y + window.height;
}

struct PageRow {
  const char* name;
  std::vector<std::pair<std::wstring, std::wstring>> stored;
  std::vector<std::string> arguments;
  // A control of the page besides the Help link.
  std::string role;
  std::string label;
};

void PrintTo(const PageRow& row, std::ostream* out) { *out << row.name; }

class SignInDialogUnderAWindowManager : public testing::TestWithParam<PageRow> {};

// The Help link at the foot of either page is on the screen from the start,
// not only after a failed sign-in has made the dialog grow.
TEST_P(SignInDialogUnderAWindowManager, ShowsItsHelpLinkFromTheStart) {
  const PageRow& row = GetParam();
  Session session(TheTestsBus(), false);
  session.Store(row.stored);
  AccessibilityBus bus((session.Scratch() / "at-spi.log").string());
  session.extraEnvironment.push_back(AccessibilityBus::ProgramEnvironment());
  Program program(session, row.arguments);
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (first start)"); })) << session.Log();
  std::vector<AccessibleNode> tree;
  const auto shown = [&](const std::string& role, const std::string& name) {
    return std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& node) {
      return node.role == role && node.name == name && Inside(node, tree.front());
    });
  };
  const bool both = WaitFor([&] {
    tree = ShownTreeOf(program.Pid(), "Activation").value_or(std::vector<AccessibleNode>());
    return window.FindOf(program.Pid()) && shown(row.role, row.label) && shown("link", "Help");
  });
  std::string listing;
  for (const AccessibleNode& node : tree) {
    listing += node.Describe() + " " + std::to_string(node.width) + "x" + std::to_string(node.height) + "\n";
  }
  EXPECT_TRUE(both) << "the page's " << row.role << " \"" << row.label << "\" and its Help link in:\n" << listing;
  SaveStillPicture(window.Area(), std::string("sign-in-dialog-window-manager-") + row.name);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

std::string RowName(const testing::TestParamInfo<PageRow>& info) { return info.param.name; }

// One page a process: the accessibility client reads only the first
// program a process starts.
INSTANTIATE_TEST_SUITE_P(LoginPage, SignInDialogUnderAWindowManager,
                         // As scripts/run.sh fills it in: the login page first.
                         testing::Values(PageRow{"login",
                                                 {{L"/activationdlg/server/address", L"https://127.0.0.1:9"},
                                                  {L"/activationdlg/server/user-name", L"alice"}},
                                                 {},
                                                 "password text",
                                                 "Password"}),
                         RowName);
INSTANTIATE_TEST_SUITE_P(ActivationPage, SignInDialogUnderAWindowManager,
                         testing::Values(PageRow{"activation",
                                                 {},
                                                 {"--useactivation", "true"},
                                                 "text",
                                                 "Number with country code or username"}),
                         RowName);

}  // namespace
