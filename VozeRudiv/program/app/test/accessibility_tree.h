#pragma once
// What a screen reader is told of the program's windows: the accessibility
// bus of the test's session (at-spi's own bus launcher, started on the
// test's bus) and the tree of one window read over it, as a screen reader
// reads it.

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/spawned_process.h"

namespace programtest {

// The accessibility bus on the session's bus, started before the program
// (a program finds it at its start or never) and ended with the object.
class AccessibilityBus {
 public:
  // Throws std::runtime_error when the launcher does not come up.
  explicit AccessibilityBus(const std::string& logFile);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // What a program needs in its environment to be read over the bus (the
  // test runs say no to the bridge for every other program).
  static std::string ProgramEnvironment() { return "NO_AT_BRIDGE=0"; }

 private:
  std::unique_ptr<testsupport::SpawnedProcess> launcher_;
};

struct AccessibleNode {
  std::string role;  // as AT-SPI names it: "push button", "list item"
  std::string name;
  std::string description;
  std::string text;  // what a field holds (its text interface), a choice its chosen entry, else empty
  std::set<std::string> states;  // "showing", "sensitive", "selected" ...
  bool actionable = false;       // offers an action, or a role the user acts on
  std::vector<std::string> actions;  // what a screen reader may do: "click", "activate"
  // Chosen through its parent's selection (a native notebook's page tab),
  // not by an action of its own.
  bool chosenByParent = false;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
  // What its containers leave of the screen to it (their extents
  // intersected, those of no size left out): a control reaching past it is
  // cut, unless a scroll pane above it scrolls it into view.
  int shownX = 0, shownY = 0, shownWidth = 0, shownHeight = 0;
  std::string path;  // the roles and names above it, for messages

  bool Has(const std::string& state) const { return states.count(state) != 0; }
  std::string Describe() const;
};

// The shown nodes of the program's top-level window whose name starts with
// `window` (its title; empty: the first one), or nothing when the program or
// the window is not on the bus.
std::optional<std::vector<AccessibleNode>> ShownTreeOf(pid_t pid, const std::string& window);

// The shown nodes of every top-level window of the program, one after the
// other (a menu that pops up is a top-level window of its own, unnamed).
std::vector<AccessibleNode> ShownNodesOfEveryWindow(pid_t pid);

// Does the action (by its name) of the first shown node of the window with
// that role and name, as a screen reader does; false when there is no such
// node or action, or the program refused it.
bool DoAccessibleAction(pid_t pid, const std::string& window, const std::string& role, const std::string& name,
                        const std::string& action);

// The top-level windows the program has on the bus: "<role>: <name>" each.
std::vector<std::string> TopLevelsOf(pid_t pid);

}  // namespace programtest
