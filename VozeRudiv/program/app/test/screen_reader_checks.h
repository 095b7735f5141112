#pragma once
// What the screen-reader tests assert of a window's tree, as read over the
// accessibility bus (accessibility_tree.h): controls expected by role and
// name, and no control the user acts on without a name.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "sandbox_program.h"

namespace screenreadertest {

using callstest::WaitFor;
using programtest::AccessibleNode;
using namespace std::chrono_literals;

struct Expected {
  const char* role;
  // A name ending in "*" is a beginning (a presence that the sandbox
  // changes); names apart by "|" are each right (a caller named by the
  // contact list once it has come, else by address).
  std::string name;
  // A state the control must have ("" none).
  const char* state = "";
  bool Matches(const AccessibleNode& node) const {
    if (node.role != role || (*state != 0 && !node.Has(state))) return false;
    std::size_t begin = 0;
    while (true) {
      const std::size_t end = std::min(name.find('|', begin), name.size());
      const std::string one = name.substr(begin, end - begin);
      const bool prefix = !one.empty() && one.back() == '*';
      if (prefix ? node.name.rfind(one.substr(0, one.size() - 1), 0) == 0 : node.name == one) return true;
      if (end == name.size()) return false;
      begin = end + 1;
    }
  }
};

inline std::string Listing(const std::vector<AccessibleNode>& tree) {
  std::string text;
  for (const AccessibleNode& node : tree) text += (node.actionable ? "* " : "  ") + node.Describe() + "\n";
  return text;
}

inline bool HasNode(const std::vector<AccessibleNode>& tree, const Expected& wanted) {
  return std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& n) { return wanted.Matches(n); });
}

inline bool HasAll(const std::vector<AccessibleNode>& tree, const std::vector<Expected>& expected) {
  return std::all_of(expected.begin(), expected.end(), [&](const Expected& wanted) { return HasNode(tree, wanted); });
}

// The window's tree once it holds every expected control (a window's rows
// come as the sandbox answers), each expected one asserted.
inline std::vector<AccessibleNode> ReadWhenThere(pid_t pid, const std::string& window,
                                                 const std::vector<Expected>& expected,
                                                 std::chrono::milliseconds timeout = 30s) {
  std::vector<AccessibleNode> tree;
  WaitFor(
      [&] {
        tree = programtest::ShownTreeOf(pid, window).value_or(std::vector<AccessibleNode>());
        return !tree.empty() && HasAll(tree, expected);
      },
      timeout);
  for (const Expected& wanted : expected) {
    EXPECT_TRUE(HasNode(tree, wanted)) << wanted.role << " \"" << wanted.name << "\" " << wanted.state
                                       << " not in " << window << ":\n"
                                       << Listing(tree);
  }
  return tree;
}

// Roles a user presses, picks or opens: a screen reader does it by the
// control's action. (Fields are typed into and sliders set: neither by an
// action.)
inline const std::set<std::string>& PressedRoles() {
  static const std::set<std::string> roles = {"push button", "toggle button",   "check box", "radio button",
                                              "link",        "menu item",       "page tab",  "list item",
                                              "combo box",   "check menu item", "radio menu item"};
  return roles;
}

inline void ExpectEveryActionableNamed(const std::vector<AccessibleNode>& tree, const std::string& where = "") {
  ASSERT_FALSE(tree.empty()) << where;
  for (const AccessibleNode& node : tree) {
    if (node.actionable) {
      EXPECT_FALSE(node.name.empty()) << "unnamed in " << where << ": " << node.Describe();
    }
    // The toolkit names a choice by the entry it shows: a reader hears
    // "Favourite", not what is chosen there.
    if (node.role == "combo box" && !node.text.empty()) {
      EXPECT_NE(node.name, node.text) << "named by its entry in " << where << ": " << node.Describe();
    }
    if (PressedRoles().count(node.role) != 0 && !node.chosenByParent) {
      EXPECT_FALSE(node.actions.empty()) << "a screen reader cannot press in " << where << ": " << node.Describe();
    }
  }
}

// The node the keyboard is on in the window (empty role: none).
inline AccessibleNode FocusedIn(const std::vector<AccessibleNode>& tree) {
  for (const AccessibleNode& node : tree) {
    if (node.Has("focused")) return node;
  }
  return AccessibleNode();
}

}  // namespace screenreadertest
