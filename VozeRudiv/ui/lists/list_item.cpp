/*
 * Implements the behaviour list rows share: state flags, hover colour, focus, keys and painting.
 * Mouse crossings of the row and its children drive hovered_, and a leave is settled later so that
 * moving onto a child does not flicker the colour. Focus events set focused_ and mark the linked
 * window as default; OnPaint draws from these flags with pens made at the first paint. Keys are
 * offered to the host or become moves among the row's own controls. A click ends in the host's
 * OnListItemLClick.
 */
#include "ui/lists/list_item.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/defaultable_item.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/text_edit_control.h"
#include "ui/lists/list_window.h"
#include "ui/lists/log_ptr.h"

namespace gui {

// Enter and leave events do not propagate to parents, so these entries cover the row's own surface
// only; WatchCrossings binds the same handlers on the children.
wxBEGIN_EVENT_TABLE(ListItem, wxWindowEx)
  EVT_CHAR(ListItem::OnChar)
  EVT_KEY_DOWN(ListItem::OnKeyDown)
  EVT_WINDOW_CREATE(ListItem::OnWindowCreate)
  EVT_ENTER_WINDOW(ListItem::OnEnterWindow)
  EVT_LEAVE_WINDOW(ListItem::OnLeaveWindow)
  EVT_SET_FOCUS(ListItem::OnSetFocus)
  EVT_KILL_FOCUS(ListItem::OnKillFocus)
  EVT_NAVIGATION_KEY(ListItem::OnNavigationKey)
  EVT_PAINT(ListItem::OnPaint)
  EVT_LEFT_UP(ListItem::OnLeftUpEvent)
wxEND_EVENT_TABLE()

ListItem::ListItem(ListWindow* list, wxWindow* parent, int orientation, wxWindowID id, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name)
    : ListItem(static_cast<IListItemHost*>(list), parent, orientation, id, pos, size, style, name) {
  // Set after the delegated constructor, which leaves list_ null for rows of other hosts.
  list_ = list;
}

ListItem::ListItem(IListItemHost* host, wxWindow* parent, int orientation, wxWindowID id, const wxPoint& pos,
                   const wxSize& size, long, const wxString& name)
    : wxWindowEx(parent, id, pos, size, wxWANTS_CHARS, name),
      sizer_(new wxBoxSizer(orientation)),
      list_(nullptr),
      host_(host) {
  // Remembered as the colour RestoreNormalColour goes back to after hovering, until
  // SetNormalBackgroundColour replaces it.
  normalBackground_ = parent->GetBackgroundColour();
  SetBackgroundColour(normalBackground_);
  SetSizer(sizer_, true);
  // The derived row names itself (its contact, call or notice and state).
  SetAccessibleRole(*this, AccessibleRole::ListItem);
  SetAccessibleAction(*this, AccessibleAction::Activate, [this] { Activate(); });
  // A char hook event starts at the focused control and travels up through its parents, so the row
  // can take an arrow or Escape before that control handles it.
  Bind(wxEVT_CHAR_HOOK, &ListItem::OnControlCharHook, this);
}

// Defined here because destroying hoverRecheck_ needs the complete AsyncExec type, which the
// header only declares.
ListItem::~ListItem() = default;

// SetSizer deletes the old sizer, so sizer_ has to change with it or GetSizerSize would read a
// dead object. The windows the old sizer managed are not destroyed; they must be added to the new
// one to be laid out again.
void ListItem::ReplaceRowSizer(wxBoxSizer* sizer) {
  sizer_ = sizer;
  SetSizer(sizer, true);
}

// The flag and the accessible states are set before DoSetSelected, so a derived row already sees
// the new value in IsSelected(). SetExpanded keeps the same order.
void ListItem::SetSelected(bool selected) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set selected: " << selected;
  selected_ = selected;
  SetAccessibleState(*this, AccessibleState::Selectable, IsSelectable());
  SetAccessibleState(*this, AccessibleState::Selected, selected);
  DoSetSelected(selected);
}

void ListItem::SetExpanded(bool expanded) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set expanded: " << expanded;
  expanded_ = expanded;
  SetAccessibleState(*this, AccessibleState::Expandable, IsExpandable());
  SetAccessibleState(*this, AccessibleState::Expanded, expanded);
  DoSetExpanded(expanded);
}

// Works in two steps. On a row without the focus, true takes the keyboard, and focused_ changes
// when the focus event arrives in OnSetFocus. On a row that already has it, true moves on into the
// row: to its default item, else to a child. False gives no focus away, it only repaints.
void ListItem::SetFocused(bool focused) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set focused: " << focused;
  if (focused) {
    if (!focused_) {
      SetFocus();
    } else if (wxWindow* item = GetDefaultItem()) {
      item->SetFocus();
    } else {
      FindAndSetFocusToChild(nullptr);
    }
  }
  Refresh();
}

// An unfocused row just remembers the window, and OnSetFocus makes it the default later. The row
// does not own it, so it must be unlinked with null before it is destroyed: the call still touches
// the previous default.
void ListItem::SetLinkedWindow(wxWindow* window) {
  linkedWindow_ = window;
  if (!focused_) return;
  wxWindow* previous = SetDefaultItem(window);
  if (previous) previous->Refresh();
  if (window) window->Refresh();
}

wxSize ListItem::GetSizerSize() const { return sizer_->GetSize(); }

// The new window is marked before the old one is unmarked, and the old one only if it differs.
// Going from A to B marks B, unmarks A and returns A; setting A again leaves it marked. Null
// clears the default, as a dynamic_cast of null gives null.
wxWindow* ListItem::SetDefaultItem(wxWindow* window) {
  if (auto* d = dynamic_cast<IDefaultableItem*>(window)) d->SetIsDefault(true);
  wxWindow* previous = defaultItem_;
  defaultItem_ = window;
  if (previous != window) {
    if (auto* d = dynamic_cast<IDefaultableItem*>(previous)) d->SetIsDefault(false);
  }
  return previous;
}

wxColour ListItem::GetSelectionColour() const {
  return UsesHoverHighlight() ? wxColour(193, 193, 193) : GetBrandingMainColour();
}

wxColour ListItem::GetFocusColour() const {
  return ControlLook().GetStyleColour(L"listitem-focus", wxColour(255, 127, 0));
}

// A row without hover highlight answers with its present background, so using this colour there
// changes nothing.
wxColour ListItem::GetHoverColour() const {
  return UsesHoverHighlight() ? GetPaletteMidGrey() : GetBackgroundColour();
}

wxColour ListItem::GetSeparatorColour() const {
  return ControlLook().GetStyleColour(L"listitem-separator", wxColour(220, 220, 220));
}

void ListItem::ApplyHoverColour() {
  if (!UsesHoverHighlight()) return;
  SetBackgroundColour(GetHoverColour());
  Refresh();
}

void ListItem::RestoreNormalColour() {
  if (!UsesHoverHighlight()) return;
  SetBackgroundColour(GetNormalBackgroundColour());
  Refresh();
}

// Reaches the direct children present at the time of the call; how far the colour goes below them
// is up to each child's own SetBackgroundColour.
bool ListItem::SetBackgroundColour(const wxColour& colour) {
  const wxWindowList children = GetChildren();
  for (wxWindow* child : children) {
    if (auto* edit = wxDynamicCast(child, TextEditControl)) {
      const wxColour shade = MixColours(colour, 15);
      edit->SetNormalBackgroundColour(colour);
      edit->SetHoverBackgroundColour(shade);
      edit->SetFocusBackgroundColour(shade);
    } else {
      child->SetBackgroundColour(colour);
    }
  }
  return wxWindowEx::SetBackgroundColour(colour);
}

// The toolkit calls this while the child is being created, when it can be treated as no more than
// a wxWindowBase; binding needs only its event handler part.
void ListItem::AddChild(wxWindowBase* child) {
  wxWindowEx::AddChild(child);
  // Every direct child counts as part of the row for hovering.
  WatchCrossings(*child);
}

// Purely geometric: also true while another window covers the row at that point.
bool ListItem::PointerInside() const { return GetScreenRect().Contains(wxGetMousePosition()); }

void ListItem::WatchCrossings(wxEvtHandler& window) {
  // Unbound first: a window is never watched twice.
  window.Unbind(wxEVT_ENTER_WINDOW, &ListItem::OnEnterWindow, this);
  window.Unbind(wxEVT_LEAVE_WINDOW, &ListItem::OnLeaveWindow, this);
  window.Bind(wxEVT_ENTER_WINDOW, &ListItem::OnEnterWindow, this);
  window.Bind(wxEVT_LEAVE_WINDOW, &ListItem::OnLeaveWindow, this);
}

// Goes down one level at a time, taking the first shown child that contains the point, until no
// child does. Over a label inside a panel it steps to the panel, then to the label, and returns
// the label.
wxWindow* ListItem::DescendantUnderPointer(const wxPoint& point) const {
  const wxWindow* inside = this;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (wxWindow* child : inside->GetChildren()) {
      if (child->IsShown() && !child->IsTopLevel() && child->GetScreenRect().Contains(point)) {
        inside = child;
        deeper = true;
        break;
      }
    }
  }
  return inside == this ? nullptr : const_cast<wxWindow*>(inside);
}

void ListItem::OnWindowCreate(wxWindowCreateEvent& event) {
  // Creation events propagate upwards, so those of the row's children arrive here too and must not
  // count as the row's own.
  if (event.GetWindow() == this) hovered_ = PointerInside();
  event.Skip();
}

void ListItem::OnEnterWindow(wxMouseEvent& event) {
  ++crossings_;
  // The pointer is known to be inside again, so the timed check is no longer needed.
  hoverRecheck_.reset();
  if (!hovered_) {
    hovered_ = true;
    ApplyHoverColour();
    Refresh();
  }
  event.Skip();
}

void ListItem::OnLeaveWindow(wxMouseEvent& event) {
  if (hovered_) {
    // Onto a child, or from a child back onto the row, the toolkit tells
    // the leave first and the entry right after it: whether the pointer
    // left the row is known once the entries queued with it are handled.
    const unsigned leftAt = ++crossings_;
    // The count tells whether anything followed the leave. If the leave makes it 5 and an entry
    // makes it 6, the queued call finds 6 instead of 5 and does nothing; if it is still 5, the
    // pointer may really have gone and SettleHover decides. The queue belongs to the row's event
    // handler, so the call is dropped if the row is destroyed first.
    CallAfter([this, leftAt] {
      if (crossings_ == leftAt) SettleHover();
    });
  }
  event.Skip();
}

// Does nothing when the state is unchanged, so a list may call it after each placing of its rows.
void ListItem::SetPointerOver(bool over) {
  if (over == hovered_) return;
  hovered_ = over;
  hoverRecheck_.reset();
  // A crossing's settling still queued is older news.
  ++crossings_;
  if (over) {
    ApplyHoverColour();
  } else {
    RestoreNormalColour();
  }
  Refresh();
}

// Ends in one of three ways: the pointer is outside and the highlight goes; it is over a nested
// window, which is watched from then on; or something else covers the row there and a timed check
// takes over. In the last two the row stays hovered.
void ListItem::SettleHover() {
  if (!hovered_) return;
  const wxPoint point = wxGetMousePosition();
  if (GetScreenRect().Contains(point)) {
    // Over a window of the row that tells it nothing (one nested in a
    // child): from now on it tells its crossings as the children do.
    if (wxWindow* under = DescendantUnderPointer(point)) {
      WatchCrossings(*under);
      return;
    }
    // Over no window of the row (another window over it): looked at again
    // until that is known.
    if (!hoverRecheck_) {
      // One check at a time; while it exists, IsPollingPointer() is true.
      hoverRecheck_ = std::make_unique<mdl::AsyncExec>([this] { RecheckHover(); }, kHoverRecheckMs, false);
    }
    return;
  }
  hovered_ = false;
  hoverRecheck_.reset();
  RestoreNormalColour();
  Refresh();
}

// While the pointer stays within the row's rectangle the check is left in place. Once it is
// outside, the highlight is removed and the check dropped.
void ListItem::RecheckHover() {
  if (PointerInside()) return;
  if (hovered_) {
    hovered_ = false;
    RestoreNormalColour();
    Refresh();
  }
  hoverRecheck_.reset();
}

void ListItem::OnSetFocus(wxFocusEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set Focus";
  // Which row: where the keyboard is, for a report of what the user did.
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Focus on row " << GetName().ToStdWstring();
  BLOG_TRACE(brisol::log_channel::gui) << L"ListItem::OnSetFocus(" << gui::LogPtr(this) << L")";
  focused_ = true;
  if (linkedWindow_) SetDefaultItem(linkedWindow_);
  Refresh();
}

void ListItem::OnKillFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Kill Focus";
  BLOG_TRACE(brisol::log_channel::gui) << L"ListItem::OnKillFocus(" << gui::LogPtr(this) << L")";
  // This also happens when one of the row's own controls takes the focus, so focused_ means the
  // row itself and not its contents.
  focused_ = false;
  SetDefaultItem(nullptr);
  Refresh();
  event.Skip();
}

// Called at the first paint and not from the constructor, where the virtual colour getters would
// not yet reach a derived row's overrides. The pens and the brush are then kept for later paints.
void ListItem::MakeDrawingTools() {
  toolsReady_ = true;
  backgroundBrush_ = wxBrush(GetBackgroundColour());
  wxColour selection = GetSelectionColour();
  // A frame in the background's own colour would be invisible, so black replaces it; the fixed
  // grey of rows with hover highlight is exempt.
  if (selection == GetBackgroundColour() && selection != wxColour(193, 193, 193)) selection = *wxBLACK;
  selectionPen_ = wxPen(selection, 2);
  const wxColour separator = GetSeparatorColour();
  // A separator gets a white line just below it, unless it is white itself. With the default grey,
  // the grey line lies at y 0 and the white one at y 1, the offset being the pen's width.
  if (separator == *wxWHITE) {
    lightLinePen_ = wxNullPen;
    lightLineOffset_ = -1;
  } else {
    lightLinePen_ = wxPen(*wxWHITE, 1);
    lightLineOffset_ = lightLinePen_.GetWidth();
  }
  separatorPen_ = wxPen(separator, 1);
  focusPen_ = wxPen(GetFocusColour(), 1);
}

void ListItem::OnPaint(wxPaintEvent& event) {
  if (!toolsReady_) MakeDrawingTools();
  // A paint handler must create its wxPaintDC even if it then draws nothing.
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  const int w = size.GetWidth();
  const int h = size.GetHeight();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  // Selection takes precedence over the separator. The 2 pixel pen is centred on the rectangle, so
  // inset by 1 it just fits: in a row 200 wide the sides run along x 1 and 199 and cover 0 to 2
  // and 198 to 200.
  if (IsSelected() && IsSelectable()) {
    if (gc) {
      gc->SetPen(selectionPen_);
      gc->SetBrush(*wxTRANSPARENT_BRUSH);
      gc->DrawRectangle(1, 1, w - 2, h - 2);
    }
  } else if (HasSeparator() && (!host_ || !host_->IsFirstRow(*this))) {
    dc.SetBrush(backgroundBrush_);
    if (lightLinePen_.IsOk()) {
      dc.SetPen(lightLinePen_);
      dc.DrawLine(0, lightLineOffset_, w - 1, lightLineOffset_);
    }
    dc.SetPen(separatorPen_);
    dc.DrawLine(0, 0, w - 1, 0);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
  }
  if (IsFocused() && AcceptsFocus()) {
    wxRect frame(0, 0, w, h);
    // Keeps the focus frame inside the selection frame so that both can show. A row of 200 by 40
    // gives a frame at 2,2 of 196 by 36, and the coloured rectangle is drawn at 3,3 with 194 by
    // 34.
    frame.Inflate(-2);
    if (nativeFocusFrame_) {
      wxRendererNative::Get().DrawFocusRect(this, dc, frame, 0);
    } else if (gc) {
      gc->SetPen(focusPen_);
      gc->SetBrush(*wxTRANSPARENT_BRUSH);
      gc->DrawRectangle(frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2);
    }
  }
  event.Skip();
}

void ListItem::OnKeyDown(wxKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Key down: " << event.GetKeyCode();
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L")";
  // A key down that is not skipped produces no char event, so a key the host consumes here does
  // not come again through OnChar.
  if (host_ && host_->HandleKeyEvent(event)) return;
  event.Skip();
}

void ListItem::OnChar(wxKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"OnChar: " << event.GetKeyCode();
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L")";
  const int key = event.GetKeyCode();
  // Covers the Return that OnNavigationKey makes up and passes straight in, without a key down
  // before it.
  if ((key == WXK_RETURN || key == WXK_SPACE) && host_ && host_->HandleKeyEvent(event)) return;
  if (key == WXK_TAB) {
    // Tab and Shift+Tab (Ctrl: to another window) go to the list as
    // navigation from this row.
    int flags = wxNavigationKeyEvent::FromTab |
                (event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    if (event.ControlDown()) flags |= wxNavigationKeyEvent::WinChange;
    NavigateFrom(this, flags);
    return;
  }
  // Consumed even when the row has no reachable controls, so Left and Right on the row never get
  // to the host.
  if ((key == WXK_RIGHT || key == WXK_LEFT) && FindFocus() == this) {
    // From the row into its controls: the first with Right, the last with
    // Left, in the order the arrows then walk them.
    const std::vector<wxWindow*> controls = KeyboardControls();
    if (!controls.empty()) MoveKeyboardTo(key == WXK_RIGHT ? controls.front() : controls.back());
    return;
  }
  if (key == WXK_RIGHT || key == WXK_LEFT) {
    wxNavigationKeyEvent nav;
    nav.SetFlags(key == WXK_RIGHT ? wxNavigationKeyEvent::IsForward : 0);
    nav.SetCurrentFocus(FindFocus());
    OnNavigationKey(nav);
    return;
  }
  if (host_ && host_->HandleKeyEvent(event)) return;
  event.Skip();
}

namespace {

bool Reachable(const wxWindow& window) {
  return window.IsShown() && window.IsEnabled() && window.AcceptsFocusFromKeyboard();
}

// Depth first in child order. A row holding button A, a panel with B and C, and button D yields A,
// B, C, D. A hidden container is skipped with all it holds.
void CollectControls(const wxWindow& parent, std::vector<wxWindow*>& controls) {
  for (wxWindow* child : parent.GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown()) continue;
    // A container (a plain window grouping some of the row's controls)
    // holds its controls in place; a control is taken whole.
    if (dynamic_cast<wxWindowEx*>(child) || (!child->GetChildren().empty() && !wxDynamicCast(child, wxControl))) {
      CollectControls(*child, controls);
    } else if (Reachable(*child) && child->AcceptsFocus()) {
      controls.push_back(child);
    }
  }
}

}  // namespace

// Collected anew on each call, so controls shown, hidden, enabled or disabled since the last key
// are taken into account.
std::vector<wxWindow*> ListItem::KeyboardControls() const {
  std::vector<wxWindow*> controls;
  CollectControls(*this, controls);
  return controls;
}

void ListItem::MoveKeyboardTo(wxWindow* target) {
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Keyboard on " << (target == this ? std::wstring(L"the row") : target->GetName().ToStdWstring());
  target->SetFocus();
}

// Returning without Skip() swallows the key before the control sees it. Keys with modifiers, keys
// in text fields and all but the arrows and Escape pass through.
void ListItem::OnControlCharHook(wxKeyEvent& event) {
  wxWindow* focus = FindFocus();
  // Keys of the row itself go the row's own way; a text field keeps its
  // arrows and Escape.
  if (!focus || focus == this || !IsDescendant(focus) || dynamic_cast<wxTextEntry*>(focus) ||
      event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  const int key = event.GetKeyCode();
  switch (key) {
    case WXK_LEFT:
    case WXK_RIGHT: {
      // Without this the toolkit moves the focus by the controls' places on
      // the screen and drops it back on the row: nothing past the first
      // control could be reached.
      const std::vector<wxWindow*> controls = KeyboardControls();
      // With controls A, B, C: Right on A gives B, Left on B gives A, Left on A gives the row, and
      // Right on C stays on C. A focused window that is not in the list, such as an inner part of
      // a control, goes back to the row.
      const auto at = std::find(controls.begin(), controls.end(), focus);
      wxWindow* next = this;  // Left of the first control is the row again
      if (at != controls.end()) {
        if (key == WXK_RIGHT) next = at + 1 != controls.end() ? *(at + 1) : focus;
        else if (at != controls.begin()) next = *(at - 1);
      }
      if (next != focus) MoveKeyboardTo(next);
      return;
    }
    case WXK_ESCAPE:
      MoveKeyboardTo(this);
      return;
    case WXK_UP:
    case WXK_DOWN:
      // On to the row above or below, as from the row itself.
      MoveKeyboardTo(this);
      // If the host has no row to move to, the keyboard stays on this row, not on the control it
      // came from.
      if (host_ && host_->HandleKeyEvent(event)) return;
      event.Skip();
      return;
    default:
      event.Skip();
  }
}

void ListItem::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Navigation key";
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L")";
  // A navigation event says only the direction and whether Tab caused it, so the key state is read
  // to tell Return, space and the vertical arrows apart.
  if (wxGetKeyState(WXK_RETURN) || wxGetKeyState(WXK_SPACE)) {
    // Enter or space on one of the row's own buttons acts on the row.
    wxKeyEvent enter(wxEVT_CHAR);
    enter.m_keyCode = WXK_RETURN;
    OnChar(enter);
    return;
  }
  if (event.IsFromTab()) {
    BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") is from tab key";
    NavigateFrom(this, wxNavigationKeyEvent::FromTab | wxNavigationKeyEvent::WinChange |
                           (event.GetDirection() ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward));
    return;
  }
  // Neither Up nor Down held means a sideways move among the children. Otherwise a char event is
  // made up and sent through OnChar to the host, with Up winning if both are held.
  const bool up = wxGetKeyState(WXK_UP);
  if (!up && !wxGetKeyState(WXK_DOWN)) {
    wxWindow* focus = event.GetCurrentFocus() ? event.GetCurrentFocus() : FindFocus();
    if (!FindAndSetFocusToChild(focus, event.GetDirection())) {
      BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Couldnt find and set focus to child ("
                                            << gui::LogPtr(focus) << L")";
    }
    return;
  }
  BLOG_TRACE(brisol::log_channel::gui) << L"(" << gui::LogPtr(this) << L") Up/Down";
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = up ? WXK_UP : WXK_DOWN;
  OnChar(key);
}

void NavigateFrom(wxWindow* window, int flags) {
  wxWindow* parent = window->GetParent();
  if (!parent) return;
  wxNavigationKeyEvent nav;
  nav.SetFlags(flags);
  nav.SetCurrentFocus(window);
  nav.SetEventObject(window);
  // Processed at once. For a row placed directly in a ListWindow this lands in
  // ListWindow::OnNavigationKey, which finds the row still holding the focus and moves past the
  // list.
  parent->GetEventHandler()->ProcessEvent(nav);
}

void ListItem::Activate() {
  // What Return does on the row: its default button pressed; a row without
  // one is clicked.
  wxWindow* button = GetReturnButton();
  if (button != nullptr && button->IsEnabled()) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // Queued, so the button's handler runs after this method has returned. A disabled button is
    // not pressed; the row is clicked instead.
    button->GetEventHandler()->AddPendingEvent(click);
    return;
  }
  if (host_) host_->OnListItemLClick(this);
}

// The event table reaches this through OnLeftUpEvent, a virtual call, so a derived row's override
// takes effect.
void ListItem::OnLeftUp(wxMouseEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click";
  if (host_) host_->OnListItemLClick(this);
}

}  // namespace gui
