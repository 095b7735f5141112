#include "ui/controls/accessibility.h"

#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/window.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

namespace {

// Object data on the window's accessible object.
constexpr char kNamed[] = "vozerudiv-accessible-named";
constexpr char kStates[] = "vozerudiv-accessible-states";
constexpr char kActions[] = "vozerudiv-accessible-actions";

// The actions kept on a control's accessible object.
struct Actions {
  std::vector<std::pair<std::string, std::function<void()>>> list;
};

Actions* ActionsOf(AtkObject* object) { return static_cast<Actions*>(g_object_get_data(G_OBJECT(object), kActions)); }

guint OwnStates(AtkObject* object);
constexpr guint kUnavailableBit = 1u << static_cast<unsigned>(AccessibleState::Unavailable);

GtkWidget* WidgetOf(AtkObject* object) {
  return GTK_IS_ACCESSIBLE(object) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(object)) : nullptr;
}

// An action asked for, run from the loop: the object may have lost its
// control meanwhile (the row gone with its call), and then nothing runs.
struct Pending {
  GWeakRef object;
  std::string name;
};

gboolean RunPending(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  AtkObject* object = static_cast<AtkObject*>(g_weak_ref_get(&pending->object));
  if (object == nullptr) return G_SOURCE_REMOVE;
  std::function<void()> act;
  if (Actions* actions = ActionsOf(object); actions != nullptr && WidgetOf(object) != nullptr) {
    for (const auto& [name, function] : actions->list) {
      if (name == pending->name) act = function;
    }
  }
  g_object_unref(object);
  if (!act) return G_SOURCE_REMOVE;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Screen reader action " << wxString::FromUTF8(pending->name).ToStdWstring();
  try {
    act();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::gui) << L"Screen reader action failed: " << wxString::FromUTF8(e.what()).ToStdWstring();
  }
  return G_SOURCE_REMOVE;
}

void FreePending(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  g_weak_ref_clear(&pending->object);
  delete pending;
}

gboolean DoAction(AtkAction* action, gint index) {
  AtkObject* object = ATK_OBJECT(action);
  Actions* actions = ActionsOf(object);
  GtkWidget* widget = WidgetOf(object);
  if (actions == nullptr || widget == nullptr || index < 0 || static_cast<std::size_t>(index) >= actions->list.size())
    return FALSE;
  if (!gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget) || (OwnStates(object) & kUnavailableBit) != 0)
    return FALSE;
  auto* pending = new Pending;
  g_weak_ref_init(&pending->object, object);
  pending->name = actions->list[static_cast<std::size_t>(index)].first;
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunPending, pending, FreePending);
  return TRUE;
}

gint ActionCount(AtkAction* action) {
  Actions* actions = ActionsOf(ATK_OBJECT(action));
  return actions != nullptr ? static_cast<gint>(actions->list.size()) : 0;
}

const gchar* ActionName(AtkAction* action, gint index) {
  Actions* actions = ActionsOf(ATK_OBJECT(action));
  if (actions == nullptr || index < 0 || static_cast<std::size_t>(index) >= actions->list.size()) return nullptr;
  return actions->list[static_cast<std::size_t>(index)].first.c_str();
}

void InitAction(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = DoAction;
  action->get_n_actions = ActionCount;
  action->get_name = ActionName;
}

// The toolkit's accessible object for a drawn window (or a picture) has no
// actions, and an interface cannot be added to a class already in use: the
// widget's class makes its accessible objects of a subclass that has the
// action interface (with no action until one is set), and does so before
// the first of the program's controls of that class is read.
std::set<GType>& ActingTypes() {
  static std::set<GType> types;
  return types;
}

bool Acts(AtkObject* object) {
  for (const GType type : ActingTypes()) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(object, type)) return true;
  }
  return false;
}

GType ActingTypeOf(GType accessibleType) {
  const std::string name = std::string("VozeRudivActing") + g_type_name(accessibleType);
  if (GType known = g_type_from_name(name.c_str())) return known;
  GTypeQuery query;
  g_type_query(accessibleType, &query);
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.instance_size = static_cast<guint16>(query.instance_size);
  const GType acting = g_type_register_static(accessibleType, name.c_str(), &info, GTypeFlags(0));
  const GInterfaceInfo action{InitAction, nullptr, nullptr};
  g_type_add_interface_static(acting, ATK_TYPE_ACTION, &action);
  ActingTypes().insert(acting);
  return acting;
}

void LetClassAct(GtkWidget* widget) {
  static std::set<GType> seen;
  const GType widgetType = G_OBJECT_TYPE(widget);
  if (!seen.insert(widgetType).second) return;
  // The class's accessible type, read off an instance made for it alone:
  // the widget's own object, once made, would stay of the old type.
  GtkWidget* probe = GTK_WIDGET(g_object_new(widgetType, nullptr));
  g_object_ref_sink(probe);
  const GType accessibleType = G_OBJECT_TYPE(gtk_widget_get_accessible(probe));
  gtk_widget_destroy(probe);
  g_object_unref(probe);
  if (g_type_is_a(accessibleType, ATK_TYPE_ACTION)) return;
  gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(widget), ActingTypeOf(accessibleType));
}

// The widget that takes the window's input: a drawn window's own area, not
// the scrolled frame around it (its rows are the area's children), a
// multi-line field's text, not its scrolled frame.
AtkObject* AccessibleOf(const wxWindow& window) {
  GtkWidget* widget = window.GetHandle() != nullptr ? const_cast<wxWindow&>(window).GetConnectWidget() : nullptr;
  if (widget == nullptr) return nullptr;
  LetClassAct(widget);
  return gtk_widget_get_accessible(widget);
}

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::Link: return ATK_ROLE_LINK;
    case AccessibleRole::Slider: return ATK_ROLE_SLIDER;
    case AccessibleRole::PageTab: return ATK_ROLE_PAGE_TAB;
    case AccessibleRole::PageTabList: return ATK_ROLE_PAGE_TAB_LIST;
    case AccessibleRole::List: return ATK_ROLE_LIST;
    case AccessibleRole::ListItem: return ATK_ROLE_LIST_ITEM;
    case AccessibleRole::Notification: return ATK_ROLE_NOTIFICATION;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
  }
  return ATK_ROLE_UNKNOWN;
}

AtkStateType AtkStateOf(AccessibleState state) {
  switch (state) {
    case AccessibleState::Selectable: return ATK_STATE_SELECTABLE;
    case AccessibleState::Selected: return ATK_STATE_SELECTED;
    case AccessibleState::Expandable: return ATK_STATE_EXPANDABLE;
    case AccessibleState::Expanded: return ATK_STATE_EXPANDED;
    case AccessibleState::HasPopup: return ATK_STATE_HAS_POPUP;
    case AccessibleState::Unavailable: return ATK_STATE_SENSITIVE;  // taken away, not added
    case AccessibleState::Checked: return ATK_STATE_CHECKED;
  }
  return ATK_STATE_INVALID;
}

// The states added to the toolkit's (Unavailable takes two away).
constexpr AccessibleState kAddedStates[] = {AccessibleState::Selectable, AccessibleState::Selected,
                                            AccessibleState::Expandable, AccessibleState::Expanded,
                                            AccessibleState::HasPopup,   AccessibleState::Checked};

guint Bit(AccessibleState state) { return 1u << static_cast<unsigned>(state); }

guint OwnStates(AtkObject* object) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(object), kStates));
}

// The toolkit's accessible objects compute their states from the widget
// alone, and a drawn control's own (selected, expanded, has popup) is not
// there: each accessible class that holds such a control gets its state
// function wrapped once, adding the states kept on the object. A class
// made after its parent was wrapped inherits the wrapper and may chain up
// to it from its own function: the original used is the one of the
// nearest wrapped class above the one that called.
using RefStateSet = AtkStateSet* (*)(AtkObject*);
std::vector<std::pair<GType, RefStateSet>>& Wrapped() {
  static std::vector<std::pair<GType, RefStateSet>> wrapped;
  return wrapped;
}
thread_local AtkObject* callingObject = nullptr;
thread_local GType callingType = 0;

AtkStateSet* WithOwnStates(AtkObject* object) {
  GType type = callingObject == object ? g_type_parent(callingType) : G_OBJECT_TYPE(object);
  RefStateSet original = nullptr;
  for (; type != 0; type = g_type_parent(type)) {
    for (const auto& [wrapped, saved] : Wrapped()) {
      if (wrapped == type) original = saved;
    }
    if (original != nullptr) break;
  }
  AtkStateSet* set = nullptr;
  if (original != nullptr) {
    const auto outerObject = std::exchange(callingObject, object);
    const auto outerType = std::exchange(callingType, type);
    set = original(object);
    callingObject = outerObject;
    callingType = outerType;
  }
  if (set == nullptr) set = atk_state_set_new();
  const guint own = OwnStates(object);
  for (const AccessibleState state : kAddedStates) {
    if ((own & Bit(state)) != 0) atk_state_set_add_state(set, AtkStateOf(state));
  }
  if ((own & Bit(AccessibleState::Unavailable)) != 0) {
    atk_state_set_remove_state(set, ATK_STATE_SENSITIVE);
    atk_state_set_remove_state(set, ATK_STATE_ENABLED);
  }
  return set;
}

void WrapStates(AtkObject* object) {
  AtkObjectClass* objectClass = ATK_OBJECT_GET_CLASS(object);
  if (objectClass->ref_state_set == WithOwnStates) return;
  Wrapped().emplace_back(G_OBJECT_TYPE(object), objectClass->ref_state_set);
  objectClass->ref_state_set = WithOwnStates;
}

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

const char* ActionNameOf(AccessibleAction action) {
  switch (action) {
    case AccessibleAction::Click: return "click";
    case AccessibleAction::Press: return "press";
    case AccessibleAction::Activate: return "activate";
  }
  return "click";
}

}  // namespace

void SetAccessibleNameWithParts(wxWindow& window, const wxString& name) {
  SetAccessibleName(window, name);
  for (wxWindow* part : window.GetChildren()) {
    if (part != nullptr) SetAccessibleNameWithParts(*part, name);
  }
}

void SetAccessibleAction(wxWindow& window, AccessibleAction action, std::function<void()> act) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return;
  if (!Acts(object)) {
    // A native control acts by itself; an object made before its class
    // could act cannot be given actions (said, not hidden).
    if (!ATK_IS_ACTION(object)) {
      BLOG_WARNING(brisol::log_channel::gui) << L"No screen reader action on " << window.GetName().ToStdWstring();
    }
    return;
  }
  Actions* actions = ActionsOf(object);
  if (actions == nullptr) {
    actions = new Actions;
    g_object_set_data_full(G_OBJECT(object), kActions, actions, [](gpointer data) { delete static_cast<Actions*>(data); });
  }
  const std::string name = ActionNameOf(action);
  for (auto& [known, function] : actions->list) {
    if (known == name) {
      function = std::move(act);
      return;
    }
  }
  actions->list.emplace_back(name, std::move(act));
}

std::vector<wxString> GetAccessibleActions(const wxWindow& window) {
  std::vector<wxString> names;
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr || !ATK_IS_ACTION(object)) return names;
  const gint count = atk_action_get_n_actions(ATK_ACTION(object));
  for (gint i = 0; i < count; ++i) {
    const gchar* name = atk_action_get_name(ATK_ACTION(object), i);
    names.push_back(wxString::FromUTF8(name != nullptr ? name : ""));
  }
  return names;
}

void SetAccessibleRole(wxWindow& window, AccessibleRole role) {
  if (AtkObject* object = AccessibleOf(window)) atk_object_set_role(object, AtkRoleOf(role));
}

void SetAccessibleName(wxWindow& window, const wxString& name) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return;
  // A combo box's events come from its entry and a pop-up's from its
  // inside, but a screen reader hears the combo box itself (else by the
  // entry it shows) and the pop-up's window: both take the name.
  if (auto* outer = static_cast<GtkWidget*>(window.GetHandle());
      outer != nullptr && (GTK_IS_COMBO_BOX(outer) || GTK_IS_WINDOW(outer))) {
    if (AtkObject* combo = gtk_widget_get_accessible(outer); combo != nullptr && combo != object && !name.empty())
      atk_object_set_name(combo, Utf8(name).c_str());
  }
  g_object_set_data(G_OBJECT(object), kNamed, GINT_TO_POINTER(name.empty() ? 0 : 1));
  if (name.empty()) {
    NameAfterToolTip(window);
  } else if (wxString::FromUTF8(atk_object_get_name(object)) != name) {
    atk_object_set_name(object, Utf8(name).c_str());
  }
}

void SetAccessibleDescription(wxWindow& window, const wxString& description) {
  AtkObject* object = AccessibleOf(window);
  if (object != nullptr && wxString::FromUTF8(atk_object_get_description(object)) != description) {
    atk_object_set_description(object, Utf8(description).c_str());
  }
}

void SetAccessibleState(wxWindow& window, AccessibleState state, bool on) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return;
  WrapStates(object);
  const guint before = OwnStates(object);
  const guint after = on ? before | Bit(state) : before & ~Bit(state);
  if (after == before) return;
  g_object_set_data(G_OBJECT(object), kStates, GUINT_TO_POINTER(after));
  if (state == AccessibleState::Unavailable) {
    atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, !on);
    atk_object_notify_state_change(object, ATK_STATE_ENABLED, !on);
  } else {
    atk_object_notify_state_change(object, AtkStateOf(state), on);
  }
}

void NameAfterToolTip(wxWindow& window) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr || g_object_get_data(G_OBJECT(object), kNamed) != nullptr) return;
  const wxString tip = window.GetToolTipText();
  if (wxString::FromUTF8(atk_object_get_name(object)) != tip) atk_object_set_name(object, Utf8(tip).c_str());
}

wxString GetAccessibleName(const wxWindow& window) {
  AtkObject* object = AccessibleOf(window);
  return object != nullptr ? wxString::FromUTF8(atk_object_get_name(object)) : wxString();
}

bool HasAccessibleState(const wxWindow& window, AccessibleState state) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return false;
  AtkStateSet* set = atk_object_ref_state_set(object);
  const bool has = set != nullptr && (state == AccessibleState::Unavailable
                                          ? !atk_state_set_contains_state(set, ATK_STATE_SENSITIVE)
                                          : atk_state_set_contains_state(set, AtkStateOf(state)));
  if (set != nullptr) g_object_unref(set);
  return has;
}

}  // namespace gui
