/*
 * Reads another process's windows over AT-SPI and performs actions on their controls. The
 * program's application node is found by its process id; a Walk then goes down from a top-level
 * window and either records the showing nodes or stops at one wanted node. AccessibilityBus starts
 * the bus and ends the client's connection to it, while the connection itself is opened by the
 * first read; clientConnected is the state the two share. References obtained from the library
 * have to be released by hand on each path.
 */
#include "accessibility_tree.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <atspi/atspi.h>

#include "program_harness.h"

namespace programtest {

namespace {

using namespace std::chrono_literals;

// Copies a string the library allocated and frees it, so the caller must own the argument. Null
// gives an empty string, which is also how a failed read shows up, as the callers pass no place
// for an error.
std::string Taken(gchar* text) {
  std::string taken = text != nullptr ? text : "";
  g_free(text);
  return taken;
}

// The launcher's address answer, once it is on the session's bus.
bool BusAnswers() {
  std::string output;
  if (FILE* pipe = popen("timeout 5 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                         "org.a11y.Bus.GetAddress 2>/dev/null",
                         "r")) {
    char buffer[512];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output.find("unix:") != std::string::npos;
}

// Roles a user acts on though the toolkit may offer no action for them
// (the program's drawn controls carry the role and nothing else).
const std::set<std::string> kActedOnRoles = {
    "push button", "toggle button", "check box",  "radio button", "link",       "menu item",
    "page tab",    "list item",     "combo box",  "entry",        "password text", "spin button",
    "slider",      "check menu item", "radio menu item"};

// Of the screen: -1 wide and high is the whole of it.
struct Area {
  int x = 0, y = 0, width = -1, height = -1;
};

struct Walk {
  std::vector<AccessibleNode> nodes;
  GEnumClass* states = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
  ~Walk() { g_type_class_unref(states); }

  // Set: the walk looks for this node rather than reading them all, and
  // holds it in `found` (a reference of its own).
  const std::string* wantedRole = nullptr;
  const std::string* wantedName = nullptr;
  AtspiAccessible* found = nullptr;

  // Reads a node and then its children, depth first, so a parent stands before its descendants in
  // nodes. shown is the part of the screen the ancestors leave visible, and parentSelects says
  // that the parent offers a selection.
  void Visit(AtspiAccessible* node, const std::string& path, int depth, bool parentSelects = false,
             Area shown = {0, 0, -1, -1}) {
    // The limits on depth and count keep a malformed or endless tree from running on; they only
    // cut the walk short, so the nodes read before are kept.
    if (node == nullptr || found != nullptr || depth > 60 || nodes.size() > 20000) return;
    AccessibleNode read;
    read.role = Taken(atspi_accessible_get_role_name(node, nullptr));
    read.name = Taken(atspi_accessible_get_name(node, nullptr));
    read.description = Taken(atspi_accessible_get_description(node, nullptr));
    read.path = path;
    read.chosenByParent = parentSelects;
    if (AtspiStateSet* set = atspi_accessible_get_state_set(node)) {
      if (GArray* all = atspi_state_set_get_states(set)) {
        for (guint i = 0; i < all->len; ++i) {
          if (const GEnumValue* value = g_enum_get_value(states, g_array_index(all, gint, i)))
            read.states.insert(value->value_nick);
        }
        g_array_free(all, TRUE);
      }
      g_object_unref(set);
    }
    // A node that is not showing is left out with everything below it, in a search too, so an
    // action can reach only a control that is showing.
    if (!read.Has("showing")) return;
    if (read.role == "text" || read.role == "password text" || read.role == "entry") {
      if (AtspiText* field = atspi_accessible_get_text_iface(node)) {
        read.text = Taken(atspi_text_get_text(field, 0, -1, nullptr));
        g_object_unref(field);
      }
    }
    // What a choice shows: its chosen entry.
    if (read.role == "combo box") {
      if (AtspiSelection* selection = atspi_accessible_get_selection_iface(node)) {
        if (AtspiAccessible* chosen = atspi_selection_get_selected_child(selection, 0, nullptr)) {
          read.text = Taken(atspi_accessible_get_name(chosen, nullptr));
          g_object_unref(chosen);
        }
        g_object_unref(selection);
      }
    }
    if (AtspiAction* action = atspi_accessible_get_action_iface(node)) {
      const gint count = atspi_action_get_n_actions(action, nullptr);
      for (gint i = 0; i < count; ++i) read.actions.push_back(Taken(atspi_action_get_action_name(action, i, nullptr)));
      read.actionable = count > 0;
      g_object_unref(action);
    }
    const bool editable = read.role == "text" && read.Has("editable");
    read.actionable = read.actionable || editable || kActedOnRoles.count(read.role) != 0;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
      if (AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
        read.x = box->x;
        read.y = box->y;
        read.width = box->width;
        read.height = box->height;
        g_free(box);
      }
      g_object_unref(component);
    }
    if (wantedRole != nullptr && read.role == *wantedRole && read.name == *wantedName) {
      // A reference of its own, because the caller's loop releases the child as soon as Visit
      // returns; whoever runs the search has to release it.
      found = static_cast<AtspiAccessible*>(g_object_ref(node));
      return;
    }
    read.shownX = shown.x;
    read.shownY = shown.y;
    read.shownWidth = shown.width;
    read.shownHeight = shown.height;
    Area inside = shown;
    // A page tab's extents are its tab's, not its page's below it.
    if (read.width > 0 && read.height > 0 && read.role != "page tab") {
      if (inside.width < 0) {
        inside = {read.x, read.y, read.width, read.height};
      } else {
        // Cuts the area down to its overlap with the node's box: 400 by 300 at 0,0 and a box of
        // 100 by 50 at 350,100 leave 50 by 50 at 350,100. Without an overlap the size becomes 0,
        // not negative, since a negative width would read as the whole screen further down.
        const int left = std::max(inside.x, read.x), top = std::max(inside.y, read.y);
        const int right = std::min(inside.x + inside.width, read.x + read.width);
        const int bottom = std::min(inside.y + inside.height, read.y + read.height);
        inside = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
      }
    }
    const std::string below = path + " > " + read.role + " \"" + read.name + "\"";
    const bool many = read.Has("manages-descendants");
    nodes.push_back(read);
    // Such a node is recorded, but its children are not read: it may stand for a very large number
    // of them.
    if (many) return;
    bool selects = false;
    if (AtspiSelection* selection = atspi_accessible_get_selection_iface(node)) {
      selects = true;
      g_object_unref(selection);
    }
    const gint children = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < children; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
      Visit(child, below, depth + 1, selects, inside);
      if (child != nullptr) g_object_unref(child);
    }
  }
};

// The program's application node on the bus, read afresh: this process
// runs no loop that would keep the client's cache up to date. (Without
// the cache the client deadlocks: an event it handles inside a call makes
// a call of its own on the same connection.)
// The client is connected to the bus of the test that reads first, and
// leaves it before that bus ends: a client that lost its bus under it
// crashed at its next events now and then (after a page's developer tools
// had been open).
bool clientConnected = false;

// Returns a reference the caller has to release, or null when no application on the bus has this
// process id.
AtspiAccessible* ApplicationOf(pid_t pid) {
  if (!clientConnected) {
    atspi_init();
    atspi_set_timeout(5000, 15000);
    clientConnected = true;
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (desktop == nullptr) return nullptr;
  // The desktop's cached children go first, or a program started since the last read might be
  // missed; the application's own cache is cleared once it is found.
  atspi_accessible_clear_cache(desktop);
  AtspiAccessible* found = nullptr;
  const gint count = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < count && found == nullptr; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
      atspi_accessible_clear_cache(app);
      found = app;
    } else {
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return found;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& logFile) {
  launcher_ = std::make_unique<testsupport::SpawnedProcess>(
      std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, logFile);
  if (!WaitFor([] { return BusAnswers(); }, 20s)) throw std::runtime_error("the accessibility bus did not start");
}

AccessibilityBus::~AccessibilityBus() {
  // Without a connection there is no client to take off the bus. Otherwise the client leaves here,
  // before the members are destroyed and launcher_ with them, and the cleared flag lets the next
  // read connect anew.
  if (!clientConnected) return;
  atspi_exit();
  clientConnected = false;
}

std::string AccessibleNode::Describe() const {
  std::string text = role + " \"" + name + "\"";
  if (!description.empty()) text += " (" + description + ")";
  for (const std::string& state : states) {
    if (state == "selected" || state == "checked" || state == "pressed" || state == "expanded" ||
        state == "focused" || state == "sensitive")
      text += " [" + state + "]";
  }
  // A path is empty or starts with a blank, so none is added after "in": a button may read push
  // button "Send" [sensitive] at 10,20 in > frame "Echo".
  return text + " at " + std::to_string(x) + "," + std::to_string(y) + " in" + path;
}

std::vector<std::string> TopLevelsOf(pid_t pid) {
  std::vector<std::string> windows;
  AtspiAccessible* app = ApplicationOf(pid);
  if (app == nullptr) return windows;
  const gint count = atspi_accessible_get_child_count(app, nullptr);
  for (gint i = 0; i < count; ++i) {
    if (AtspiAccessible* window = atspi_accessible_get_child_at_index(app, i, nullptr)) {
      windows.push_back(Taken(atspi_accessible_get_role_name(window, nullptr)) + ": " +
                        Taken(atspi_accessible_get_name(window, nullptr)));
      g_object_unref(window);
    }
  }
  g_object_unref(app);
  return windows;
}

// True only when the action was found by name and the library reported it done. In a window the
// first showing node with this role and name is the only one tried; if that fails, the search goes
// on in the next matching window.
bool DoAccessibleAction(pid_t pid, const std::string& window, const std::string& role, const std::string& name,
                        const std::string& action) {
  AtspiAccessible* app = ApplicationOf(pid);
  if (app == nullptr) return false;
  bool done = false;
  const gint count = atspi_accessible_get_child_count(app, nullptr);
  for (gint i = 0; i < count && !done; ++i) {
    AtspiAccessible* top = atspi_accessible_get_child_at_index(app, i, nullptr);
    if (top == nullptr) continue;
    // A match at the start of the name is enough, so "Echo" also finds "Echo 2", and an empty
    // window matches every top level, which suits a menu whose window the caller cannot name.
    if (Taken(atspi_accessible_get_name(top, nullptr)).rfind(window, 0) == 0) {
      Walk walk;
      walk.wantedRole = &role;
      walk.wantedName = &name;
      walk.Visit(top, "", 0);
      if (walk.found != nullptr) {
        if (AtspiAction* actions = atspi_accessible_get_action_iface(walk.found)) {
          const gint n = atspi_action_get_n_actions(actions, nullptr);
          for (gint a = 0; a < n && !done; ++a) {
            if (Taken(atspi_action_get_action_name(actions, a, nullptr)) == action)
              done = atspi_action_do_action(actions, a, nullptr);
          }
          g_object_unref(actions);
        }
        g_object_unref(walk.found);
      }
    }
    g_object_unref(top);
  }
  g_object_unref(app);
  return done;
}

std::optional<std::vector<AccessibleNode>> ShownTreeOf(pid_t pid, const std::string& window) {
  AtspiAccessible* app = ApplicationOf(pid);
  if (app == nullptr) return std::nullopt;
  std::optional<std::vector<AccessibleNode>> tree;
  const gint count = atspi_accessible_get_child_count(app, nullptr);
  for (gint i = 0; i < count && !tree; ++i) {
    AtspiAccessible* top = atspi_accessible_get_child_at_index(app, i, nullptr);
    if (top == nullptr) continue;
    const std::string name = Taken(atspi_accessible_get_name(top, nullptr));
    if (name.rfind(window, 0) == 0) {
      Walk walk;
      walk.Visit(top, "", 0);
      // A window that is not showing yields no nodes, so the search goes on to the next one whose
      // name fits; if none does, the result has no value.
      if (!walk.nodes.empty()) tree = std::move(walk.nodes);
    }
    g_object_unref(top);
  }
  g_object_unref(app);
  return tree;
}

// Joins the windows in the order the bus gives them, with a fresh Walk for each, so the limits and
// the visible area start anew; hidden windows add nothing.
std::vector<AccessibleNode> ShownNodesOfEveryWindow(pid_t pid) {
  std::vector<AccessibleNode> nodes;
  AtspiAccessible* app = ApplicationOf(pid);
  if (app == nullptr) return nodes;
  const gint count = atspi_accessible_get_child_count(app, nullptr);
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* top = atspi_accessible_get_child_at_index(app, i, nullptr);
    if (top == nullptr) continue;
    Walk walk;
    walk.Visit(top, "", 0);
    nodes.insert(nodes.end(), walk.nodes.begin(), walk.nodes.end());
    g_object_unref(top);
  }
  g_object_unref(app);
  return nodes;
}

}  // namespace programtest
