#include "controls/accessibility.h"

#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/window.h>

namespace gui {

namespace {

// Object data on the window's accessible object.
constexpr char kNamed[] = "vozerudiv-accessible-named";
constexpr char kStates[] = "vozerudiv-accessible-states";

// The widget that takes the window's input: a drawn window's own area, not
// the scrolled frame around it (its rows are the area's children), a
// multi-line field's text, not its scrolled frame.
AtkObject* AccessibleOf(const wxWindow& window) {
  GtkWidget* widget = window.GetHandle() != nullptr ? const_cast<wxWindow&>(window).GetConnectWidget() : nullptr;
  return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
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
  }
  return ATK_STATE_INVALID;
}

// The states added to the toolkit's (Unavailable takes two away).
constexpr AccessibleState kAddedStates[] = {AccessibleState::Selectable, AccessibleState::Selected,
                                            AccessibleState::Expandable, AccessibleState::Expanded,
                                            AccessibleState::HasPopup};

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

}  // namespace

void SetAccessibleRole(wxWindow& window, AccessibleRole role) {
  if (AtkObject* object = AccessibleOf(window)) atk_object_set_role(object, AtkRoleOf(role));
}

void SetAccessibleName(wxWindow& window, const wxString& name) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return;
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
