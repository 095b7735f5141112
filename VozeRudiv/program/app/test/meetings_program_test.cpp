// Tools > "Schedule a meeting..." where the user's service has
// collaboration, in the program signed in at the sandbox with its web pages
// (the collaboration tab among them), read and driven over the
// accessibility bus: the entry is on, and choosing it brings the "Rudove"
// tab forward with its meetings. Screenshot "meetings-rudove-tab".
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "accessible_program.h"
#include "sandbox_program.h"
#include "screen_reader_checks.h"

namespace {

using namespace callstest;
using namespace screenreadertest;
using programtest::AccessibleNode;

class MeetingsThroughTheSandbox : public AccessibleProgram {
 protected:
  MeetingsThroughTheSandbox() : AccessibleProgram("VOZERUDIV_SANDBOX_WEB_PAGES=1") {}

  // The main window's tab chosen now, by its name.
  std::optional<std::string> ChosenTab() {
    for (const AccessibleNode& node : Tree("VozeRudiv")) {
      if (node.role == "page tab" && node.Has("selected")) return node.name;
    }
    return std::nullopt;
  }
  // The entry of an open menu (a top-level window of its own), if shown.
  std::optional<AccessibleNode> MenuEntry(const std::string& name) {
    for (const AccessibleNode& node : programtest::ShownNodesOfEveryWindow(pid)) {
      if (node.role == "menu item" && node.name == name) return node;
    }
    return std::nullopt;
  }
  std::string TopLevels() {
    std::string all;
    for (const std::string& top : programtest::TopLevelsOf(pid)) all += top + "\n";
    return all;
  }
};

TEST_F(MeetingsThroughTheSandbox, ScheduleAMeetingIsOnAndBringsTheCollaborationTabForward) {
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Create Rudove widget"); }, 60s)) << r.session.Log();
  const std::optional<std::string> before = ChosenTab();
  ASSERT_TRUE(before.has_value()) << Listing(Tree("VozeRudiv"));
  ASSERT_NE(*before, "Rudove");

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Key("alt+t"));
  std::optional<AccessibleNode> entry;
  ASSERT_TRUE(WaitFor([&] { return (entry = MenuEntry("Schedule a meeting...")).has_value(); }, 20s)) << TopLevels();
  EXPECT_TRUE(entry->Has("sensitive")) << entry->Describe();
  ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", "Schedule a meeting...", "click"); }, 20s))
      << TopLevels();

  EXPECT_TRUE(WaitFor([&] { return ChosenTab() == std::optional<std::string>("Rudove"); }, 20s))
      << "chosen: " << ChosenTab().value_or("none") << "\n" << Listing(Tree("VozeRudiv"));
  EXPECT_TRUE(WaitFor([&] { return r.session.Logged("showRudoveViewAllMeets()"); })) << r.session.Log();
  r.Screenshot("meetings-rudove-tab");
}

}  // namespace
