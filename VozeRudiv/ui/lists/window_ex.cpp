/*
 * Moves the keyboard focus between a window's direct children. OnChar turns Left and Right into a
 * navigation event and calls OnNavigationKey with it. That handler has FindAndSetFocusToChild walk
 * the children, where TryChild decides whether a candidate takes the focus, and passes the event
 * to the parent when none does. No position is stored: each step starts from the window that has
 * the focus at that moment.
 */
#include "ui/lists/window_ex.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/lists/log_ptr.h"

wxBEGIN_EVENT_TABLE(wxWindowEx, wxWindow)
  EVT_CHAR(wxWindowEx::OnChar)
  EVT_NAVIGATION_KEY(wxWindowEx::OnNavigationKey)
wxEND_EVENT_TABLE()

wxWindowEx::wxWindowEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name)
    : wxWindow(parent, id, pos, size, style, name) {}

bool wxWindowEx::ChildHasFocus() const {
  wxWindow* focus = FindFocus();
  if (!focus) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") currentFocus is not a descendant";
    return false;
  }
  return focus == this || IsDescendant(focus);
}

bool wxWindowEx::TryChild(wxWindow* child, bool forward) {
  if (!child || !child->IsShown() || !child->IsEnabled() || !child->AcceptsFocusFromKeyboard()) return false;
  // Tested before the other kinds: a panel gets the focus as a whole and hands it to its own
  // children itself.
  if (wxDynamicCast(child, wxPanel)) {
    child->SetFocus();
    return true;
  }
  // Passing `nested` as its own current focus starts the walk at its first child, or its last when
  // going backward. False means nothing inside took the focus, and the caller tries the next
  // sibling.
  if (auto* nested = dynamic_cast<wxWindowEx*>(child)) return nested->FindAndSetFocusToChild(nested, forward);
  if (wxSizer* own = child->GetSizer()) {
    // A child whose sizer this window's sizer holds hidden is passed over.
    wxSizerItem* item = GetSizer() ? GetSizer()->GetItem(own, true) : nullptr;
    if (GetSizer() && (!item || !item->IsShown())) return false;
  }
  if (!child->AcceptsFocus()) return false;
  child->SetFocus();
  return true;
}

bool wxWindowEx::FindAndSetFocusToChild(wxWindow* currentFocus, bool forward) {
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") currentFocus=" << gui::LogPtr(currentFocus)
                                        << L", isForward=" << forward;
  if (!currentFocus) {
    SetFocus();
    return true;
  }
  if (currentFocus != this && !IsDescendant(currentFocus)) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") current focus parent is not me";
    SetFocus();
    return true;
  }
  // A copy: windows added or removed meanwhile do not disturb the walk.
  const wxWindowList children = GetChildren();
  std::vector<wxWindow*> order(children.begin(), children.end());
  // Reversing lets the same ascending loop serve both directions. With children A, B, C and the
  // focus on B, `start` is 2 either way: forward that is C, backward it is A.
  if (!forward) std::reverse(order.begin(), order.end());
  std::size_t start = 0;
  if (currentFocus != this) {
    std::size_t i = 0;
    for (; i < order.size(); ++i) {
      BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Checking node=" << gui::LogPtr(order[i]);
      if (order[i] == currentFocus) break;
    }
    // The focus lies deeper than a direct child, so there is no place to go on from;
    // OnNavigationKey then asks the parent.
    if (i == order.size()) return false;
    start = i + 1;
  }
  for (std::size_t i = start; i < order.size(); ++i) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Checking next node=" << gui::LogPtr(order[i]);
    if (TryChild(order[i], forward)) return true;
  }
  return false;
}

void wxWindowEx::OnChar(wxKeyEvent& event) {
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L")";
  const int key = event.GetKeyCode();
  if (key != WXK_RIGHT && key != WXK_LEFT) {
    event.Skip();
    return;
  }
  wxNavigationKeyEvent nav;
  // Sets all flags at once: 0 for Left means backward, and neither key is marked as Tab, which
  // OnNavigationKey would skip.
  nav.SetFlags(key == WXK_RIGHT ? wxNavigationKeyEvent::IsForward : 0);
  nav.SetCurrentFocus(FindFocus());
  OnNavigationKey(nav);
}

void wxWindowEx::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L")";
  if (event.IsFromTab()) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") is from tab key, will get default handling";
    event.Skip();
    return;
  }
  // The navigation event does not say which arrow caused it, so the keyboard's state is asked; Up
  // wins when both are held.
  const bool up = wxGetKeyState(WXK_UP);
  if (up || wxGetKeyState(WXK_DOWN)) {
    // Arrows pressed in a child that does not want them come as navigation:
    // Up and Down go back to the parent (a row's list) as key presses.
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Up/Down";
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = up ? WXK_UP : WXK_DOWN;
    if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(key);
    return;
  }
  if (FindAndSetFocusToChild(FindFocus(), event.GetDirection())) return;
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Didnt find child to focus";
  // The receiver is told of its own direct child, not of the control inside it.
  event.SetCurrentFocus(this);
  if (GetParent() && !GetParent()->GetEventHandler()->ProcessEvent(event)) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Parent didnt find child to focus";
  }
}
