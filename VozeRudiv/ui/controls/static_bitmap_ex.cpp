/*
 * Makes a static picture behave as a button by swapping stored pictures as the pointer and the
 * state change. Disabled takes precedence over selected, and both keep hover and press pictures
 * away. Enter and Leave are the two ends of a hover: between them the parent and sibling windows
 * are watched, so that a departure is noticed even without a leave event. A click reaches the
 * connected slots from the mouse or from an accessibility action.
 */
#include "ui/controls/static_bitmap_ex.h"

#include <stdexcept>

#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"

wxBEGIN_EVENT_TABLE(wxStaticBitmapEx, wxStaticBitmap)
  EVT_LEFT_UP(wxStaticBitmapEx::OnLeftMouseUp)
  EVT_LEFT_DOWN(wxStaticBitmapEx::OnLeftMouseDown)
  EVT_ENTER_WINDOW(wxStaticBitmapEx::OnMouseEnter)
  EVT_LEAVE_WINDOW(wxStaticBitmapEx::OnMouseLeave)
  EVT_MOTION(wxStaticBitmapEx::OnMotion)
wxEND_EVENT_TABLE()

wxStaticBitmapEx::wxStaticBitmapEx(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, pos, size, style, name), normal_(bitmap) {
  gui::SetAccessibleRole(*this, gui::AccessibleRole::PushButton);
  // A screen reader's click calls the slots directly, so no pressed picture is shown and the
  // disabled state is checked here.
  gui::SetAccessibleAction(*this, gui::AccessibleAction::Click, [this] {
    if (!disabled_) clicked_(this);
  });
}

void wxStaticBitmapEx::DoSetToolTipText(const wxString& tip) {
  // GTK asks again for the tip of a widget under the pointer at every set,
  // alike or not, with round trips to the X server: a row set again at each
  // presence change would ask each time.
  if (GetToolTip() != nullptr && GetToolTipText() == tip) return;
  wxStaticBitmap::DoSetToolTipText(tip);
  // The accessible name follows the tip, so it is set again after each change of the tip.
  gui::NameAfterToolTip(*this);
}

void wxStaticBitmapEx::DoSetToolTip(wxToolTip* tip) {
  wxStaticBitmap::DoSetToolTip(tip);
  gui::NameAfterToolTip(*this);
}

// Ends a hover still in progress: the parent and siblings hold handlers that point to this object.
wxStaticBitmapEx::~wxStaticBitmapEx() { WatchSurroundings(false); }

void wxStaticBitmapEx::SetBitmap(const wxBitmapBundle& bitmap) {
  normal_ = bitmap.GetBitmap(bitmap.GetDefaultSize());
  // While disabled the new picture is only stored; SetDisabled(false) shows it later.
  if (!disabled_) ShowPicture(normal_);
}

void wxStaticBitmapEx::SetBitmapHover(const wxBitmap& bitmap) { hover_ = bitmap; }

void wxStaticBitmapEx::SetBitmapPressed(const wxBitmap& bitmap) { pressed_ = bitmap; }

void wxStaticBitmapEx::SetBitmapFocus(const wxBitmap& bitmap) { focus_ = bitmap; }

void wxStaticBitmapEx::SetBitmapDisabled(const wxBitmap& bitmap) {
  disabledImage_ = bitmap;
  if (disabled_) ShowPicture(disabledImage_);
}

void wxStaticBitmapEx::SetDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  gui::SetAccessibleState(*this, gui::AccessibleState::Unavailable, disabled_);
  const wxBitmap& shown = disabled_ ? disabledImage_ : normal_;
  // With no picture set for the new state, the one on screen stays.
  if (shown.IsOk()) ShowPicture(shown);
}

void wxStaticBitmapEx::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  gui::SetAccessibleState(*this, gui::AccessibleState::Selected, selected_);
  // The selection is recorded and announced even while disabled, but the disabled picture stays.
  if (disabled_) return;
  const wxBitmap& shown = selected_ ? focus_ : normal_;
  if (shown.IsOk()) ShowPicture(shown);
}

void wxStaticBitmapEx::SetBitmapName(const std::wstring& base) {
  auto& look = gui::ControlLook();
  const double scale = GetContentScaleFactor();
  SetBitmap(look.GetScaledBitmap(base + L"_n", scale));
  SetBitmapHover(look.GetScaledBitmap(base + L"_o", scale));
  SetBitmapPressed(look.GetScaledBitmap(base + L"_p", scale));
  SetBitmapFocus(look.GetScaledBitmap(base + L"_f", scale));
  // Only this lookup may fail quietly. An exception from the four above reaches the caller, with
  // the pictures set before it already in place.
  try {
    SetBitmapDisabled(look.GetBitmap(base + L"_d.png"));
  } catch (const std::invalid_argument&) {
    // Not every picture has a disabled form; the old one stays.
  }
}

// The connection returned does not end by itself when it goes out of scope; a receiver that may go
// before the picture has to disconnect.
boost::signals2::connection wxStaticBitmapEx::ConnectClicked(
    const boost::signals2::signal<void(wxStaticBitmapEx*)>::slot_type& slot) {
  return clicked_.connect(slot);
}

void wxStaticBitmapEx::OnLeftMouseDown(wxMouseEvent&) {
  if (!disabled_ && !selected_ && pressed_.IsOk()) ShowPicture(pressed_);
}

void wxStaticBitmapEx::OnLeftMouseUp(wxMouseEvent&) {
  if (disabled_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click on Bitmap";
  clicked_(this);
  // The click may have disabled it (an arrow that scrolled to the end).
  if (!selected_ && !disabled_) ShowPicture(normal_);
}

// Called for entry and for each motion over the picture; the flag lets just the first of them
// change the picture and start the watch.
void wxStaticBitmapEx::Enter() {
  if (hovered_) return;
  hovered_ = true;
  if (!disabled_ && !selected_ && hover_.IsOk()) ShowPicture(hover_);
  WatchSurroundings(true);
}

void wxStaticBitmapEx::WatchSurroundings(bool watch) {
  // Old handlers go first, also when a new watch follows, so that no window is bound twice. A
  // window destroyed meanwhile has a null weak reference and is passed over.
  for (const wxWeakRef<wxWindow>& window : watched_) {
    if (!window) continue;
    window->Unbind(wxEVT_MOTION, &wxStaticBitmapEx::OnPointerAround, this);
    window->Unbind(wxEVT_LEAVE_WINDOW, &wxStaticBitmapEx::OnPointerAround, this);
    window->Unbind(wxEVT_ENTER_WINDOW, &wxStaticBitmapEx::OnPointerAround, this);
  }
  watched_.clear();
  wxWindow* parent = GetParent();
  if (!watch || !parent) return;
  parent->Bind(wxEVT_MOTION, &wxStaticBitmapEx::OnPointerAround, this);
  parent->Bind(wxEVT_LEAVE_WINDOW, &wxStaticBitmapEx::OnPointerAround, this);
  watched_.emplace_back(parent);
  for (wxWindow* sibling : parent->GetChildren()) {
    // Top-level children, such as dialogs, are not part of the parent's surface and are left out.
    if (sibling == this || sibling->IsTopLevel()) continue;
    sibling->Bind(wxEVT_MOTION, &wxStaticBitmapEx::OnPointerAround, this);
    sibling->Bind(wxEVT_ENTER_WINDOW, &wxStaticBitmapEx::OnPointerAround, this);
    watched_.emplace_back(sibling);
  }
}

void wxStaticBitmapEx::OnPointerAround(wxMouseEvent& event) {
  // Skipped first, so the watched window's own handling of the event goes on.
  event.Skip();
  // The position is relative to the window that sent the event, so it is converted to the screen
  // before comparing. With the parent at (100, 100), an event at (30, 40) means (130, 140); if the
  // picture covers that point, the hover goes on.
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  // Where the event puts the pointer: no need to ask the X server.
  if (!window || !GetScreenRect().Contains(window->ClientToScreen(event.GetPosition()))) Leave();
}

// A leave event and a watched window may both report the same departure; the second finds hovered_
// false and does nothing.
void wxStaticBitmapEx::Leave() {
  if (!hovered_) return;
  hovered_ = false;
  if (!disabled_ && !selected_) ShowPicture(normal_);
  WatchSurroundings(false);
}

void wxStaticBitmapEx::OnMouseEnter(wxMouseEvent& event) {
  Enter();
  event.Skip();
}

void wxStaticBitmapEx::OnMotion(wxMouseEvent& event) {
  Enter();
  event.Skip();
}

void wxStaticBitmapEx::OnMouseLeave(wxMouseEvent& event) {
  Leave();
  event.Skip();
}
