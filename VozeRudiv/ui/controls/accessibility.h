#pragma once
// What a screen reader hears of a control: its role, name, description and
// the states it holds itself. The toolkit names native controls from their
// labels; the program's drawn controls, image buttons and rows have none,
// and are named here.

#include <functional>
#include <vector>

#include <wx/string.h>

class wxWindow;

namespace gui {

enum class AccessibleRole {
  PushButton,
  Link,
  Slider,
  PageTab,
  PageTabList,
  List,
  ListItem,
  Notification,
  Label,
};

// States a drawn control keeps itself (sensitivity, focus and visibility
// come from the toolkit's own window).
enum class AccessibleState {
  Selectable,
  Selected,
  Expandable,
  Expanded,
  HasPopup,
  // Shown but not acting, where the control refuses clicks itself rather
  // than being disabled: a screen reader hears it as disabled.
  Unavailable,
  // Marked as the one in use (a row's check mark).
  Checked,
};

// What a screen reader may do with a control, by the toolkit's names:
// "click" a button or link, "press" a key, "activate" a row.
enum class AccessibleAction {
  Click,
  Press,
  Activate,
};

void SetAccessibleRole(wxWindow& window, AccessibleRole role);
// An empty name gives the window back to its tool tip (NameAfterToolTip).
void SetAccessibleName(wxWindow& window, const wxString& name);
void SetAccessibleDescription(wxWindow& window, const wxString& description);
// A control made of parts (a date picker's field and its button): the
// control and each part take the name, since the toolkit names none of
// them after the label beside them.
void SetAccessibleNameWithParts(wxWindow& window, const wxString& name);
void SetAccessibleState(wxWindow& window, AccessibleState state, bool on);

// The name from the window's tool tip, unless the window was named with
// SetAccessibleName: a picture's tip says what it does.
void NameAfterToolTip(wxWindow& window);

// Offers a screen reader the action on the control (one of a name is
// replaced). Invoked, `act` runs on the program's loop once the request has
// been answered: a click that opens a menu or a dialog must not hold the
// screen reader's call while the user looks at it. A control that is
// disabled or Unavailable refuses it, as it refuses a click. A native
// control with actions of its own (a button) keeps them.
void SetAccessibleAction(wxWindow& window, AccessibleAction action, std::function<void()> act);

// What a screen reader is told now (empty: nothing set or no toolkit window).
wxString GetAccessibleName(const wxWindow& window);
bool HasAccessibleState(const wxWindow& window, AccessibleState state);
// The actions a screen reader is offered, by name ("click").
std::vector<wxString> GetAccessibleActions(const wxWindow& window);

}  // namespace gui
