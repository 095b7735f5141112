// The roles alice works in, as she meets them in the main window signed in
// at the sandbox (whose configuration gives her Office, Sales and Support,
// none chosen): Call > Call As and Services > Role list them and are on;
// a Call As choice names the next call's role and goes with that call to
// the server; a Role choice goes to the server's presence, which tells it
// back, ticked. And the window keeps her diversion and her presence
// shortcuts fresh: asked of the server once she is signed in and again
// after her presence changed. The menus are read over the accessibility
// bus, as a screen reader reads them.
#include <regex>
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

std::size_t Count(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

class RolesThroughTheSandbox : public AccessibleProgram {
 protected:
  void SetUp() override {
    AccessibleProgram::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
  }
  std::vector<AccessibleNode> Shown() { return ShownNodesOfEveryWindow(pid); }
  // The first shown node like `wanted`, or one of no role.
  AccessibleNode Find(const Expected& wanted) {
    for (const AccessibleNode& node : Shown())
      if (wanted.Matches(node)) return node;
    return {};
  }
  // Presses `key` until an entry like `wanted` is selected in the menus
  // shown.
  void Reach(const Expected& wanted, const std::string& key) {
    for (int i = 0; i < 20; ++i) {
      const AccessibleNode node = Find(wanted);
      if (!node.role.empty() && (node.Has("selected") || node.Has("focused"))) return;
      ASSERT_TRUE(Key(key));
      WaitFor([&] { return Find(wanted).Has("selected"); }, 1s);
    }
    FAIL() << wanted.role << " \"" << wanted.name << "\" not reached:\n" << Listing(Shown());
  }
  // The submenu `entry` of the menu that `menuKey` opens, opened by the
  // keyboard, once it is on: its role entries each shown and on.
  void OpenSubmenu(const std::string& menuKey, const std::string& entry) {
    ASSERT_TRUE(Key(menuKey));
    ASSERT_TRUE(WaitFor([&] { return !Find({"menu", entry + "*"}).role.empty(); })) << Listing(Shown());
    const AccessibleNode item = Find({"menu", entry + "*"});
    ASSERT_TRUE(item.Has("sensitive")) << item.Describe() << " is off";
    ASSERT_NO_FATAL_FAILURE(Reach({"menu", entry + "*"}, "Up"));
    ASSERT_TRUE(Key("Right"));
    for (const char* role : {"Office", "Sales", "Support"}) {
      ASSERT_TRUE(WaitFor([&] { return Find({"check menu item", role}).Has("sensitive"); }))
          << role << " not on in " << entry << ":\n"
          << Listing(Shown());
    }
  }
  void CloseMenus() {
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitFor([&] { return Find({"check menu item", "Office"}).role.empty(); })) << Listing(Shown());
  }
  std::string ServerLog() { return serverLog_ += r.sandbox.Logs(); }
  // The screen, menu and submenu each a window of their own.
  void Screenshot(const std::string& name) {
    XWindowAttributes screen{};
    screen.width = 1280;
    screen.height = 720;
    ASSERT_TRUE(WaitForStillPicture(screen));
    SaveStillPicture(screen, name);
  }

 private:
  std::string serverLog_;
};

TEST_F(RolesThroughTheSandbox, CallAsAndRoleListTheRolesAndEachChoiceReachesTheServer) {
  // Signed in, the window refreshed her diversion and her shortcuts.
  const std::regex diversion("\"GET /api/diversion/127\\.0\\.0\\.1/alice\\?");
  const std::regex shortcuts("\"GET /api/presence/shortcut/127\\.0\\.0\\.1/alice\\?");
  ASSERT_TRUE(WaitFor([&] { return Count(ServerLog(), diversion) >= 1 && Count(ServerLog(), shortcuts) >= 1; }))
      << ServerLog() << r.session.Log();
  const std::size_t diversionsBefore = Count(ServerLog(), diversion);

  struct Case {
    const char* menuKey;
    const char* entry;   // the submenu, as the menu names it at first
    const char* chosen;  // the role picked in it
  };
  for (const Case& row : {Case{"alt+c", "Call As", "Sales"}, Case{"alt+s", "Role", "Support"}}) {
    SCOPED_TRACE(row.entry);
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(row.menuKey, row.entry));
    ASSERT_NO_FATAL_FAILURE(Screenshot(std::string("roles-menu-") + row.chosen));
    ASSERT_NO_FATAL_FAILURE(Reach({"check menu item", row.chosen}, "Down"));
    ASSERT_TRUE(Key("Return"));
  }

  // The Role choice went to the server, which published it: the window
  // was told and ticks it; her presence changed, so the window refreshed
  // her diversion again.
  ASSERT_TRUE(WaitFor([&] { return ServerLog().find("\"PUT /api/contacts/info/") != std::string::npos; }))
      << ServerLog();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle PersonalRole Changed to support"); }, 30s))
      << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return Count(ServerLog(), diversion) > diversionsBefore; })) << ServerLog();
  ASSERT_NO_FATAL_FAILURE(OpenSubmenu("alt+s", "Role"));
  EXPECT_TRUE(Find({"check menu item", "Support"}).Has("checked")) << Listing(Shown());
  EXPECT_FALSE(Find({"check menu item", "Sales"}).Has("checked")) << Listing(Shown());
  ASSERT_NO_FATAL_FAILURE(CloseMenus());

  // Call As names the role picked for the next call, whatever the
  // presence's role is.
  ASSERT_NO_FATAL_FAILURE(OpenSubmenu("alt+c", "Calling as Sales role"));
  EXPECT_TRUE(Find({"check menu item", "Sales"}).Has("checked")) << Listing(Shown());
  EXPECT_FALSE(Find({"check menu item", "Support"}).Has("checked")) << Listing(Shown());
  ASSERT_NO_FATAL_FAILURE(CloseMenus());

  // The next call carries it to the server; the one after goes as the
  // presence's role again.
  ASSERT_TRUE(Key("ctrl+f"));
  ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  EXPECT_TRUE(WaitFor([&] { return ServerLog().find("SANDBOX-CALL-AS alice calls echo as sales") != std::string::npos; }))
      << ServerLog();
  ASSERT_NO_FATAL_FAILURE(OpenSubmenu("alt+c", "Calling as Support role"));
  EXPECT_TRUE(Find({"check menu item", "Support"}).Has("checked")) << Listing(Shown());
  ASSERT_NO_FATAL_FAILURE(CloseMenus());
}

}  // namespace
