// What a screen reader is told of every other window the program opens,
// each opened as a user opens it (a menu, a button, a row's action) against
// the sandbox and read over the accessibility bus: every control the user
// acts on named and pressable, a few key ones by the name the user sees,
// the buttons pressed as a reader presses them (one that opens a modal
// dialog must not hold the reader until it closes), and each window closed
// by its key: Escape, a page's window Ctrl+W.
// The rows go by where they are opened from, each group a suite of its own
// (one program each), so that no suite runs long.
#include <algorithm>
#include <csignal>
#include <functional>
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

class WindowsRead : public AccessibleProgram {
 public:
  explicit WindowsRead(const std::string& sandbox = "VOZERUDIV_SANDBOX_WEB_PAGES=1") : AccessibleProgram(sandbox) {}
  bool MainWindowActive() { return Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}); }
  std::string TopLevels() {
    std::string all;
    for (const std::string& top : TopLevelsOf(pid)) all += top + "\n";
    return all;
  }
  // A menu of the main window's bar opened by its key, its entry taken as
  // a screen reader takes it.
  void ChooseInMenu(const std::string& menuKey, const std::string& entry) {
    ASSERT_TRUE(MainWindowActive());
    ASSERT_TRUE(Key(menuKey));
    ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", entry, "click"); }, 20s))
        << entry << " not in the menu of " << menuKey << ":\n" << TopLevels();
  }
  // A control of a window pressed as a screen reader presses it.
  void Press(const std::string& window, const std::string& role, const std::string& name) {
    ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, window, role, name, "click"); }, 20s))
        << role << " \"" << name << "\" not pressed in " << window << ":\n" << Listing(Tree(window));
  }
  // The own presence's menu, from its link, and its entry taken.
  void ChooseInPresenceMenu(const std::string& entry) {
    Press("VozeRudiv", "link", "Available");
    ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", entry, "click"); }, 20s))
        << entry << " not in the presence menu:\n" << TopLevels();
  }
  // The name of the first control of the window with that role whose name
  // begins so (a notice's words change with what it tells).
  std::string NameBeginning(const std::string& window, const std::string& role, const std::string& beginning) {
    std::string name;
    WaitFor(
        [&] {
          for (const AccessibleNode& node : Tree(window)) {
            if (node.role == role && node.name.rfind(beginning, 0) == 0) {
              name = node.name;
              return true;
            }
          }
          return false;
        },
        30s);
    EXPECT_FALSE(name.empty()) << role << " \"" << beginning << "...\" not in " << window << ":\n" << Listing(Tree(window));
    return name;
  }
  // The whole title of the window whose title begins so.
  std::string FullTitle(const std::string& beginning) {
    for (const std::string& top : TopLevelsOf(pid)) {
      const std::string name = top.substr(std::min(top.size(), top.find(": ") + 2));
      if (name.rfind(beginning, 0) == 0 && !Tree(name).empty()) return name;
    }
    return beginning;
  }
  // A control reached with Tab in the window and pressed with a key, as
  // the keyboard presses it.
  void KeyTo(const std::string& window, const std::string& role, const std::string& name,
             const std::string& press = "Return") {
    X11Window x;
    ASSERT_TRUE(x.FindOf(pid, 0, FullTitle(window))) << window << "\n" << TopLevels();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(x.Id())}));
    const Expected wanted{role.c_str(), name};
    bool on = false;
    for (int i = 0; i < 40 && !on; ++i) {
      on = WaitFor([&] { return wanted.Matches(FocusedIn(Tree(window))); }, 1s);
      if (!on) {
        ASSERT_TRUE(Key("Tab"));
      }
    }
    ASSERT_TRUE(on) << role << " \"" << name << "\" not reached by Tab in " << window << ":\n" << Listing(Tree(window));
    ASSERT_TRUE(Key(press));
  }
  bool WindowGone(const std::string& title) { return WaitFor([&] { return Tree(title).empty(); }); }
  void Screenshot(const std::string& title, const std::string& name) {
    std::vector<AccessibleNode> tree;
    ASSERT_TRUE(WaitFor([&] { return !(tree = Tree(title)).empty() && tree.front().width > 0; })) << title;
    XWindowAttributes area{};
    area.x = std::max(0, tree.front().x);
    area.y = std::max(0, tree.front().y);
    area.width = std::min(tree.front().width, 1280 - area.x);
    area.height = std::min(tree.front().height, 1024 - area.y);
    ASSERT_TRUE(WaitForStillPicture(area));
    SaveStillPicture(area, name);
  }

};

// One window: how the user opens it (from where the row before left the
// program), its title (a beginning), a few of its controls as a screen
// reader reads them, and how the user closes it (after which the window
// `backTo` is shown again).
struct WindowRow {
  const char* what;
  std::function<void(WindowsRead&)> open;
  std::string title;
  std::vector<Expected> expected;
  std::function<void(WindowsRead&)> close;
  std::string backTo = "VozeRudiv";
};

void ReadEach(WindowsRead& test, const std::vector<WindowRow>& rows) {
  for (const WindowRow& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(row.open(test));
    const auto tree = ReadWhenThere(test.pid, row.title, row.expected);
    ASSERT_FALSE(tree.empty()) << row.title << " not shown; the program's windows:\n" << test.TopLevels();
    ExpectEveryActionableNamed(tree, row.what);
    std::string picture = std::string("screen-reader-") + row.what;
    std::replace(picture.begin(), picture.end(), ' ', '-');
    test.Screenshot(row.title, picture);
    ASSERT_NO_FATAL_FAILURE(row.close(test));
    ASSERT_TRUE(WaitFor([&] { return !test.Tree(row.backTo).empty(); })) << test.TopLevels();
  }
}

std::function<void(WindowsRead&)> Pressing(std::string window, std::string role, std::string name) {
  return [=](WindowsRead& t) { t.Press(window, role, name); };
}
std::function<void(WindowsRead&)> Menu(std::string key, std::string entry) {
  return [=](WindowsRead& t) { t.ChooseInMenu(key, entry); };
}
// Closed by a key (the keyboard given to it: no window manager here gives
// it to a new window), or else by its button, and gone.
std::function<void(WindowsRead&)> Closing(std::string title, std::string key, std::string button = std::string()) {
  return [=](WindowsRead& t) {
    if (!key.empty()) {
      // (A pop-up has no title of its own on the screen: it holds the
      // keyboard while it is up.)
      X11Window window;
      if (window.FindOf(t.pid, 0, t.FullTitle(title))) {
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
      }
      ASSERT_TRUE(t.Key(key));
    }
    if (!button.empty()) t.Press(title, "push button", button);
    ASSERT_TRUE(t.WindowGone(title)) << "still open: " << title << "\n" << t.TopLevels() << Listing(t.Tree(title));
  };
}

// Closed by its close box, as a window manager closes it.
std::function<void(WindowsRead&)> ClosedByItsBox(std::string title) {
  return [=](WindowsRead& t) {
    X11Window window;
    ASSERT_TRUE(window.FindOf(t.pid, 0, t.FullTitle(title))) << title << "\n" << t.TopLevels();
    window.Close();
    ASSERT_TRUE(t.WindowGone(title)) << "still open: " << title << "\n" << t.TopLevels();
  };
}

class WindowsOfTheMenusRead : public WindowsRead {};

TEST_F(WindowsOfTheMenusRead, EachNamesEveryControlTheUserActsOn) {
  ReadEach(*this,
           {
               {"about", Menu("alt+h", "About"), "About", {}, Closing("About", "Escape")},
               {"add contact",
                Menu("alt+t", "Add contact..."),
                "Add contact",
                {{"combo box", "Add as"}, {"text", "First name"}, {"text", "Speed dial"}, {"push button", "Ok"}},
                Closing("Add contact", "Escape")},
               {"call routing page",
                Menu("alt+t", "Call routing..."),
                "Call Routing",
                {},
                Closing("Call Routing", "ctrl+w")},
               {"future presences",
                Menu("alt+t", "Future presence..."),
                "Future presences",
                {{"push button", "Add*"}},
                Closing("Future presences", "Escape")},
           });
}

class WindowsOfOptionsRead : public WindowsRead {};

TEST_F(WindowsOfOptionsRead, EachNamesEveryControlTheUserActsOn) {
  const auto advanced = [](WindowsRead& t) {
    t.ChooseInMenu("alt+t", "Options...");
    ASSERT_TRUE(ReadWhenThere(t.pid, "Options", {{"page tab list", "Pages"}}).size() > 0);
    ASSERT_TRUE(DoAccessibleAction(t.pid, "Options", "page tab", "Advanced", "click"));
    ASSERT_TRUE(ReadWhenThere(t.pid, "Options", {{"page tab", "Advanced", "selected"}}, 10s).size() > 0);
  };
  ReadEach(*this,
           {
               {"external applications",
                [&](WindowsRead& t) {
                  advanced(t);
                  t.Press("Options", "push button", "External...");
                },
                "Edit external applications",
                {{"push button", "Add"}},
                [](WindowsRead&) {},
                "Edit external applications"},
               {"external application's configuration",
                Pressing("Edit external applications", "push button", "Add"),
                "Add/Edit configuration",
                {},
                Closing("Add/Edit configuration", "Escape"),
                "Edit external applications"},
               {"external applications closed",
                [](WindowsRead&) {},
                "Edit external applications",
                {},
                Closing("Edit external applications", "Escape"),
                "Options"},
               {"call message templates",
                Pressing("Options", "push button", "Templates..."),
                "Edit call message templates",
                {},
                Closing("Edit call message templates", "Escape"),
                "Options"},
               {"key bindings",
                [](WindowsRead& t) {
                  ASSERT_TRUE(DoAccessibleAction(t.pid, "Options", "page tab", "General", "click"));
                  ASSERT_TRUE(ReadWhenThere(t.pid, "Options", {{"page tab", "General", "selected"}}, 10s).size() > 0);
                  t.Press("Options", "push button", "Keyboard...");
                },
                "Edit keyboard bindings",
                {{"push button", "Edit"}},
                [](WindowsRead&) {},
                "Edit keyboard bindings"},
               {"key binding",
                // Edit is on once a binding is chosen in the list.
                [](WindowsRead& t) {
                  t.KeyTo("Edit keyboard bindings", "panel", "Keyboard bindings", "Down");
                  t.Press("Edit keyboard bindings", "push button", "Edit");
                },
                // (Its field takes every key, Escape too, as the binding.)
                "Edit key binding",
                {{"text", "Key binding for *"}, {"push button", "Cancel"}},
                ClosedByItsBox("Edit key binding"),
                "Edit keyboard bindings"},
           });
}

class WindowsOfTheRowsRead : public WindowsRead {};

TEST_F(WindowsOfTheRowsRead, EachNamesEveryControlTheUserActsOn) {
  ReadEach(*this,
           {
               // bob's row's calendar button: he is in a meeting, or soon is
               // (the sandbox's calendar has one every other hour).
               {"calendar",
                [](WindowsRead& t) {
                  std::string button;
                  ASSERT_TRUE(WaitFor(
                      [&] {
                        for (const AccessibleNode& node : t.Tree("VozeRudiv")) {
                          if (node.role == "push button" && node.name.rfind("Exchange: The user", 0) == 0) {
                            button = node.name;
                            return true;
                          }
                        }
                        return false;
                      },
                      30s))
                      << Listing(t.Tree("VozeRudiv"));
                  t.Press("VozeRudiv", "push button", button);
                },
                "Calendar",
                {},
                Closing("Calendar", "Escape")},
               {"presence shortcuts",
                [](WindowsRead& t) { t.ChooseInPresenceMenu("Edit shortcuts..."); },
                "Presence shortcuts",
                {},
                Closing("Presence shortcuts", "Escape")},
           });
}

class WindowsOfTheServicesAndTheLogRead : public WindowsRead {};

TEST_F(WindowsOfTheServicesAndTheLogRead, EachNamesEveryControlTheUserActsOn) {
  // echo's row's SMS button, shown with the pointer on the row.
  const auto smsToEcho = [](WindowsRead& t) {
    ASSERT_TRUE(WaitFor([&] { return t.r.session.Logged("Update Presence of Echo: Available"); }, 30s));
    std::optional<std::pair<int, int>> row, button;
    ASSERT_TRUE(WaitFor([&] { return (row = NewestSpot(t.r.session.Log(), "Contact row \"Echo\"")).has_value(); }));
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(row->first), std::to_string(row->second)}));
    ASSERT_TRUE(
        WaitFor([&] { return (button = NewestSpot(t.r.session.Log(), "SMS button of \"Echo\"")).has_value(); }));
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(button->first), std::to_string(button->second), "click", "1"}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(t.r.window.Id()), "5", "5"}));
  };
  // Services > Send message to listed contacts > Email.
  const auto emailToTheList = [](WindowsRead& t) {
    ASSERT_TRUE(t.MainWindowActive());
    ASSERT_TRUE(t.Key("alt+s"));
    for (const auto& [role, entry] : {std::pair{"menu", "Send message to listed contacts"}, {"menu item", "Email"}}) {
      ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(t.pid, "", role, entry, "click"); }, 20s))
          << entry << " not in the Services menu:\n" << Listing(t.Tree("VozeRudiv"));
    }
  };
  ReadEach(*this,
           {
               {"sms", smsToEcho, "SMS Echo", {{"text", "Message"}}, Closing("SMS Echo", "Escape")},
               {"own card",
                Pressing("VozeRudiv", "push button", "Alice Sandbox"),
                "Contact card",
                {},
                Closing("Contact card", "Escape")},
               {"delete the log",
                // A call to echo first: the Log has an entry to delete.
                [](WindowsRead& t) {
                  ASSERT_TRUE(t.MainWindowActive());
                  ASSERT_TRUE(t.Key("ctrl+f"));
                  ASSERT_NO_FATAL_FAILURE(t.r.CallByName("echo"));
                  ASSERT_TRUE(t.Key("ctrl+h"));
                  ASSERT_TRUE(WaitFor([&] { return t.r.session.Logged("Handle Local Call Terminated: "); }));
                  ASSERT_TRUE(DoAccessibleAction(t.pid, "VozeRudiv", "page tab", "Log", "click"));
                  ASSERT_TRUE(ReadWhenThere(t.pid, "VozeRudiv", {{"list item", "echo*|Echo*"}}).size() > 0);
                  t.Press("VozeRudiv", "push button", "Delete all items");
                },
                "Delete",
                {{"push button", "No"}},
                Closing("Delete", "Escape")},
               {"email application",
                // The e-mail to every contact listed asks first which
                // e-mail application the user has; Escape abandons it.
                emailToTheList,
                "Email settings",
                {{"combo box", "Email application"}, {"push button", "OK"}},
                Closing("Email settings", "Escape")},
               {"email application asked again",
                // Nothing was chosen: the next e-mail asks again, and its
                // close box abandons that one too.
                emailToTheList,
                "Email settings",
                {{"combo box", "Email application"}},
                ClosedByItsBox("Email settings")},
           });
}

// The server-held settings at their fullest: the activities' diversions,
// and more caller ids than the own presence's menu lists, which the
// program offers in a dialog of their own.
class WindowsOfTheServerSettingsRead : public WindowsRead {
 public:
  WindowsOfTheServerSettingsRead() : WindowsRead("VOZERUDIV_SANDBOX_EVERY_FIELD=1 VOZERUDIV_SANDBOX_CALLER_IDS=1") {}
  // As the configuration has it: no restart asked for at the sign-in.
  SandboxProgram::Settings StoredSettings() const override {
    return {{L"/configuration/availabilityOverride", L"1"}, {L"/configuration/outboundCallerId", L"1"}};
  }
};

TEST_F(WindowsOfTheServerSettingsRead, EachNamesEveryControlTheUserActsOn) {
  // The own presence's "Caller ID:" line: more lines than its menu lists.
  const auto callerIds = [](WindowsRead& t) {
    t.Press("VozeRudiv", "link", t.NameBeginning("VozeRudiv", "link", "Caller ID"));
  };
  // A line of the dialog taken as a reader takes it.
  const auto take = [](WindowsRead& t, const std::string& number) {
    ASSERT_TRUE(WaitFor([&] {
      return DoAccessibleAction(t.pid, "Caller Id", "list item", t.NameBeginning("Caller Id", "list item", number),
                                "activate");
    }));
  };
  ReadEach(*this,
           {
               {"activity diversions",
                Menu("alt+t", "Activity diversion..."),
                "Activity diversions",
                {{"push button", "Add activity diversion"}},
                [](WindowsRead&) {},
                "Activity diversions"},
               {"activity diversion form",
                Pressing("Activity diversions", "push button", "Add activity diversion"),
                "Activity diversions",
                {{"combo box", "Activity"}, {"text", "Activity Diversion"}, {"push button", "Save"}},
                [](WindowsRead& t) {
                  t.KeyTo("Activity diversions", "text", "Activity Diversion", "ctrl+a");
                  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "+4930555199"}));
                  t.Press("Activity diversions", "push button", "Save");
                },
                "Activity diversions"},
               {"activity diversion row",
                [](WindowsRead&) {},
                "Activity diversions",
                {{"list item", "Available, +4930555199"}},
                Closing("Activity diversions", "Escape")},
               {"caller ids",
                callerIds,
                "Caller Id",
                {{"list item", "+49 30 5550 205 (Support line 5)*"}},
                // A line taken: the server has it, and the dialog goes.
                [&](WindowsRead& t) {
                  ASSERT_NO_FATAL_FAILURE(take(t, "+49 30 5550 205"));
                  ASSERT_TRUE(t.WindowGone("Caller Id")) << t.TopLevels();
                  // The desktop gives the main window the keyboard back.
                  ASSERT_TRUE(t.MainWindowActive());
                  EXPECT_FALSE(t.NameBeginning("VozeRudiv", "link", "Caller ID: +49 30 5550 205").empty());
                }},
               {"caller ids again",
                callerIds,
                "Caller Id",
                {{"list item", "+49 30 5550 205 (Support line 5)", "checked"}},
                // The keyboard starts on the line in use, scrolled into view
                // (it was the sixth of 25, below the list's end).
                [](WindowsRead& t) {
                  // Active, as the desktop makes a new window.
                  X11Window dialog;
                  ASSERT_TRUE(dialog.FindOf(t.pid, 0, "Caller Id")) << t.TopLevels();
                  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(dialog.Id())}));
                  const Expected inUse{"list item", "+49 30 5550 205 (Support line 5)", "focused"};
                  EXPECT_TRUE(WaitFor([&] {
                    for (const AccessibleNode& node : t.Tree("Caller Id")) {
                      if (inUse.Matches(node) && node.y >= node.shownY &&
                          node.y + node.height <= node.shownY + node.shownHeight)
                        return true;
                    }
                    return false;
                  })) << Listing(t.Tree("Caller Id"));
                  Closing("Caller Id", "Escape")(t);
                }},
               {"caller id refused",
                // A line the server no longer lets alice call from: the
                // dialog says so, and so does a notice.
                [&](WindowsRead& t) {
                  ASSERT_NO_FATAL_FAILURE(callerIds(t));
                  ASSERT_NO_FATAL_FAILURE(take(t, "+49 30 5550 222"));
                },
                "Caller Id",
                {{"label", "Failed to set caller id."}},
                Closing("Caller Id", "Escape")},
               {"notice detail",
                // The notice's "more..." shows the server's answer.
                Pressing("VozeRudiv", "link", "more..."),
                "Details",
                {{"label", "Setting caller id failed: 403"}, {"push button", "Close"}},
                Closing("Details", "Escape")},
           });
}

}  // namespace
