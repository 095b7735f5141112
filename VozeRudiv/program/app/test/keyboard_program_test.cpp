// The program by keyboard alone, against the sandbox and under a window
// manager, with a screen reader's view of each window it opens: the keys go
// through the X server (xdotool), and where the keyboard is, and what each
// window tells a screen reader, is read over the accessibility bus. Each
// window opened is read whole: every control the user acts on has a name
// and, where it is pressed, an action.
//
// - Options: opened from the Tools menu, its page list reached with Tab
//   and walked with Down through Account, Audio, General and Advanced;
//   "Edit keyboard bindings" opened from its page; Escape closes both.
// - The Log: a call to echo ended, the Log tab chosen on the tab strip, its
//   row reached with Return and Down, and Return calls echo back.
// - A call's dial pad: digits typed reach echo, Escape closes the pad.
// - A contact's chat: Down onto Echo's row shows its buttons, the arrows
//   reach "Start chat", Return opens the chat, a line is sent, Escape
//   closes it.
// - Future presences: opened from the Tools menu, its list and a new
//   presence's form read whole, times typed over the ones shown read as
//   typed; Escape closes the dialog.
#include <algorithm>
#include <csignal>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "accessibility_tree.h"
#include "accessible_program.h"
#include "sandbox_program.h"
#include "screen_reader_checks.h"

namespace {

using namespace callstest;
using namespace screenreadertest;

// alice's program, read over the session's own accessibility bus. Each
// test is a suite of its own (a process of its own): the accessibility
// client stays on the bus it first found.
class ProgramByKeyboard : public AccessibleProgram {
 protected:
  using AccessibleProgram::AccessibleProgram;
  // The keys go to the main window (the window manager gives it them).
  void SetUp() override {
    AccessibleProgram::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
  }
  // Where the keyboard is in the window, once it is on a node like `wanted`.
  bool KeyboardOn(const std::string& window, const Expected& wanted, std::chrono::milliseconds timeout = 20s) {
    return WaitFor([&] { return wanted.Matches(FocusedIn(Tree(window))); }, timeout);
  }
  std::string FocusText(const std::string& window) {
    const auto tree = Tree(window);
    // And what the program said of the keys and the focus.
    std::string said;
    std::istringstream log(r.session.Log());
    for (std::string line; std::getline(log, line);) {
      for (const char* what : {"Key down", "Focus", "focus", "Into the page", "Key to select", "Clicked on"}) {
        if (line.find(what) != std::string::npos) {
          said += line.substr(0, 220) + "\n";
          break;
        }
      }
    }
    return "the keyboard is on " + FocusedIn(tree).Describe() + " of:\n" + Listing(tree) + "the program said:\n" + said;
  }
  // Presses `key` until the keyboard is on a node like `wanted` (at most
  // `most` presses).
  bool PressUntil(const std::string& window, const std::string& key, const Expected& wanted, int most) {
    for (int i = 0; i < most; ++i) {
      if (wanted.Matches(FocusedIn(Tree(window)))) return true;
      if (!Key(key)) return false;
      WaitFor([&] { return !FocusedIn(Tree(window)).role.empty(); }, 2s);
    }
    return KeyboardOn(window, wanted, 2s);
  }
  // Closed or hidden: nothing of it shown any more.
  bool WindowGone(const std::string& title) { return WaitFor([&] { return Tree(title).empty(); }); }
  // The window as the screen shows it, where the accessibility bus says it
  // is (under the window manager the X window found by title would be its
  // frame's), its title bar included.
  void Screenshot(const std::string& title, const std::string& name) {
    std::vector<AccessibleNode> tree;
    ASSERT_TRUE(WaitFor([&] { return !(tree = Tree(title)).empty() && tree.front().width > 0; })) << title;
    XWindowAttributes area{};
    constexpr int kTitleBar = 24;
    area.x = std::max(0, tree.front().x);
    area.y = std::max(0, tree.front().y - kTitleBar);
    area.width = std::min(tree.front().width, 1280 - area.x);
    area.height = std::min(tree.front().height + kTitleBar, 720 - area.y);
    ASSERT_TRUE(WaitForStillPicture(area));
    SaveStillPicture(area, name);
  }
  // The Tools menu opened by its key, with the entry named chosen by the
  // arrows (the menu has no key for it).
  void ChooseInToolsMenu(const std::string& entry) {
    ASSERT_TRUE(Key("alt+t"));
    ASSERT_NO_FATAL_FAILURE(ChooseInShownMenu(entry));
  }
  // In the menu shown, the entry named chosen by `key` and Return.
  void ChooseInShownMenu(const std::string& entry, const std::string& key = "Up") {
    bool chosen = false;
    for (int i = 0; i < 15 && !chosen; ++i) {
      ASSERT_TRUE(Key(key));
      chosen = WaitFor(
          [&] {
            for (const AccessibleNode& node : ShownNodesOfEveryWindow(pid)) {
              if (node.role == "menu item" && node.name == entry && (node.Has("selected") || node.Has("focused")))
                return true;
            }
            return false;
          },
          1s);
    }
    ASSERT_TRUE(chosen) << entry << " not reached in the menu";
    ASSERT_TRUE(Key("Return"));
  }
  void CallEchoFromTheDialField() {
    ASSERT_TRUE(Key("ctrl+f"));
    ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  }

};

class OptionsByKeyboard : public ProgramByKeyboard {};

TEST_F(OptionsByKeyboard, OptionsPagesAndTheKeyBindingsByKeyboardEachNamedWhole) {
  ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Options..."));
  const auto account = ReadWhenThere(pid, "Options",
                                     {{"page tab list", "Pages"},
                                      {"page tab", "Account"},
                                      {"page tab", "Audio"},
                                      {"page tab", "General"},
                                      {"page tab", "Advanced"}});
  ExpectEveryActionableNamed(account, "Options");
  // Tab reaches the page list; Down shows each page in turn.
  ASSERT_TRUE(PressUntil("Options", "Tab", {"page tab list", "Pages"}, 30)) << FocusText("Options");
  struct Page {
    const char* name;
    std::vector<Expected> shows;
  };
  const Page pages[] = {
      {"Audio",
       {{"combo box", "Input Device"}, {"combo box", "Output Device"}, {"combo box", "Ringer Device"},
        {"combo box", "Ringtone"}}},
      {"General", {}},
      {"Advanced", {}},
  };
  // From the page shown first down to the last.
  const auto first = FocusedIn(Tree("Options"));
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    if (HasNode(Tree("Options"), {"page tab", page.name, "selected"})) continue;
    ASSERT_TRUE(Key("Down"));
    std::vector<Expected> shown = page.shows;
    shown.push_back({"page tab", page.name, "selected"});
    const auto tree = ReadWhenThere(pid, "Options", shown, 10s);
    ExpectEveryActionableNamed(tree, std::string("Options, ") + page.name);
    EXPECT_TRUE(KeyboardOn("Options", {"page tab list", "Pages"}, 2s)) << FocusText("Options");
    Screenshot("Options", std::string("keyboard-options-") + page.name);
  }
  // The key bindings, from the General page's "Keyboard...": Tab to it, Return.
  ASSERT_TRUE(Key("Up"));
  ASSERT_TRUE(ReadWhenThere(pid, "Options", {{"page tab", "General", "selected"}}, 10s).size() > 0);
  ASSERT_TRUE(PressUntil("Options", "Tab", {"push button", "Keyboard..."}, 30)) << FocusText("Options");
  ASSERT_TRUE(Key("Return"));
  const auto bindings = ReadWhenThere(pid, "Edit keyboard bindings", {{"push button", "Close"}, {"push button", "Edit"}});
  ExpectEveryActionableNamed(bindings, "Edit keyboard bindings");
  EXPECT_TRUE(std::any_of(bindings.begin(), bindings.end(),
                          [](const AccessibleNode& n) { return n.name == "Keyboard bindings"; }))
      << Listing(bindings);
  Screenshot("Edit keyboard bindings", "keyboard-key-bindings");
  {
    X11Window editor;
    ASSERT_TRUE(editor.FindOf(pid, 0, "Edit keyboard bindings"));
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(editor.Id())}));
  }
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WindowGone("Edit keyboard bindings")) << "Escape leaves the key bindings open";
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WindowGone("Options")) << "Escape leaves Options open";
}

class TheLogByKeyboard : public ProgramByKeyboard {};

TEST_F(TheLogByKeyboard, TheLogsLastCallIsCalledBackByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(CallEchoFromTheDialField());
  ASSERT_TRUE(Key("ctrl+h"));
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle Local Call Terminated: "); })) << r.session.Log();
  const std::size_t calls = Count(r.session.Log(), "Handle Call State Changed: ");
  // The tab strip by Tab, the Log tab by Down, into its list by Return.
  ASSERT_TRUE(PressUntil("VozeRudiv", "Tab", {"page tab list", "*"}, 30)) << FocusText("VozeRudiv");
  // The strip keeps the keyboard; Down chooses the next tab.
  for (int i = 0; i < 4 && !HasNode(Tree("VozeRudiv"), {"page tab", "Log", "selected"}); ++i) {
    ASSERT_TRUE(Key("Down"));
    WaitFor([&] { return HasNode(Tree("VozeRudiv"), {"page tab", "Log", "selected"}); }, 2s);
  }
  const auto log = ReadWhenThere(pid, "VozeRudiv", {{"page tab", "Log", "selected"}, {"list item", "echo*|Echo*"}});
  ExpectEveryActionableNamed(log, "the Log tab");
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(PressUntil("VozeRudiv", "Down", {"list item", "echo*|Echo*"}, 3)) << FocusText("VozeRudiv");
  r.Screenshot("keyboard-log-row");
  // Down at the last row stays in the list.
  ASSERT_TRUE(Key("Down"));
  EXPECT_TRUE(KeyboardOn("VozeRudiv", {"list item", "*"}, 3s)) << FocusText("VozeRudiv");
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), "Handle Call State Changed: ") > calls; }, 30s))
      << r.session.Log();
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&] {
    const std::string log = r.session.Log();
    std::smatch found;
    std::size_t count = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), connected); it != std::sregex_iterator(); ++it) ++count;
    return count >= 2;
  }, 30s)) << "echo called back: " << r.session.Log();
  ASSERT_TRUE(Key("ctrl+h"));
}

class TheDialPadByKeyboard : public ProgramByKeyboard {};

TEST_F(TheDialPadByKeyboard, ACallsDialPadTakesDigitsAndEscape) {
  ASSERT_NO_FATAL_FAILURE(CallEchoFromTheDialField());
  const auto call = ReadWhenThere(pid, "VozeRudiv", {{"push button", "Keypad"}});
  // Ctrl+D goes to the calls; the row's buttons by the arrows: the
  // keypad's, pressed with Return.
  ASSERT_TRUE(Key("ctrl+d"));
  ASSERT_TRUE(PressUntil("VozeRudiv", "Right", {"push button", "Keypad"}, 15)) << FocusText("VozeRudiv");
  ASSERT_TRUE(Key("Return"));
  std::string title;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& top : TopLevelsOf(pid)) {
      if (top.find("echo") != std::string::npos || top.find("Echo") != std::string::npos) {
        title = top.substr(top.find(": ") + 2);
        return true;
      }
    }
    return false;
  })) << "no dial pad";
  std::vector<Expected> keys = {{"text", "Digits sent"}};
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"})
    keys.push_back({"push button", digit});
  const auto pad = ReadWhenThere(pid, title, keys);
  ExpectEveryActionableNamed(pad, "the dial pad");
  Screenshot(title, "keyboard-dial-pad");
  ASSERT_TRUE(Xdotool({"type", "--delay", "80", "12#"}));
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Clicked on Button Dial 11"); })) << r.session.Log();
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WindowGone(title)) << "Escape leaves the dial pad open";
  ASSERT_TRUE(Key("ctrl+h"));
}

class AChatByKeyboard : public ProgramByKeyboard {};

TEST_F(AChatByKeyboard, AChatFromAContactRowByKeyboard) {
  // Down from the dial field onto the list: Echo's row shows its buttons.
  ASSERT_TRUE(Key("ctrl+b"));
  ASSERT_TRUE(PressUntil("VozeRudiv", "Down", {"list item", "Echo, Available"}, 12)) << FocusText("VozeRudiv");
  ASSERT_TRUE(WaitFor([&] { return HasNode(Tree("VozeRudiv"), {"push button", "Start chat"}); }, 5s))
      << "no buttons on the row the keyboard is on:\n" << Listing(Tree("VozeRudiv"));
  r.Screenshot("keyboard-contact-row");
  ASSERT_TRUE(PressUntil("VozeRudiv", "Right", {"push button", "Start chat"}, 8)) << FocusText("VozeRudiv");
  ASSERT_TRUE(Key("Return"));
  const auto chat = ReadWhenThere(pid, "Echo", {{"text", "Message", "focused"}, {"push button", "Send"}});
  ExpectEveryActionableNamed(chat, "the chat");
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "Hello by keyboard"}));
  ASSERT_TRUE(Key("Return"));
  // The chat party writes the text back.
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("ImFrame: message received"); }, 30s))
      << r.session.Log() << r.sandbox.Logs();
  EXPECT_NE(sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "chat.log").find("Hello by keyboard"), std::string::npos)
      << r.sandbox.Logs();
  Screenshot("Echo", "keyboard-chat");
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WindowGone("Echo")) << "Escape leaves the chat open";
}

class FuturePresencesByKeyboard : public ProgramByKeyboard {};

TEST_F(FuturePresencesByKeyboard, AFuturePresenceTypedAsItIsWritten) {
  ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Future presence..."));
  const auto list = ReadWhenThere(pid, "Future presences", {{"list item", "Stand-by*"}, {"push button", "Add*"}});
  ExpectEveryActionableNamed(list, "Future presences");
  ASSERT_TRUE(PressUntil("Future presences", "Tab", {"push button", "Add*"}, 30)) << FocusText("Future presences");
  ASSERT_TRUE(Key("Return"));
  const auto form = ReadWhenThere(pid, "Future presences",
                                  {{"text", "Name"},
                                   {"combo box", "Activity"},
                                   {"combo box", "Role"},
                                   {"combo box", "Note"},
                                   {"text", "From time"},
                                   {"text", "To time"},
                                   {"combo box", "Timezone"},
                                   {"combo box", "Repeat"}});
  ExpectEveryActionableNamed(form, "the future presence's form");
  // The From time: Tab onto it selects it whole; typed over, it reads as
  // typed (once "16:49" over "15:49" read "09:49"), and so does the To time.
  ASSERT_TRUE(PressUntil("Future presences", "Tab", {"text", "From time"}, 12)) << FocusText("Future presences");
  ASSERT_TRUE(Xdotool({"type", "--delay", "80", "09:05"}));
  ASSERT_TRUE(PressUntil("Future presences", "Tab", {"text", "To time"}, 6)) << FocusText("Future presences");
  ASSERT_TRUE(Xdotool({"type", "--delay", "80", "2349"}));
  const auto typed = [&](const std::string& field) {
    for (const AccessibleNode& node : Tree("Future presences")) {
      if (node.role == "text" && node.name == field) return node.text;
    }
    return std::string("(no field)");
  };
  EXPECT_TRUE(WaitFor([&] { return typed("From time") == "09:05"; }, 5s)) << typed("From time");
  EXPECT_TRUE(WaitFor([&] { return typed("To time") == "23:49"; }, 5s)) << typed("To time");
  Screenshot("Future presences", "keyboard-future-presence-typed");
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WindowGone("Future presences")) << "Escape leaves Future presences open";
}

// Every window the program opens fits a screen of 1280 x 720 at the usual
// text and at one and a half times it, with what it holds shown whole (its
// last control inside it); at twice the text it still fits, scrolling what
// it cannot show. Read over the accessibility bus: where each window is and
// where its controls are. Screenshots "window-fits-<window>-text-<scale>".
// The walk opens the main window, Options' pages, Future presences, the
// custom activity, the presence shortcuts and the activity diversions (a new
// entry's form each), the contact editor with a number and the SMS window
// to echo, as a user does: by the menus, the own presence's menu and the
// contact row's buttons.
class WindowsFit : public ProgramByKeyboard {
 protected:
  using ProgramByKeyboard::ProgramByKeyboard;
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 720;
  // The least height of a control with a line of text at the usual text
  // (a line is some 17 pixels), the text's scale times it at another.
  static constexpr int kLeastControlHeight = 12;
  // What a choice takes beside its entry's text: its arrow (16 pixels) and
  // a little space.
  static constexpr int kChoiceArrow = 24;
  // What a choice takes above and below its line: 14 pixels or more in the
  // desktop's theme (17 at the usual text); with less its entry is cut at
  // the bottom.
  static constexpr int kChoiceFrame = 11;
  // The text's width and height in the desktop's font at the text's scale.
  wxSize TextSize(const std::string& text, bool bold = false) const {
    wxBitmap canvas(8, 8);
    wxMemoryDC dc(canvas);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(static_cast<float>(std::stod(TextScale())));
    if (bold) font.MakeBold();
    dc.SetFont(font);
    return dc.GetTextExtent(wxString::FromUTF8(text));
  }
  int TextWidth(const std::string& text, bool bold = false) const { return TextSize(text, bold).x; }
  // The window's frame within the screen, and each control it shows within
  // the frame and within the panels that hold it (a cut one reaches past
  // their edge). At twice the text a control may lie beyond what its
  // scroll pane shows, where the pane has a scroll bar that brings it into
  // view; so may the rows of the main window's lists at any text.
  void ExpectFits(const std::string& title, const std::string& picture, bool listsScroll = false) {
    SCOPED_TRACE(title + " at text " + TextScale());
    // Read until two reads in a row agree: one read over the bus takes a
    // while, and a window still placing its controls (a notice arriving,
    // the presence mark set at sign-in) would be read half before and half
    // after, a control "cut" by a panel that has moved on since.
    // Places only: a call's running time renames its label every second.
    const auto geometry = [](const std::vector<AccessibleNode>& nodes) {
      std::vector<std::tuple<std::string, int, int, int, int, int, int, int, int>> places;
      for (const AccessibleNode& n : nodes)
        places.emplace_back(n.role, n.x, n.y, n.width, n.height, n.shownX, n.shownY, n.shownWidth, n.shownHeight);
      return places;
    };
    std::vector<AccessibleNode> tree;
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<AccessibleNode> before = std::move(tree);
      tree = Tree(title);
      return !tree.empty() && tree.front().width > 0 && geometry(tree) == geometry(before);
    })) << title;
    const AccessibleNode& frame = tree.front();
    std::string said;
    std::istringstream log(r.session.Log());
    std::string heights;
    for (std::string line; std::getline(log, line);) {
      if (line.find("Smallest window's heights") != std::string::npos) {
        heights = line.substr(0, 400);
      } else if (line.find("Smallest window") != std::string::npos) {
        said = line.substr(0, 260);
      }
    }
    said += "\n" + heights;
    EXPECT_LE(frame.width, kScreenWidth) << said << "\n" << Listing(tree);
    EXPECT_LE(frame.height, kScreenHeight) << said << "\n" << Listing(tree);
    const bool mayScroll = listsScroll || TextScale() == "2";
    // The scroll panes that scroll: those with a scroll bar shown.
    std::set<std::string> scrolling;
    for (const AccessibleNode& node : tree)
      if (node.role == "scroll bar") scrolling.insert(node.path);
    for (const AccessibleNode& node : tree) {
      // A control out of sight is not shown at all: the label beside it,
      // cut in its turn, tells of it.
      if (!(node.actionable || node.role == "label") || node.width <= 0 || node.height <= 0) continue;
      // Squeezed to a sliver: no line of text fits in it.
      // (A field too: at twice the text the contact editor's were 18 pixels
      // high, their text cut.)
      const bool field = (node.role == "text" && node.Has("editable")) || node.role == "password text";
      // A picture's button, named by its tool tip, holds no line of text.
      const bool picture = node.role == "push button" && !node.name.empty() && node.name == node.description;
      if (!picture && (node.role == "push button" || node.role == "combo box" || node.role == "check box" || field)) {
        EXPECT_GE(node.height, kLeastControlHeight * std::stod(TextScale())) << "squeezed: " << node.Describe();
      }
      // A dialog's choice shows its entry whole (at twice the text the
      // device choices read "System default d..."); the main window's rows
      // shorten theirs to fit the narrowest window.
      if (!listsScroll && node.role == "combo box" && !node.text.empty()) {
        EXPECT_GE(node.width, TextWidth(node.text) + kChoiceArrow)
            << "its entry \"" << node.text << "\" cut: " << node.Describe();
      }
      // A dialog's label of one line shows its text whole (at twice the text
      // the SMS window cut "Replies to this SMS will not be received here"
      // after "be"); one that wraps is as high as its lines.
      if (!listsScroll && node.role == "label" && !node.name.empty() &&
          node.name.find('\n') == std::string::npos) {
        const wxSize text = TextSize(node.name);
        if (node.height < text.y * 3 / 2) {
          EXPECT_GE(node.width + 2, text.x) << "its text cut: " << node.Describe();
        }
      }
      // A choice is as tall as its entry's line and its frame: one measured
      // before it showed an entry stayed as tall as its arrow at any text,
      // its entry cut at the bottom at twice the text.
      if (node.role == "combo box" && !node.text.empty()) {
        EXPECT_GE(node.height, TextSize(node.text).y + kChoiceFrame)
            << "its entry \"" << node.text << "\" cut at the bottom: " << node.Describe();
      }
      const std::size_t pane = node.path.rfind(" > scroll pane \"");
      const bool scrolled = pane != std::string::npos || node.path.find("viewport") != std::string::npos;
      if (!scrolled) {
        EXPECT_LE(node.x + node.width, frame.x + frame.width + 1) << "cut at the right: " << node.Describe();
        EXPECT_LE(node.y + node.height, frame.y + frame.height + 1) << "cut at the bottom: " << node.Describe();
      }
      if (node.shownWidth < 0) continue;
      const bool whole = node.x + 1 >= node.shownX && node.y + 1 >= node.shownY &&
                         node.x + node.width <= node.shownX + node.shownWidth + 1 &&
                         node.y + node.height <= node.shownY + node.shownHeight + 1;
      if (whole) continue;
      // A list's rows (and its day headings) are the user's data, as many
      // as there are: the list scrolls to them at any text size (on a
      // month's first day Future presences lists the whole month), so long
      // as its pane shows a scroll bar.
      const bool inList = node.path.find(" > list \"") != std::string::npos;
      if (scrolled && (mayScroll || inList)) {
        if (pane == std::string::npos) continue;
        // The pane's own children are at the path up to it and itself.
        const std::size_t end = node.path.find(" > ", pane + 3);
        const std::string panePath = node.path.substr(0, end);
        EXPECT_TRUE(scrolling.count(panePath) != 0)
            << "beyond its scroll pane, which has no scroll bar: " << node.Describe();
        continue;
      }
      // Inside the window, but cut by the panel that holds it: a page
      // squeezed below what it needs, with no scroll bar to reach the rest.
      ADD_FAILURE() << "cut by its panel (it has " << node.shownX << "," << node.shownY << " " << node.shownWidth
                    << "x" << node.shownHeight << "): " << node.Describe();
    }
    std::string scale = TextScale();
    std::replace(scale.begin(), scale.end(), '.', '_');
    Screenshot(title, "window-fits-" + picture + "-text-" + scale);
  }
  // A server form's window (its list and its form) once its Add has shown a
  // new entry's form; Escape closes it.
  void ExpectNewEntrysFormFits(const std::string& title, const std::string& add, const std::string& picture) {
    ASSERT_TRUE(ReadWhenThere(pid, title, {{"push button", add}}).size() > 0);
    ASSERT_TRUE(DoAccessibleAction(pid, title, "push button", add, "click"));
    ASSERT_TRUE(ReadWhenThere(pid, title, {{"push button", "Save"}}).size() > 0);
    ExpectFits(title, picture);
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WindowGone(title));
  }
  // The own presence's menu, opened on its activity link.
  void OpenOwnPresenceMenu() {
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    const std::size_t menus = r.window.ShownOf(pid).size();
    ASSERT_TRUE(ClickNewestSpot(r.session, r.window, "Live aid action \"Available\""));
    ASSERT_TRUE(WaitFor([&] { return r.window.ShownOf(pid).size() > menus; })) << r.session.Log();
  }
  void Walk() {
    ExpectFits("VozeRudiv", "main-window", true);
    ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Options..."));
    ASSERT_TRUE(ReadWhenThere(pid, "Options", {{"page tab list", "Pages"}}).size() > 0);
    for (const char* page : {"Account", "Audio", "General", "Advanced"}) {
      ASSERT_TRUE(DoAccessibleAction(pid, "Options", "page tab", page, "click"));
      ASSERT_TRUE(ReadWhenThere(pid, "Options", {{"page tab", page, "selected"}}, 10s).size() > 0);
      ExpectFits("Options", std::string("options-") + page);
    }
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WindowGone("Options"));
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Future presence..."));
    ASSERT_NO_FATAL_FAILURE(ExpectNewEntrysFormFits("Future presences", "Add scheduled event", "future-presences"));
    // The custom activity dialog, from the own presence's menu on its
    // activity link.
    ASSERT_NO_FATAL_FAILURE(OpenOwnPresenceMenu());
    ASSERT_NO_FATAL_FAILURE(ChooseInShownMenu("Custom activity..."));
    // With the server's diversions, its diversion rows below the end time.
    const auto custom = ReadWhenThere(pid, "Custom activity",
                                      {{"combo box", "Activity"},
                                       {"combo box", "Availability"},
                                       {"check box", "Set end time"},
                                       {"combo box", "Activity diversion"},
                                       {"push button", "OK"},
                                       {"push button", "Cancel"}});
    ExpectEveryActionableNamed(custom, "Custom activity");
    ExpectFits("Custom activity", "custom-activity");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WindowGone("Custom activity"));
    // The presence shortcuts, from the same menu's first entry, a new
    // shortcut's form shown by the list's Add.
    ASSERT_NO_FATAL_FAILURE(OpenOwnPresenceMenu());
    ASSERT_NO_FATAL_FAILURE(ChooseInShownMenu("Edit shortcuts...", "Down"));
    ASSERT_NO_FATAL_FAILURE(ExpectNewEntrysFormFits("Presence shortcuts", "Add presence shortcut", "presence-shortcuts"));
    // The activity diversions, from the Tools menu, a new one's form shown.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Activity diversion..."));
    ASSERT_NO_FATAL_FAILURE(
        ExpectNewEntrysFormFits("Activity diversions", "Add activity diversion", "activity-diversions"));
    // A personal contact, from Tools > Add contact...: its state ("Add as")
    // above the fields, a number's row below them.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    ASSERT_NO_FATAL_FAILURE(ChooseInToolsMenu("Add contact..."));
    ASSERT_TRUE(ReadWhenThere(pid, "Add contact", {{"push button", "Add a number"}}).size() > 0);
    ASSERT_TRUE(DoAccessibleAction(pid, "Add contact", "push button", "Add a number", "click"));
    ASSERT_TRUE(ReadWhenThere(pid, "Add contact", {{"push button", "Remove"}}).size() > 0);
    ExpectFits("Add contact", "add-contact");
    ASSERT_TRUE(DoAccessibleAction(pid, "Add contact", "push button", "Cancel", "click"));
    ASSERT_TRUE(WindowGone("Add contact"));
    // An SMS to echo, from its row's "Send SMS": the lines it is sent from
    // in its "From:" choice.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Key("ctrl+b"));
    ASSERT_TRUE(PressUntil("VozeRudiv", "Down", {"list item", "Echo, Available"}, 12)) << FocusText("VozeRudiv");
    ASSERT_TRUE(PressUntil("VozeRudiv", "Right", {"push button", "Send SMS"}, 8)) << FocusText("VozeRudiv");
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(ReadWhenThere(pid, "SMS Echo", {{"combo box", "From:"}, {"push button", "Send"}}).size() > 0);
    ExpectFits("SMS Echo", "sms");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WindowGone("SMS Echo"));
    // The attendant view: from the View menu, the entry below the first.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    const std::size_t shown = Count(r.session.Log(), "Main window shown");
    ASSERT_TRUE(Key("alt+v"));
    ASSERT_TRUE(Key("Down"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), "Main window shown") > shown; }, 30s)) << r.session.Log();
    ASSERT_TRUE(WaitFor([&] { return HasNode(Tree("VozeRudiv"), {"list item", "Echo, Available"}); }, 30s));
    X11Window attendant;
    ASSERT_TRUE(WaitFor([&] { return attendant.FindOf(pid); }));
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(attendant.Id())}));
    ExpectFits("VozeRudiv", "attendant-view", true);
    // The contacts' heading whole in its pane (it read "Favourite").
    ExpectHeadingWhole();
  }

  // The contact list's heading, in bold, as wide as its text and inside
  // the list that holds it.
  void ExpectHeadingWhole() {
    std::vector<AccessibleNode> tree;
    std::optional<AccessibleNode> caption;
    ASSERT_TRUE(WaitFor([&] {
      tree = Tree("VozeRudiv");
      for (const AccessibleNode& node : tree)
        if (node.role == "label" && node.name == "Favourites") caption = node;
      return caption.has_value();
    })) << Listing(tree);
    EXPECT_GE(caption->width, TextWidth(caption->name, true)) << "the heading cut: " << caption->Describe();
    EXPECT_LE(caption->x + caption->width, caption->shownX + caption->shownWidth + 1)
        << "the heading beyond its pane: " << caption->Describe();
  }

  // Three calls, echo's and tone's held by the next: at the smallest window
  // the notices (the held calls' with their Resume, the own presence's)
  // show whole lines, and the Calls tab scrolls what it cannot show.
  void HeldCallAtTheSmallestWindow() {
    ASSERT_NO_FATAL_FAILURE(CallEchoFromTheDialField());
    for (const char* party : {"tone", "echo"}) {
      const std::size_t held = Count(r.session.Log(), " on hold");
      ASSERT_TRUE(Key("ctrl+f"));
      ASSERT_TRUE(Xdotool({"type", "--delay", "40", party}));
      ASSERT_TRUE(WaitFor([&] { return r.session.Logged(std::string("Searching: ") + party); }, 30s))
          << r.session.Log();
      ASSERT_TRUE(Key("Return"));
      ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), " on hold") > held; }, 30s)) << r.session.Log();
    }
    // The window manager keeps it at its smallest.
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", std::to_string(r.window.Id()), "200", "200"}));
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(pid) && r.window.Area().width < 1100; }));
    ExpectFits("VozeRudiv", "smallest-window-held-call", true);
    // The notices' strip shows whole lines and scrolls the rest wholly out
    // of sight: no line of a notice, nor a link in it, half shown.
    const auto tree = Tree("VozeRudiv");
    for (const AccessibleNode& node : tree) {
      if (node.path.find("> notification \"") == std::string::npos || node.height <= 0 || node.shownWidth < 0) continue;
      const int top = node.y, bottom = node.y + node.height;
      const int shownTop = node.shownY, shownBottom = node.shownY + node.shownHeight;
      const bool inSight = top + 1 >= shownTop && bottom <= shownBottom + 1;
      const bool outOfSight = bottom <= shownTop + 1 || top + 1 >= shownBottom;
      EXPECT_TRUE(inSight || outOfSight) << "half shown: " << node.Describe() << "\n" << Listing(tree);
    }
    // A notice wrapped onto two lines has its link after its words, beside
    // the last line ("echo@127.0.0.1 (1 of 2) Resume" over "on hold" read
    // as though the link were inside the sentence).
    bool wrappedSeen = false;
    for (const AccessibleNode& words : tree) {
      if (words.role != "label" || words.path.find("> notification \"") == std::string::npos) continue;
      for (const AccessibleNode& link : tree) {
        if (link.role != "link" || link.path != words.path || words.height < link.height * 3 / 2) continue;
        wrappedSeen = true;
        EXPECT_GT(link.y + link.height / 2, words.y + words.height / 2)
            << "beside the first line: " << link.Describe() << " after " << words.Describe();
      }
    }
    if (TextScale() == "2") {
      EXPECT_TRUE(wrappedSeen) << "no notice wrapped at the smallest window:\n" << Listing(tree);
    }
    // The ongoing call's row is taller than the list at twice the text: the
    // list scrolls its buttons into sight under the wheel.
    const auto hangUpInSight = [&] {
      for (const AccessibleNode& node : Tree("VozeRudiv")) {
        if (node.role != "push button" || node.name != "Hang up Call" || node.shownWidth < 0) continue;
        return node.y + 1 >= node.shownY && node.y + node.height <= node.shownY + node.shownHeight + 1;
      }
      return false;
    };
    std::optional<std::pair<int, int>> list;
    for (const AccessibleNode& node : Tree("VozeRudiv")) {
      if (node.role == "list item" && node.name.find(", Ongoing") != std::string::npos)
        list = std::make_pair(node.x + 20, node.shownY + 10);
    }
    ASSERT_TRUE(list.has_value()) << Listing(Tree("VozeRudiv"));
    for (int turn = 0; turn < 12 && !hangUpInSight(); ++turn) {
      ASSERT_TRUE(Xdotool({"mousemove", std::to_string(list->first), std::to_string(list->second), "click", "5"}));
      WaitFor(hangUpInSight, 1s);
    }
    EXPECT_TRUE(hangUpInSight()) << "the row's buttons stay out of sight:\n" << Listing(Tree("VozeRudiv"));
    r.Screenshot("smallest-window-held-call-scrolled-text-" + std::string(TextScale() == "2" ? "2" : "1_5"));
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(Key("ctrl+h"));
  }
};

// The main window at its smallest, with every kind of web page the sandbox
// names: seven tabs, more than the strip has room for at the larger texts
// (the last ones were off its edge, out of reach). Each tab is reached by
// the keyboard (the strip by Tab, then Home and Down) and by the mouse (the
// strip's arrows scroll its tabs into sight), and stands whole in the strip
// once chosen. Screenshot "window-fits-smallest-window-every-tab-text-<scale>".
class EveryTabAtTheSmallestWindow : public WindowsFit {
 protected:
  EveryTabAtTheSmallestWindow() : WindowsFit("VOZERUDIV_SANDBOX_WEB_PAGES=1") {}

  static constexpr const char* kLowerArrow = "Show the tabs below";
  static constexpr const char* kUpperArrow = "Show the tabs above";

  // Inside the window and inside what the strip shows of it.
  static bool Whole(const AccessibleNode& node, const AccessibleNode& frame) {
    return node.width > 0 && node.height > 0 && node.x >= frame.x && node.y >= frame.y &&
           node.x + node.width <= frame.x + frame.width && node.y + node.height <= frame.y + frame.height &&
           node.shownWidth >= 0 && node.x + 1 >= node.shownX && node.y + 1 >= node.shownY &&
           node.x + node.width <= node.shownX + node.shownWidth + 1 &&
           node.y + node.height <= node.shownY + node.shownHeight + 1;
  }
  std::vector<AccessibleNode> Tabs(const std::vector<AccessibleNode>& tree) {
    std::vector<AccessibleNode> tabs;
    for (const AccessibleNode& node : tree)
      if (node.role == "page tab" && node.path.find("page tab list") != std::string::npos) tabs.push_back(node);
    std::sort(tabs.begin(), tabs.end(), [](const AccessibleNode& a, const AccessibleNode& b) { return a.y < b.y; });
    return tabs;
  }
  std::optional<AccessibleNode> Chosen(const std::vector<AccessibleNode>& tree) {
    for (const AccessibleNode& tab : Tabs(tree))
      if (tab.Has("selected")) return tab;
    return std::nullopt;
  }
  // A click where the node is, the pointer then moved off the strip (a
  // tool tip left over a tab takes the next click).
  bool ClickOn(const AccessibleNode& node) {
    return Xdotool({"mousemove", std::to_string(node.x + node.width / 2), std::to_string(node.y + node.height / 2),
                    "click", "1"}) &&
           Xdotool({"mousemove", "--window", std::to_string(r.window.Id()), "300", "5"});
  }
  std::optional<AccessibleNode> Arrow(const std::vector<AccessibleNode>& tree, const std::string& name) {
    for (const AccessibleNode& node : tree)
      if (node.role == "push button" && node.name == name) return node;
    return std::nullopt;
  }

  void EveryTabReached() {
    // The web pages' tabs come with the server's configuration.
    ASSERT_TRUE(WaitFor(
        [&] {
          return r.session.Logged("Create Rudove widget") && r.session.Logged("Create widget with url") &&
                 r.session.Logged("Create reseller webpage widget");
        },
        60s))
        << r.session.Log();
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", std::to_string(r.window.Id()), "200", "200"}));
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(pid) && r.window.Area().width < 1100; }));

    // By keyboard: every tab in turn, each whole once chosen.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(PressUntil("VozeRudiv", "Tab", {"page tab list", "*"}, 30)) << FocusText("VozeRudiv");
    ASSERT_TRUE(Key("Home"));
    std::vector<std::string> reached;
    for (int tab = 0; tab < 12; ++tab) {
      std::vector<AccessibleNode> tree;
      std::optional<AccessibleNode> chosen;
      const bool moved = WaitFor(
          [&] {
            tree = Tree("VozeRudiv");
            chosen = Chosen(tree);
            return chosen.has_value();
          },
          5s);
      ASSERT_TRUE(moved && chosen) << "no tab chosen after " << tab << " presses:\n" << Listing(tree);
      ASSERT_FALSE(tree.empty());
      EXPECT_TRUE(Whole(*chosen, tree.front())) << "the chosen tab is not in sight: " << chosen->Describe() << "\n"
                                                << Listing(tree);
      reached.push_back(chosen->name);
      // Down on the last tab stays there.
      const AccessibleNode before = *chosen;
      ASSERT_TRUE(Key("Down"));
      if (!WaitFor(
              [&] {
                const auto now = Chosen(Tree("VozeRudiv"));
                return now && (now->name != before.name || now->y != before.y);
              },
              3s))
        break;
    }
    EXPECT_EQ(reached.size(), 7u) << "tabs reached by keyboard: " << ::testing::PrintToString(reached);

    // By mouse: the first tab, then the one below the chosen one, the strip
    // scrolled by its lower arrow where that one is not in sight.
    ASSERT_TRUE(Key("Home"));
    std::size_t clicked = 1;
    for (std::size_t next = 1; next < reached.size(); ++next) {
      std::optional<AccessibleNode> below;
      for (int turn = 0; turn < 10 && !below; ++turn) {
        const auto tree = Tree("VozeRudiv");
        const auto chosen = Chosen(tree);
        ASSERT_TRUE(chosen.has_value()) << Listing(tree);
        for (const AccessibleNode& tab : Tabs(tree)) {
          if (tab.y > chosen->y && Whole(tab, tree.front())) {
            below = tab;
            break;
          }
        }
        if (below) break;
        const auto arrow = Arrow(tree, kLowerArrow);
        ASSERT_TRUE(arrow.has_value()) << "the tab below " << chosen->name << " is out of reach:\n" << Listing(tree);
        ASSERT_TRUE(ClickOn(*arrow));
        WaitFor([&] { return Tabs(Tree("VozeRudiv")).front().y != Tabs(tree).front().y; }, 2s);
      }
      ASSERT_TRUE(below.has_value()) << Listing(Tree("VozeRudiv"));
      ASSERT_TRUE(ClickOn(*below));
      ASSERT_TRUE(WaitFor(
          [&] {
            const auto chosen = Chosen(Tree("VozeRudiv"));
            return chosen && std::abs(chosen->y - below->y) < 2;
          },
          5s))
          << "the click chose no tab: " << below->Describe() << "\n" << Listing(Tree("VozeRudiv"));
      ++clicked;
    }
    EXPECT_EQ(clicked, reached.size());
    ExpectFits("VozeRudiv", "smallest-window-every-tab", true);
    // And back up by the upper arrow to the first tab.
    for (int turn = 0; turn < 10; ++turn) {
      const auto tree = Tree("VozeRudiv");
      const auto tabs = Tabs(tree);
      if (!tabs.empty() && tabs.front().name == reached.front() && Whole(tabs.front(), tree.front())) break;
      const auto arrow = Arrow(tree, kUpperArrow);
      ASSERT_TRUE(arrow.has_value()) << "the first tab is out of reach:\n" << Listing(tree);
      ASSERT_TRUE(ClickOn(*arrow));
      WaitFor([&] { return Tabs(Tree("VozeRudiv")).front().y != tabs.front().y ||
                           Tabs(Tree("VozeRudiv")).front().name != tabs.front().name; }, 2s);
    }
    const auto tree = Tree("VozeRudiv");
    ASSERT_FALSE(Tabs(tree).empty());
    ASSERT_EQ(Tabs(tree).front().name, reached.front()) << Listing(tree);
    ASSERT_TRUE(ClickOn(Tabs(tree).front()));
    EXPECT_TRUE(WaitFor([&] { return HasNode(Tree("VozeRudiv"), {"page tab", reached.front(), "selected"}); }, 5s))
        << Listing(Tree("VozeRudiv"));
  }
};

class EveryTabAtTheSmallestWindowAtTheUsualText : public EveryTabAtTheSmallestWindow {};
TEST_F(EveryTabAtTheSmallestWindowAtTheUsualText, EachTabIsReachedByKeyboardAndMouse) { EveryTabReached(); }
class EveryTabAtTheSmallestWindowAtOneAndAHalfTimesTheText : public EveryTabAtTheSmallestWindow {
  std::string TextScale() const override { return "1.5"; }
};
TEST_F(EveryTabAtTheSmallestWindowAtOneAndAHalfTimesTheText, EachTabIsReachedByKeyboardAndMouse) {
  EveryTabReached();
}
class EveryTabAtTheSmallestWindowAtTwiceTheText : public EveryTabAtTheSmallestWindow {
  std::string TextScale() const override { return "2"; }
};
TEST_F(EveryTabAtTheSmallestWindowAtTwiceTheText, EachTabIsReachedByKeyboardAndMouse) { EveryTabReached(); }

// The attendant view as the program starts in it: its window fits, and the
// contacts' heading stands whole in its pane (it read "Favourite").
class AttendantViewAtTheStart : public WindowsFit {
 protected:
  std::wstring StartView() const override { return L"Attendant"; }
  void Look() {
    ExpectFits("VozeRudiv", "attendant-view-at-the-start", true);
    ExpectHeadingWhole();
  }
};
class AttendantViewAtTheStartAtTheUsualText : public AttendantViewAtTheStart {};
TEST_F(AttendantViewAtTheStartAtTheUsualText, TheHeadingIsWhole) { Look(); }
class AttendantViewAtTheStartAtOneAndAHalfTimesTheText : public AttendantViewAtTheStart {
  std::string TextScale() const override { return "1.5"; }
};
TEST_F(AttendantViewAtTheStartAtOneAndAHalfTimesTheText, TheHeadingIsWhole) { Look(); }
class AttendantViewAtTheStartAtTwiceTheText : public AttendantViewAtTheStart {
  std::string TextScale() const override { return "2"; }
};
TEST_F(AttendantViewAtTheStartAtTwiceTheText, TheHeadingIsWhole) { Look(); }

// The walk over every window, each form at its fullest: the server's
// settings turn on every field they can add (the diversions, the
// availability, the SMS lines).
class EveryWindowFits : public WindowsFit {
 protected:
  EveryWindowFits() : WindowsFit("VOZERUDIV_SANDBOX_EVERY_FIELD=1") {}
  // As the configuration has it (its availability override): the Tools
  // menu is built with the entries it names.
  SandboxProgram::Settings StoredSettings() const override {
    return {{L"/configuration/availabilityOverride", L"1"}};
  }
};
class WindowsFitAtTheUsualText : public EveryWindowFits {};
TEST_F(WindowsFitAtTheUsualText, EveryWindowFitsTheScreen) { Walk(); }

class WindowsFitAtOneAndAHalfTimesTheText : public EveryWindowFits {
  std::string TextScale() const override { return "1.5"; }
};
TEST_F(WindowsFitAtOneAndAHalfTimesTheText, EveryWindowFitsTheScreen) { Walk(); }
class HeldCallAtOneAndAHalfTimesTheText : public WindowsFit {
  std::string TextScale() const override { return "1.5"; }
};
TEST_F(HeldCallAtOneAndAHalfTimesTheText, TheSmallestWindowShowsTheNoticesAndTheCallWhole) {
  HeldCallAtTheSmallestWindow();
}

class WindowsFitAtTwiceTheText : public EveryWindowFits {
  std::string TextScale() const override { return "2"; }
};
TEST_F(WindowsFitAtTwiceTheText, EveryWindowFitsTheScreen) { Walk(); }
class HeldCallAtTwiceTheText : public WindowsFit {
  std::string TextScale() const override { return "2"; }
};
TEST_F(HeldCallAtTwiceTheText, TheSmallestWindowShowsTheNoticesAndTheCallWhole) { HeldCallAtTheSmallestWindow(); }

}  // namespace
